/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <Message.h>

#include "FaultSeam.h"
#include "MessageStorage.h"

#include <cstring>
#include <limits>
#include <new>

// Gives messages their public face: adding, finding and removing named items, and turning a
// message into flat bytes and back. The fields live in a message_storage built by hand inside a
// byte array in each message, which is why its size and alignment are asserted here. Typed adders
// check their argument and go through AddData(); typed finders ask the storage for the raw item,
// check its size or ending where the type has one, and clear the result when the item is not found
// or does not fit. The command, what, lies outside the storage and is passed separately when
// flattening and loading.
static_assert(sizeof(message_storage) <= 224 && alignof(message_storage) <= 8,
	"a message's storage fits the room the message keeps for it");

// The array is only raw room, so each constructor must build exactly one storage in it before any
// access, and the destructor must end that storage by hand.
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
		// The copy is finished before take() changes anything, so an exception while copying
		// leaves this message as it was.
		message_storage copy(*other);
		(*this)->take(copy);
	}
	return *this;
}

BMessage::storage_handle::~storage_handle()
{
	(*this)->~message_storage();
}

// The handle's const does not carry over: a const method of the message gets a storage it could
// change, and must itself take care not to.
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
	return storage_->field_count() == 0;
}

status_t BMessage::MakeEmpty()
{
	// Only the fields go; what keeps its value.
	storage_->make_empty();
	return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 /*count*/)
{
	// An item of no bytes arrives only in a flattened message; none is added.
	if (numBytes <= 0 || data == NULL)
		return B_BAD_VALUE;
	// The cast relies on the test above: a length of -1 would become a huge size_t.
	return storage_->add_data(name, type, data, size_t(numBytes), isFixedSize);
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
	// The bytes are stored as they lie in memory, and FindRect() expects exactly that many back.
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
	// The NUL is counted, so "abc" takes 4 bytes and "" takes 1. An empty string thus passes
	// AddData(), which refuses items of no bytes, and FindString() finds the NUL it asks for.
	return AddData(name, B_STRING_TYPE, string, ssize_t(strlen(string) + 1), false);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == NULL)
		return B_BAD_VALUE;
	// The path goes in without a NUL, its length being the item's size: "/tmp/a" takes 6 bytes. A
	// ref with an empty path has size 0 and is refused by AddData().
	return AddData(name, B_REF_TYPE, ref->path.data(), ssize_t(ref->path.size()), false);
}

// Stores a flattened snapshot, so later changes to message do not reach the copy. Because the
// bytes are complete before the field is added, a message may also be added to itself.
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

// The pointer given is the storage's own, with no copy made here, so the caller must not free it
// or rely on it once the message changes. On failure data is set to NULL but numBytes is left
// untouched.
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
	// AddData() takes any length under any type, so the size is checked before a fixed number of
	// bytes is copied.
	if (status == B_OK && size != sizeof(BRect))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*rect = BRect();
		return status;
	}
	// Copied rather than read through a cast pointer, since the item's bytes need not be aligned
	// for a BRect.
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
	// A failed find writes 0, which is also a valid value; only the status tells them apart.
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
	// The size is tested first, as size - 1 would wrap round for an item of no bytes. For "ab" the
	// size is 3 and bytes[2] must be the NUL, so callers can read the result as a C string.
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
	// The size bounds the path, as no NUL is stored. The path's form is not checked here.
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
	// When no such item is found, the target is emptied and its what becomes 0, so nothing of its
	// earlier content is taken for a result.
	if (status != B_OK) {
		*message = BMessage();
		return status;
	}
	return message->storage_->load(bytes, size, &message->what);
}

ssize_t BMessage::FlattenedSize() const
{
	return ssize_t(flattened_size(*storage_));
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == NULL || size < 0)
		return B_BAD_VALUE;
	// flatten_into() is given no size, so this test alone keeps it within the buffer. A larger
	// buffer is accepted; FlattenedSize() tells how much of it is used.
	if (size < FlattenedSize())
		return B_BUFFER_OVERFLOW;
	flatten_into(*storage_, what, buffer);
	return B_OK;
}

status_t BMessage::Unflatten(const char* flatBuffer)
{
	// The message is as long as its header says, as the platform takes it.
	if (flatBuffer == NULL)
		return B_BAD_VALUE;
	// The format code is checked before the header's size is read, so other data gives
	// B_NOT_A_MESSAGE and a bad size B_BAD_VALUE. No length is passed in, so the caller must
	// supply as many bytes as the header declares.
	if (message_format::load32(flatBuffer) != message_format::format_code)
		return B_NOT_A_MESSAGE;
	size_t size;
	if (!message_format::declared_size(flatBuffer, &size))
		return B_BAD_VALUE;
	return storage_->load(flatBuffer, size, &what);
}
