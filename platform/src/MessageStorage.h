/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_STORAGE_H
#define HOST_MESSAGE_STORAGE_H

#include <SupportDefs.h>

#include "ByteIo.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Memory for a buffer of bytes bytes. A large block, of 4 MiB or more, is mapped on its own and
// asked to be backed by huge pages where the system has them, so that filling the buffer of
// a large store costs a page fault for each 2 MiB instead of each 4 KiB. Out of memory it
// throws std::bad_alloc.
void* allocate_buffer(size_t bytes);
void release_buffer(void* block, size_t bytes);

// How a BMessage holds its fields: each field lies in one buffer in the very form that the
// flattened message gives it (type, flags, name length, name, item count, then each item's
// byte count and bytes), the fields in the order they were added. A message read from a
// store keeps the bytes it read as that buffer, and a field that no change has touched is
// written back as the bytes it was read as. Every 16th item's place is marked, so that an
// item is found in at most 15 steps from a mark, whatever the field holds. An index of field
// numbers, hashed with a key of the process's own, finds a field by its name. Every place in
// the buffer is 32 bits.
struct message_storage
{
	// Memory for a message's buffers, which can be as large as a store: see allocate_buffer.
	template <typename T> struct buffer_allocator
	{
		typedef T value_type;
		buffer_allocator() = default;
		template <typename U> buffer_allocator(const buffer_allocator<U>&) {}
		T* allocate(size_t count)
		{
			if (count > size_t(-1) / sizeof(T))
				throw std::bad_alloc();
			return static_cast<T*>(allocate_buffer(count * sizeof(T)));
		}
		void deallocate(T* block, size_t count) { release_buffer(block, count * sizeof(T)); }
		template <typename U> bool operator==(const buffer_allocator<U>&) const { return true; }
		template <typename U> bool operator!=(const buffer_allocator<U>&) const { return false; }
	};
	// Gives bytes that are not cleared when a buffer grows, so that a load that fills every
	// byte it makes room for pays for each byte once.
	template <typename T> struct uncleared_allocator : buffer_allocator<T>
	{
		uncleared_allocator() = default;
		template <typename U> uncleared_allocator(const uncleared_allocator<U>&) {}
		template <typename U> void construct(U* at) { ::new (static_cast<void*>(at)) U; }
		template <typename U, typename... Args> void construct(U* at, Args&&... args)
		{
			::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
		}
	};
	typedef std::vector<char, uncleared_allocator<char>> byte_buffer;
	typedef std::vector<uint32, buffer_allocator<uint32>> place_buffer;
	// Pairs of a name's hash and a field's number, hash << 32 | number.
	typedef std::vector<uint64, buffer_allocator<uint64>> pair_buffer;

	// The type, flags, name length and item count around a field's name.
	static const uint32 head_size = 16;
	// One item in this many has its place marked.
	static const uint32 mark_stride = 16;

	struct field_header
	{
		uint32 form;       // in data_: where the field's flattened form begins
		uint32 first_mark; // in item_marks_: the place of its item 16, then of 32, ...
		uint32 taken;      // items taken from its front, still in data_ before the others
	};

	struct item_span
	{
		const char* data;
		size_t size;
	};

	// Names that get_info lent out with a NUL after them, by field number; the forms hold
	// names without one. A copy of a message lends its own. As on the platform, a message is
	// used by one thread at a time.
	struct lent_names
	{
		lent_names() = default;
		lent_names(const lent_names&) {}
		lent_names& operator=(const lent_names&) { return *this; }
		std::vector<std::unique_ptr<char[]>> copies;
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
	// with whole, bytes after the message are damage. unflatten_taking reads a message of
	// all of bytes and takes them as its own buffer instead of copying them.
	size_t flattened_size() const;
	void flatten_into(char* buffer, uint32 what) const;
	bool write_flattened(int fd, uint32 what) const;
	status_t unflatten_from(const char* data, size_t size, bool whole, uint32* what);
	status_t unflatten_taking(byte_buffer& bytes, uint32* what);

