/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The host's older flattened format, which clipboard stores written before the platform's
// format hold: read only, so that such a store still gives its message. All integers are
// little-endian:
//   "HMSG", version 1, what, field count
//   per field: type, flags (1: fixed size), name length, name (no NUL), item count,
//              per item: byte count, bytes

#include "ByteIo.h"
#include "MessageStorage.h"

#include <cstring>
#include <new>
#include <string>

namespace {

const char legacy_magic[4] = {'H', 'M', 'S', 'G'};
const uint32 legacy_version = 1;

class legacy_reader
{
public:
	legacy_reader(const char* data, size_t size) : data_(data), left_(size) {}
	bool u32(uint32* value)
	{
		if (left_ < 4)
			return false;
		*value = decode_u32(data_);
		data_ += 4;
		left_ -= 4;
		return true;
	}
	bool bytes(size_t size, const char** start)
	{
		if (size > left_)
			return false;
		*start = data_;
		data_ += size;
		left_ -= size;
		return true;
	}
	size_t left() const { return left_; }

private:
	const char* data_;
	size_t left_;
};

} // namespace

status_t read_legacy_message(const char* data, size_t size, message_storage* storage, uint32* what)
{
	if (data == NULL || size < sizeof(legacy_magic) ||
		memcmp(data, legacy_magic, sizeof(legacy_magic)) != 0)
		return B_NOT_A_MESSAGE;
	legacy_reader in(data + sizeof(legacy_magic), size - sizeof(legacy_magic));
	uint32 version, command, field_count;
	if (!in.u32(&version) || version != legacy_version || !in.u32(&command) ||
		!in.u32(&field_count))
		return B_BAD_VALUE;
	message_storage read;
	try {
		std::string name;
		for (uint32 i = 0; i < field_count; i++) {
			uint32 type, flags, name_length, item_count;
			const char* name_bytes;
			if (!in.u32(&type) || !in.u32(&flags) || (flags & ~uint32(1)) != 0 ||
				!in.u32(&name_length) || !in.bytes(name_length, &name_bytes) ||
				memchr(name_bytes, '\0', name_length) != NULL || !in.u32(&item_count) ||
				item_count == 0 || item_count > in.left() / 4)
				return B_BAD_VALUE;
			name.assign(name_bytes, name_length);
			if (read.find(name.c_str()) >= 0)
				return B_BAD_VALUE;
			for (uint32 j = 0; j < item_count; j++) {
				uint32 item_size;
				const char* item;
				if (!in.u32(&item_size) || !in.bytes(item_size, &item))
					return B_BAD_VALUE;
				status_t added = read.add_data(name.c_str(), type, item, item_size, flags != 0);
				if (added != B_OK)
					return added == B_NO_MEMORY ? B_NO_MEMORY : B_BAD_VALUE;
			}
		}
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	if (in.left() != 0)
		return B_BAD_VALUE;
	storage->take(read);
	*what = command;
	return B_OK;
}
