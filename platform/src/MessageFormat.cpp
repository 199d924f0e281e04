/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Message.h>

#include "ByteIo.h"
#include "HostMessage.h"
#include "HostStatus.h"
#include "MessageStorage.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Flattened form, all integers little-endian:
//   "HMSG", version, what, field count
//   per field: type, flags, name length, name (no NUL), item count,
//              per item: byte count, bytes
const char flat_magic[4] = {'H', 'M', 'S', 'G'};
const uint32 flat_version = 1;
const uint32 flag_fixed_size = 1;
class flat_writer
{
public:
	explicit flat_writer(char* out) : out_(out) {}
	bool u32(uint32 value)
	{
		encode_u32(value, out_);
		out_ += 4;
		return true;
	}
	bool put(const void* data, size_t size)
	{
		if (size > 0)
			memcpy(out_, data, size);
		out_ += size;
		return true;
	}

private:
	char* out_;
};

class flat_reader
{
public:
	flat_reader(const char* data, size_t size) : data_(data), left_(size) {}
	bool u32(uint32* value)
	{
		if (left_ < 4)
			return false;
		*value = decode_u32(data_);
		skip(4);
		return true;
	}
	bool bytes(size_t size, const char** start)
	{
		if (size > left_)
			return false;
		*start = data_;
		skip(size);
		return true;
	}
	size_t left() const { return left_; }

private:
	void skip(size_t size)
	{
		data_ += size;
		left_ -= size;
	}
	const char* data_;
	size_t left_;
};

template <typename Sink> bool flatten_to(const message_storage& message, Sink& out, uint32 what)
{
	bool written = out.put(flat_magic, sizeof(flat_magic)) && out.u32(flat_version) &&
		out.u32(what) && out.u32(uint32(message.fields_.size()));
	for (const message_storage::field_header& f : message.fields_) {
		written = written && out.u32(f.type) && out.u32(f.fixed_size ? flag_fixed_size : 0) &&
			out.u32(f.name_length) &&
			out.put(message.names_.data() + f.name_offset, f.name_length) && out.u32(f.item_count);
		for (uint32 i = 0; written && i < f.item_count; i++) {
			message_storage::item_span span = message.item(f, i);
			written = out.u32(uint32(span.size)) && out.put(span.data, span.size);
		}
	}
	return written;
}

// Collects the small parts of a flattened message and writes them in large pieces; large
// items go to the file as they are.
class flat_file_writer
{
public:
	explicit flat_file_writer(int fd) : fd_(fd) {}
	bool u32(uint32 value)
	{
		if (sizeof(pending_) - pending_size_ < 4 && !flush())
			return false;
		unsigned char* out = reinterpret_cast<unsigned char*>(pending_ + pending_size_);
		out[0] = (unsigned char)value;
		out[1] = (unsigned char)(value >> 8);
		out[2] = (unsigned char)(value >> 16);
		out[3] = (unsigned char)(value >> 24);
		pending_size_ += 4;
		return true;
	}
	bool put(const char* data, size_t size)
	{
		if (size >= sizeof(pending_) / 4)
			return flush() && write_whole(data, size);
		if (sizeof(pending_) - pending_size_ < size && !flush())
			return false;
		memcpy(pending_ + pending_size_, data, size);
		pending_size_ += size;
		return true;
	}
	bool flush()
	{
		bool written = write_whole(pending_, pending_size_);
		pending_size_ = 0;
		return written;
	}

private:
	bool write_whole(const char* data, size_t size) { return write_all(fd_, data, size); }

	int fd_;
	char pending_[1 << 18];
	size_t pending_size_ = 0;
};

} // namespace

size_t message_storage::flattened_size() const
{
	size_t size = sizeof(flat_magic) + 3 * 4;
	for (const field_header& f : fields_)
		size += 4 * 4 + f.name_length + 4 * size_t(f.item_count) + field_data_size(f);
	return size;
}

void message_storage::flatten_into(char* buffer, uint32 what) const
{
	flat_writer out(buffer);
	flatten_to(*this, out, what);
}

bool message_storage::write_flattened(int fd, uint32 what) const
{
	auto out = std::make_unique<flat_file_writer>(fd);
	return flatten_to(*this, *out, what) && out->flush();
}