	// A field's parts, read from its form.
	type_code type_of(const field_header& field) const;
	bool is_fixed_size(const field_header& field) const;
	uint32 name_length(const field_header& field) const;
	const char* name_of(const field_header& field) const;
	// Its items in data_, those taken from the front included, and those it still has.
	uint32 stored_count(const field_header& field) const;
	uint32 item_count(const field_header& field) const;
	// Where its stored item number stored begins, and where its items end.
	uint32 item_place(const field_header& field, uint32 stored) const;
	uint32 field_end(const field_header& field) const;
	// The bytes of its item number index, counted from the first it still has.
	item_span item(const field_header& field, uint32 index) const;
	// The bytes its flattened form takes: the head, the name and the items it still has.
	size_t form_size(const field_header& field) const;

	// Storage.
	// Takes other's fields, leaving it with these.
	void take(message_storage& other);
	bool field_is_last(const field_header& field) const;
	// Whether the buffers can take data_bytes and marks more with every place within 32 bits,
	// compacting them first where that makes the room.
	bool has_room(size_t data_bytes, size_t marks);
	// Adds a form of no items after all the others.
	field_header append_form(type_code type, bool fixed_size, const char* name, uint32 length);
	// Adds an item after the field's others; the field is last, and the room is made.
	void append_item(field_header& field, const char* data, uint32 size);
	// Copies the field's form, less the item at skipped_item (none for -1), after all the
	// others, so that items can be added to it where the buffers end.
	void move_field_to_end(field_header& field, int32 skipped_item);
	// Drops what data_ and item_marks_ keep of the field, which is going.
	void release_field(const field_header& field);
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
	bool build_index(pair_buffer& pairs);
	void unindex_field(int32 index);
	size_t home_of(uint32 field) const;
	bool same_name(uint32 field, const char* name, size_t length) const;
	void place_in_index(uint32 field, size_t home);

	std::vector<field_header, buffer_allocator<field_header>> fields_;
	// The place of every mark_stride-th item of each field, the fields' marks one after
	// another.
	place_buffer item_marks_;
	byte_buffer data_;
	// Field numbers + 1 by the hash of their names, 0 for a free slot.
	place_buffer index_;
	// Bytes and marks that removals and moves left behind, dropped once they are most.
	size_t dead_data_ = 0;
	size_t dead_marks_ = 0;
	mutable lent_names lent_;
};

// What storage and the flattened form share.
// The most bytes a message's buffer holds, and the most marks it keeps.
size_t message_offset_limit();
// The flag of a field whose items are all of one size.
const uint32 flat_flag_fixed_size = 1;
// The longest name a field holds.
const size_t max_message_name_length = (size_t(1) << 31) - 1;
// The size of an item of a type whose items have one, such as a BRect's.
bool type_is_fixed_size_of(type_code type, size_t* size);
// The 32-bit hash of a name that the index keeps.
uint32 message_name_hash(const char* name, size_t length);

// A field's form: type, flags, name length, name, item count, then its items.
inline type_code message_storage::type_of(const field_header& field) const
{
	return decode_u32(data_.data() + field.form);
}

inline bool message_storage::is_fixed_size(const field_header& field) const
{
	return (decode_u32(data_.data() + field.form + 4) & flat_flag_fixed_size) != 0;
}

inline uint32 message_storage::name_length(const field_header& field) const
{
	return decode_u32(data_.data() + field.form + 8);
}

inline const char* message_storage::name_of(const field_header& field) const
{
	return data_.data() + field.form + 12;
}

inline uint32 message_storage::stored_count(const field_header& field) const
{
	return decode_u32(name_of(field) + name_length(field));
}

inline uint32 message_storage::item_count(const field_header& field) const
{
	return stored_count(field) - field.taken;
}

inline uint32 message_storage::item_place(const field_header& field, uint32 stored) const
{
	uint32 mark = stored / mark_stride;
	uint32 place = mark == 0 ? field.form + head_size + name_length(field)
							 : item_marks_[field.first_mark + mark - 1];
	for (uint32 step = mark * mark_stride; step < stored; step++)
		place += 4 + decode_u32(data_.data() + place);
	return place;
}

inline uint32 message_storage::field_end(const field_header& field) const
{
	uint32 stored = stored_count(field);
	if (stored == 0)
		return field.form + head_size + name_length(field);
	uint32 last = item_place(field, stored - 1);
	return last + 4 + decode_u32(data_.data() + last);
}

inline message_storage::item_span message_storage::item(
	const field_header& field, uint32 index) const
{
	uint32 place = item_place(field, field.taken + index);
	return item_span{data_.data() + place + 4, decode_u32(data_.data() + place)};
}

#endif
