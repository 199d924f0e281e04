/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_STORAGE_H
#define HOST_MESSAGE_STORAGE_H

#include <Rect.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include "MessageBuffer.h"
#include "MessageFormat.h"
#include "MessageNameIndex.h"

#include <cstddef>
#include <vector>

class BMessage;

// How a BMessage holds its fields: each field's name (with its NUL) and items lie in one
// buffer in the platform's flattened form, so that a message read from a store keeps the
// bytes it read as that buffer and writes its untouched fields back from there. A field that
// grows where another follows it moves to the buffer's end with as much room again as it
// holds, so that a run of additions in any order costs what its bytes cost. An index keyed
// per process finds a field by its name.
class message_storage
{
public:
	typedef message_bytes byte_buffer;

	struct item_span
	{
		const char* data;
		size_t size;
	};

	// A field as a walk over the fields sees it; the pointers are good until the next change.
	struct field_view
	{
		const char* name; // with its NUL after name_length bytes
		size_t name_length;
		type_code type;
		bool fixed_size;
		uint32 count;
		uint32 bucket; // in the platform's hash table
		const char* items;
		uint32 items_size;
	};

	message_storage();
	// A copy copies the records of the fields that have their own, and leaves the rest unmade
	// as they are here.
	message_storage(const message_storage& other);
	message_storage& operator=(const message_storage&) = delete;

	// Reads the flattened message of exactly size bytes; a failure leaves the storage as it
	// was. load_taking takes the bytes as its own buffer instead of copying them.
	status_t load(const char* data, size_t size, uint32* what);
	status_t load_taking(byte_buffer& bytes, uint32* what);
	// Takes other's fields, leaving it with these.
	void take(message_storage& other);

	// The walk over the fields, in order.
	size_t field_count() const { return fields_.size(); }
	field_view field(size_t index) const;
	// The bytes of the field's item number index.
	item_span item(size_t field, uint32 index) const;
	// The field of that name, or -1.
	int32 find(const char* name) const;
	// The bucket of the field in the platform's hash table.
	uint32 bucket(size_t index) const;
	// The words of the flattened header that the message keeps as it read them.
	const uint32* header_words() const { return header_words_; }
	// The bytes of names and items that the fields hold.
	size_t data_size() const { return live_data_; }
	// How many of the first fields are as they were read, with their headers and bytes where
	// the read left them: a writer sends those as they lie. The header of field index of them,
	// and the first field of a bucket as the read gave it, or -1.
	size_t fields_as_read() const { return as_read_; }
	const char* field_header_as_read(size_t index) const
	{
		return bytes_.data() + message_format::header_size +
			index * message_format::field_header_size;
	}
	int32 bucket_head_as_read(uint32 bucket) const;

	// The calls of BMessage that work on the fields; the statuses are BMessage's. add_data
	// takes an item of no bytes, which only a flattened message brings.
	status_t get_info(const char* name, type_code* typeFound, int32* countFound) const;
	status_t get_info(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound) const;
	int32 count_names(type_code type) const;
	void make_empty();
	status_t add_data(
		const char* name, type_code type, const void* data, size_t size, bool fixed_size);
	status_t remove_data(const char* name, int32 index);
	status_t remove_name(const char* name);
	status_t find_item(
		const char* name, type_code type, int32 index, const char** data, size_t* size) const;

	// What the buffer holds that no field does: left behind by moves and removals.
	size_t dead_bytes() const { return dead_; }
	size_t buffer_size() const { return bytes_.size(); }

private:
	struct field_record
	{
		uint32 name;  // in bytes_
		uint32 items; // in bytes_: the first item the field still has
		uint32 size;  // of its items, their sizes included
		uint32 count;
		type_code type;
		uint32 room;        // bytes after its items that are its own to grow into
		uint32 marks;       // 1 + its place in marks_, or 0
		uint16 name_length; // with the NUL
		uint8 fixed_size;
		uint8 bucket;
	};

	// Of a field of items of their own sizes, where every mark_stride-th item begins, counted
	// from where its first item was before any was taken from the front.
	struct item_marks
	{
		uint32 taken = 0;           // items taken from the front
		uint32 shift = 0;           // bytes they took
		std::vector<uint32> places; // of items mark_stride, 2 * mark_stride, ...
	};

	// Of a field as read that has marks, its number and 1 + the marks' place in marks_.
	struct marks_as_read
	{
		uint32 field;
		uint32 marks;
	};

	class field_names : public message_name_index::names
	{
	public:
		explicit field_names(const message_storage& storage) : storage_(storage) {}
		const char* name_of(uint32 field, size_t* length) const override;

