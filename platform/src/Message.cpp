/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <Message.h>

#include "FaultSeam.h"
#include "HostText.h"
#include "MessageStorage.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

static_assert(sizeof(message_storage) <= 160 && alignof(message_storage) <= 8,
	"a message's storage fits the room the message keeps for it");

namespace {

const int max_print_depth = 4;
const size_t print_preview_bytes = 16;
const size_t print_preview_chars = 64;

void print_type_code(uint32 code)
{
	std::string text = type_code_text(code);
	printf(text.size() == 4 ? "'%s'" : "%s", text.c_str());
}

// A text between quotes, cut at its first 64 bytes, with the whole length after it then.
void print_text(const char* text, size_t size)
{
	size_t shown = 0;
	printf("%s",
		escaped_text(text, size, text_escapes{true, false}, print_preview_chars, &shown).c_str());
	if (shown < size)
		printf("... (%zu bytes)", size);
}

void print_hex_preview(const char* item, size_t size)
{
	printf("%zu bytes", size);
	if (size == 0)
		return;
	printf(":");
	size_t shown = std::min(size, print_preview_bytes);
	for (size_t i = 0; i < shown; i++)
		printf(" %02x", (unsigned char)item[i]);
	if (shown < size)
		printf(" ...");
}

void print_indent(int depth)
{
	for (int i = 0; i < depth; i++)
		printf("    ");
}

// Prints the fields of storage, a message whose what is what, at depth.
void print_fields(const message_storage& storage, uint32 what, int depth)
{
	printf("BMessage(");
	print_type_code(what);
	printf(") {\n");
	for (const message_storage::field_header& f : storage.fields_) {
		print_indent(depth + 1);
		printf("%s (",
			printable_name(std::string(storage.name_of(f), storage.name_length(f))).c_str());
		type_code type = storage.type_of(f);
		uint32 count = storage.item_count(f);
		print_type_code(type);
		printf(", %" PRIu32 " item%s):", count, count == 1 ? "" : "s");
		bool one_line = count == 1;
		if (!one_line)
			putchar('\n');
		for (uint32 index = 0; index < count; index++) {
			message_storage::item_span span = storage.item(f, index);
			if (one_line) {
				putchar(' ');
			} else {
				print_indent(depth + 2);
				printf("[%" PRIu32 "] ", index);
			}
			if (type == B_RECT_TYPE && span.size == sizeof(BRect)) {
				BRect rect;
				memcpy(&rect, span.data, sizeof(rect));
				printf("%s", rect_text(rect).c_str());
			} else if (type == B_INT32_TYPE && span.size == sizeof(int32)) {
				int32 value;
				memcpy(&value, span.data, sizeof(value));
				printf("%" B_PRId32 " (0x%08" PRIx32 ")", value, uint32(value));
			} else if (type == B_STRING_TYPE || type == B_MIME_TYPE || type == B_MIME_STRING_TYPE) {
				size_t length = span.size;
				if (length > 0 && span.data[length - 1] == '\0')
					length--;
				print_text(span.data, length);
			} else if (type == B_REF_TYPE) {
				printf("entry_ref(");
				print_text(span.data, span.size);
				printf(")");
			} else if (type == B_MESSAGE_TYPE && depth + 1 < max_print_depth) {
				message_storage nested;
				uint32 nested_what = 0;
				if (nested.unflatten_from(span.data, span.size, true, &nested_what) == B_OK) {
					print_fields(nested, nested_what, one_line ? depth + 1 : depth + 2);
					continue;
				}
				print_hex_preview(span.data, span.size);
			} else {
				print_hex_preview(span.data, span.size);
			}
			putchar('\n');
		}
	}
	print_indent(depth);
	printf("}\n");
}

} // namespace

BMessage::storage_handle::storage_handle()
{
	new (bytes_) message_storage();
}

BMessage::storage_handle::storage_handle(const storage_handle& other)
{
	new (bytes_) message_storage(*other);
}

BMessage::storage_handle& BMessage::storage_handle::operator=(const storage_handle& other)
{
	if (this != &other) {
		message_storage copy(*other);
		(*this)->take(copy);
	}
	return *this;
}

