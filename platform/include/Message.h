/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <Rect.h>
#include <SupportDefs.h>
#include <TypeConstants.h>
#include <memory>
#include <utility>
#include <vector>

struct entry_ref;

// Named, typed fields in the order they were added, each holding one or more items.
class BMessage
{
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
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

	// The flattened form is the host's own versioned byte format. Flatten gives
	// B_BUFFER_OVERFLOW for a buffer smaller than FlattenedSize(), Unflatten B_NOT_A_MESSAGE
	// for bytes that do not start as a message. Unflatten trusts the
	// buffer to hold a whole message, as the platform's does; the host's bounded reader is in
	// HostMessage.h.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Unflatten(const char* flatBuffer);

private:
	// Gives bytes that are not cleared when a buffer grows, so that a load that fills every
	// byte it makes room for pays for each byte once.
	template <typename T> struct uncleared_allocator : std::allocator<T>
	{
		template <typename U> struct rebind
		{
			typedef uncleared_allocator<U> other;
		};
		uncleared_allocator() = default;
		template <typename U> uncleared_allocator(const uncleared_allocator<U>&) {}
		template <typename U> void construct(U* at) { ::new (static_cast<void*>(at)) U; }
		template <typename U, typename... Args> void construct(U* at, Args&&... args)
		{
			::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
		}
	};
	typedef std::vector<char, uncleared_allocator<char>> byte_buffer;

	// A message is held as the platform's is: the fields' headers in one array, in the order
	// they were added, and the bytes of all items in one buffer. The items of a field lie
	// one after another, each found by its offset from the field's origin; one ends where the
	// next begins. Names lie in a buffer of their own, and an index of field numbers, hashed
	// with a key of the process's own, finds a field by its name.
	struct field_header
	{
		type_code type;
		uint32 name_length : 31;
		uint32 fixed_size : 1;
		uint32 name_offset; // in names_
		uint32 first_item;  // in item_offsets_
		uint32 item_count;
		uint32 data_origin; // in data_
		uint32 data_end;    // past the last item, from data_origin
	};

	struct item_span
	{
		const char* data;
		size_t size;
	};

	// Takes other's fields, leaving it with this message's.
	void take(BMessage& other);
	int32 find_field(const char* name, size_t length) const;
	int32 find_field(const char* name) const;
	item_span item(const field_header& field, uint32 index) const;
	size_t field_data_size(const field_header& field) const;
	bool field_is_last(const field_header& field) const;
	// Whether the buffers can take data_bytes, items and name_bytes more with every offset
	// within 32 bits, compacting them first where that makes the room.
	bool has_room(size_t data_bytes, size_t items, size_t name_bytes);
	void move_field_to_end(field_header& field, int32 skipped_item);
	void remove_field(int32 index);
	// False, and nothing indexed, when another field has the name already.
	bool index_field(int32 index);
	void rebuild_index(size_t capacity);
	bool build_index(std::vector<uint64>& pairs);
	void unindex_field(int32 index);
	size_t home_of(uint32 field) const;
	bool same_name(uint32 field, const char* name, size_t length) const;
	void place_in_index(uint32 field, size_t home);
	void compact_if_sparse();
	void compact();
	status_t find_item(
		const char* name, type_code type, int32 index, const char** data, size_t* size) const;
	void print_fields(int depth) const;
	// Writes the flattened form to out, which takes u32() and put(); false once a put fails.
	template <typename Sink> bool flatten_to(Sink& out) const;
	// Reads a flattened message from the first size bytes of data; with whole, bytes after
	// the message are damage.
	status_t unflatten_from(const char* data, size_t size, bool whole);

	std::vector<field_header> fields_;
	std::vector<char> names_;
	std::vector<uint32> item_offsets_;
	byte_buffer data_;
	// Field numbers + 1 by the hash of their names, 0 for a free slot.
	std::vector<uint32> index_;
	// Bytes and items that removals and moves left behind, dropped once they are most.
	size_t dead_names_ = 0;
	size_t dead_items_ = 0;
	size_t dead_data_ = 0;

	friend class host_message_io;
};

#endif
