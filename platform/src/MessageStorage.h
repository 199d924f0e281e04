/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_STORAGE_H
#define HOST_MESSAGE_STORAGE_H

#include <SupportDefs.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// How a BMessage holds its fields, as the platform's does: the fields' headers in one array,
// in the order they were added, and the bytes of all items in one buffer. The items of a
// field lie one after another, each found by its offset from the field's origin; one ends
// where the next begins. Names lie in a buffer of their own, and an index of field numbers,
// hashed with a key of the process's own, finds a field by its name. Every offset is 32 bits.
struct message_storage
{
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

	// The calls of BMessage that work on the fields; the statuses are BMessage's.
	status_t get_info(const char* name, type_code* typeFound, int32* countFound) const;
	status_t get_info(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound) const;
	int32 count_names(type_code type) const;
	void make_empty();
	status_t add_data(
		const char* name, type_code type, const void* data, ssize_t numBytes, bool isFixedSize);
	status_t remove_data(const char* name, int32 index);
	status_t remove_name(const char* name);
	status_t find_item(
		const char* name, type_code type, int32 index, const char** data, size_t* size) const;

	// The flattened form (MessageFormat.cpp): its size, the form written into a buffer of
	// that size or to a file, and a message read from size bytes of data, what included;
	// with whole, bytes after the message are damage.
	size_t flattened_size() const;
	void flatten_into(char* buffer, uint32 what) const;
	bool write_flattened(int fd, uint32 what) const;
	status_t unflatten_from(const char* data, size_t size, bool whole, uint32* what);

	// Storage.
	// Takes other's fields, leaving it with these.
	void take(message_storage& other);
	item_span item(const field_header& field, uint32 index) const;
	size_t field_data_size(const field_header& field) const;
	bool field_is_last(const field_header& field) const;
	// Whether the buffers can take data_bytes, items and name_bytes more with every offset
	// within 32 bits, compacting them first where that makes the room.
	bool has_room(size_t data_bytes, size_t items, size_t name_bytes);
	// Copies the field's items, less the one at skipped_item (none for -1), after all the
	// others, so that items can be added to it where the buffers end.
	void move_field_to_end(field_header& field, int32 skipped_item);
	void remove_field(int32 index);
	void compact_if_sparse();
	void compact();

	// The name index.
	int32 find_field(const char* name, size_t length) const;
	int32 find_field(const char* name) const;
	// False, and nothing indexed, when another field has the name already.
	bool index_field(int32 index);
	void rebuild_index(size_t capacity);
	// Builds the index of every field at once from (hash << 32 | field) pairs; false when two
	// fields have one name.
	bool build_index(std::vector<uint64>& pairs);
	void unindex_field(int32 index);
	size_t home_of(uint32 field) const;
	bool same_name(uint32 field, const char* name, size_t length) const;
	void place_in_index(uint32 field, size_t home);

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
};

// What storage and the flattened form share.
// The most bytes the items of a message hold, and the most items and name bytes.
size_t message_offset_limit();
// The longest name a field header holds.
const size_t max_message_name_length = (size_t(1) << 31) - 1;
// The size of an item of a type whose items have one, such as a BRect's.
bool type_is_fixed_size_of(type_code type, size_t* size);
// The 32-bit hash of a name that the index keeps.
uint32 message_name_hash(const char* name, size_t length);

#endif