BMessage::storage_handle::~storage_handle()
{
	(*this)->~message_storage();
}

message_storage* BMessage::storage_handle::operator->() const
{
	return reinterpret_cast<message_storage*>(const_cast<unsigned char*>(bytes_));
}

message_storage& BMessage::storage_handle::operator*() const
{
	return *operator->();
}

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 command) : what(command) {}

BMessage::~BMessage() = default;

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	return storage_->get_info(name, typeFound, countFound);
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	return storage_->get_info(typeRequested, index, nameFound, typeFound, countFound);
}

int32 BMessage::CountNames(type_code type) const
{
	return storage_->count_names(type);
}

bool BMessage::IsEmpty() const
{
	return storage_->fields_.empty();
}

status_t BMessage::MakeEmpty()
{
	storage_->make_empty();
	return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 /*count*/)
{
	return storage_->add_data(name, type, data, numBytes, isFixedSize);
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
	return AddData(name, B_RECT_TYPE, &rect, sizeof(rect));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	return AddData(name, B_STRING_TYPE, string, ssize_t(strlen(string) + 1), false);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == NULL)
		return B_BAD_VALUE;
	return AddData(name, B_REF_TYPE, ref->path.data(), ssize_t(ref->path.size()), false);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
#ifdef BE_HOST_FAULT_SEAM
	if (host_faults::seam::add_message_status() != B_OK)
		return host_faults::seam::add_message_status();
#endif
	if (message == NULL)
		return B_BAD_VALUE;
	std::vector<char> flat;
	try {
		flat.resize(size_t(message->FlattenedSize()));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	status_t status = message->Flatten(flat.data(), ssize_t(flat.size()));
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size()), false);
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	return storage_->remove_data(name, index);
}

status_t BMessage::RemoveName(const char* name)
{
	return storage_->remove_name(name);
}

status_t BMessage::FindData(
	const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(
	const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	if (data == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = storage_->find_item(name, type, index, &bytes, &size);
	if (status != B_OK) {
		*data = NULL;
		return status;
	}
	*data = bytes;
	if (numBytes != NULL)
		*numBytes = ssize_t(size);
	return B_OK;
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindRect(name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	if (rect == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = storage_->find_item(name, B_RECT_TYPE, index, &bytes, &size);
	if (status == B_OK && size != sizeof(BRect))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*rect = BRect();
		return status;
	}
	memcpy(rect, bytes, sizeof(BRect));
	return B_OK;
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return FindInt32(name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	if (value == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = storage_->find_item(name, B_INT32_TYPE, index, &bytes, &size);
	if (status == B_OK && size != sizeof(int32))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*value = 0;
		return status;
	}
	memcpy(value, bytes, sizeof(int32));
	return B_OK;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = storage_->find_item(name, B_STRING_TYPE, index, &bytes, &size);
	if (status == B_OK && (size == 0 || bytes[size - 1] != '\0'))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*string = NULL;
		return status;
	}
	*string = bytes;
	return B_OK;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = storage_->find_item(name, B_REF_TYPE, index, &bytes, &size);
	if (status != B_OK) {
		*ref = entry_ref();
		return status;
	}
	ref->path.assign(bytes, size);
	return B_OK;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = storage_->find_item(name, B_MESSAGE_TYPE, index, &bytes, &size);
	if (status != B_OK) {
		*message = BMessage();
		return status;
	}
	return message->storage_->unflatten_from(bytes, size, true, &message->what);
}

ssize_t BMessage::FlattenedSize() const
{
	return ssize_t(storage_->flattened_size());
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == NULL || size < 0)
		return B_BAD_VALUE;
	if (size < FlattenedSize())
		return B_BUFFER_OVERFLOW;
	storage_->flatten_into(buffer, what);
	return B_OK;
}

status_t BMessage::Unflatten(const char* flatBuffer)
{
	return storage_->unflatten_from(flatBuffer, std::numeric_limits<size_t>::max(), false, &what);
}

void BMessage::PrintToStream() const
{
	print_fields(*storage_, what, 0);
}