status_t message_storage::unflatten_from(const char* data, size_t size, bool whole, uint32* what)
{
	// Bytes that are no message leave this one as it was; damage after the magic empties it.
	if (data == NULL)
		return B_BAD_VALUE;
	flat_reader in(data, size);
	const char* magic;
	uint32 version, command, field_count;
	if (!in.bytes(sizeof(flat_magic), &magic) || memcmp(magic, flat_magic, sizeof(flat_magic)))
		return B_NOT_A_MESSAGE;
	make_empty();
	*what = 0;
	if (!in.u32(&version) || version != flat_version || !in.u32(&command) || !in.u32(&field_count))
		return B_BAD_DATA;
	const flat_reader fields_start = in;

	// First every length and count is checked and the totals are taken, so that the buffers
	// are made once, at the sizes the input holds; then the bytes are taken as they are.
	size_t total_names = 0, total_items = 0, total_data = 0;
	for (uint32 i = 0; i < field_count; i++) {
		uint32 type, flags, name_length, item_count;
		const char* name;
		if (!in.u32(&type) || !in.u32(&flags) || (flags & ~flag_fixed_size) != 0 ||
			!in.u32(&name_length) || name_length > max_message_name_length ||
			!in.bytes(name_length, &name) || memchr(name, '\0', name_length) != NULL ||
			!in.u32(&item_count) || item_count == 0 || item_count > in.left() / 4)
			return B_BAD_DATA;
		size_t expected_size = 0;
		bool typed_size = type_is_fixed_size_of(type, &expected_size);
		uint32 first_size = 0;
		for (uint32 j = 0; j < item_count; j++) {
			uint32 item_size;
			const char* bytes;
			if (!in.u32(&item_size) || !in.bytes(item_size, &bytes))
				return B_BAD_DATA;
			if (typed_size && item_size != expected_size)
				return B_BAD_DATA;
			if (j == 0)
				first_size = item_size;
			else if ((flags & flag_fixed_size) != 0 && item_size != first_size)
				return B_BAD_DATA;
			total_data += item_size;
		}
		total_names += name_length + 1;
		total_items += item_count;
	}
	if (whole && in.left() != 0)
		return B_BAD_DATA;
	if (total_data > message_offset_limit() || total_items > message_offset_limit() ||
		total_names > message_offset_limit())
		return B_NO_MEMORY;

	message_storage parsed;
	// The hash and number of each field, for the index built once all are read.
	std::vector<uint64> pairs;
	try {
		// A little room over what the input holds, for the field or two that a program
		// adds before it writes the message back.
		parsed.fields_.reserve(size_t(field_count) + 8);
		parsed.names_.reserve(total_names + 1024);
		parsed.item_offsets_.reserve(total_items + 64);
		parsed.data_.reserve(total_data + 65536);
		parsed.data_.resize(total_data);
		pairs.reserve(field_count);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// What the first pass checked is read again without checks.
	in = fields_start;
	size_t data_used = 0;
	for (uint32 i = 0; i < field_count; i++) {
		uint32 type = 0, flags = 0, name_length = 0, item_count = 0;
		const char* name = NULL;
		in.u32(&type);
		in.u32(&flags);
		in.u32(&name_length);
		in.bytes(name_length, &name);
		in.u32(&item_count);
		field_header field;
		field.type = type;
		field.name_length = name_length;
		field.fixed_size = flags & flag_fixed_size;
		field.name_offset = uint32(parsed.names_.size());
		field.first_item = uint32(parsed.item_offsets_.size());
		field.item_count = item_count;
		field.data_origin = uint32(data_used);
		field.data_end = 0;
		parsed.names_.insert(parsed.names_.end(), name, name + name_length);
		parsed.names_.push_back('\0');
		uint32 offset = 0;
		for (uint32 j = 0; j < item_count; j++) {
			uint32 item_size = 0;
			const char* bytes = NULL;
			in.u32(&item_size);
			in.bytes(item_size, &bytes);
			parsed.item_offsets_.push_back(offset);
			if (item_size > 0)
				memcpy(parsed.data_.data() + field.data_origin + offset, bytes, item_size);
			offset += item_size;
		}
		field.data_end = offset;
		data_used += offset;
		pairs.push_back(uint64(message_name_hash(name, name_length)) << 32 | parsed.fields_.size());
		parsed.fields_.push_back(field);
	}
	try {
		if (!parsed.build_index(pairs))
			return B_BAD_DATA;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	*what = command;
	take(parsed);
	return B_OK;
}

status_t host_message_io::write_flattened(const BMessage& message, int fd)
{
	return message.storage_->write_flattened(fd, message.what) ? B_OK : status_from_errno(errno);
}

status_t host_message_io::unflatten(BMessage& message, const char* data, size_t size)
{
	return message.storage_->unflatten_from(data, size, true, &message.what);
}
