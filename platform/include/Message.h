/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <Rect.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

struct entry_ref;
class message_storage;
class message_loader;

// Named, typed fields in the order they were added, each holding one or more items.
class BMessage
{
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other) = default;
	BMessage& operator=(const BMessage& other) = default;
	virtual ~BMessage();

	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = NULL) const;
	// The field at index among those of typeRequested (B_ANY_TYPE for all). nameFound points
	// into the message and stays valid while the message lives unchanged.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound = NULL) const;
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	status_t MakeEmpty();

	// Lists every field with its name, type, item count and values on standard output.
	void PrintToStream() const;

	// B_BAD_VALUE for an item of no bytes (one arrives only in a flattened message).
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);
	status_t AddRect(const char* name, BRect rect);
	status_t AddInt32(const char* name, int32 value);
	status_t AddString(const char* name, const char* string);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);

	// Removing the last item of a field removes the field.
	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);

	// data points into the message and stays valid while the message lives unchanged. A find
	// that fails resets what it would have given: NULL, 0, BRect(), entry_ref() or an empty
	// message.
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindData(
		const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	// The flattened form is the platform's, in the host's byte order. Flatten gives
	// B_BUFFER_OVERFLOW for a buffer smaller than FlattenedSize(), Unflatten B_NOT_A_MESSAGE
	// for bytes that do not start as a message and B_BAD_VALUE for a damaged one, and a
	// failed Unflatten leaves the message as it was. Unflatten trusts the buffer to hold the
	// whole message its header declares, as the platform's does; the host's bounded reader is
	// in HostMessage.h.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Unflatten(const char* flatBuffer);

private:
	friend class host_message_io;
	friend class message_loader;

	// The fields, in the host layer's own storage (message_storage, in a private header of
	// the layer), held within the message and copied with it.
	class storage_handle
	{
	public:
		storage_handle();
		storage_handle(const storage_handle& other);
		storage_handle& operator=(const storage_handle& other);
		~storage_handle();

		message_storage* operator->() const;
		message_storage& operator*() const;

	private:
		alignas(8) unsigned char bytes_[224];
	};

	storage_handle storage_;
};

#endif