	private:
		const message_storage& storage_;
	};

	class loader;

	// The record of a field; one as read is made from its header in the buffer.
	field_record record(size_t index) const
	{
		return index < as_read_ ? record_as_read(index) : fields_[index];
	}
	field_record record_as_read(size_t index) const;
	// The name of a field as read, where its header in the buffer says it lies.
	const char* name_as_read(size_t index, size_t* length) const
	{
		const char* header = field_header_as_read(index);
		uint16 name_length;
		memcpy(&name_length, header + 2, 2);
		*length = size_t(name_length) - 1;
		return bytes_.data() + message_format::header_size +
			read_count_ * message_format::field_header_size + message_format::load32(header + 16);
	}
	// The record of a field that is about to change: from here on it and the fields after it
	// are no more as read, and have records of their own.
	field_record& own_record(size_t index);
	void own_records_from(size_t index);

	int32 find(const char* name, size_t length) const;
	// Until the finds since a read have taken as many steps as a few walks over every field,
	// a find walks the chain of the name's bucket among the fields as read, then the fields
	// after them; steps tells how many fields it looked at.
	int32 find_unindexed(const char* name, size_t length, size_t* steps) const;
	// Indexes every field, once the finds have taken more steps than that; out of memory the
	// finds go on without.
	void index_all() const;
	// Of a message read, whether two fields have one name, among those whose tags are
	// suspects.
	bool has_name_twice(const std::vector<uint32>& suspects) const;
	uint32 item_place(const field_record& field, uint32 index) const;
	item_span item_of(const field_record& field, uint32 index) const;
	// Whether more bytes fit the buffer's 32-bit places.
	bool fits(size_t more) const;
	// Room for more bytes of items at the field's end, moving it to the buffer's end, with
	// as much room again or, exact, just that, when it has none; growth_of is how much the
	// buffer grows for it, and that room was made.
	size_t growth_of(const field_record& field, uint32 more, bool exact) const;
	void grow_field(field_record& field, uint32 more, bool exact);
	void rebuild_marks(field_record& field);
	void release_marks(field_record& field);
	void remove_field(int32 index);
	void compact_if_sparse();
	void compact();

	// A record for each field, but for the fields as read, whose records stay unmade (and
	// their memory untouched) until they change: their headers in the buffer say all.
	std::vector<field_record, uncleared_allocator<field_record>> fields_;
	std::vector<item_marks> marks_;
	byte_buffer bytes_;
	// A message read from bytes has no index until its finds have walked the fields enough
	// to pay for one: a program that makes a few finds in a large message it read, as Copy
	// does, needs none.
	mutable message_name_index index_;
	mutable bool indexed_ = true;
	mutable size_t unindexed_steps_ = 0;
	uint32 header_words_[message_format::header_word_count];
	// Bytes of names and items that the fields hold, and bytes that no field holds any more.
	size_t live_data_ = 0;
	size_t dead_ = 0;
	// The first fields that are as the read left them, the buffer starting with what it read,
	// which held read_count_ fields; and the marks of those that have any, by field.
	size_t as_read_ = 0;
	size_t read_count_ = 0;
	std::vector<marks_as_read> marks_as_read_;
};

// The most bytes a message's buffer holds: places in it are 32 bits.
size_t message_offset_limit();
// The size of an item of a type whose items have one, such as a BRect's.
inline bool type_is_fixed_size_of(type_code type, size_t* size)
{
	switch (type) {
	case B_RECT_TYPE:
		*size = sizeof(BRect);
		return true;
	case B_INT32_TYPE:
		*size = sizeof(int32);
		return true;
	default:
		return false;
	}
}

// The flattened form of a storage, laid out by MessageFormat.cpp: its size, the form written
// into a buffer of that size, or to a file.
size_t flattened_size(const message_storage& storage);
void flatten_into(const message_storage& storage, uint32 what, char* buffer);
bool write_flattened(const message_storage& storage, uint32 what, int fd);

// Reads a clipboard store, all of bytes, into message, taking the bytes as its buffer: the
// platform's flattened message, or the host's older format that earlier stores hold. A
// failure leaves the message as it was.
class message_loader
{
public:
	static status_t load_store(BMessage& message, message_storage::byte_buffer& bytes);
};

// Reads the host's older format, which earlier stores hold, into storage (LegacyMessage.cpp):
// B_NOT_A_MESSAGE when the bytes are not in it, B_BAD_VALUE for damage.
status_t read_legacy_message(const char* data, size_t size, message_storage* storage, uint32* what);

#endif
