/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_FORMAT_H
#define HOST_MESSAGE_FORMAT_H

#include <SupportDefs.h>

#include <cstddef>
#include <cstring>

// The platform's flattened message, in the host's byte order: a header of 68 bytes, a field
// header of 24 bytes for each field, then the data: each field's name with its NUL and its
// items, field after field, with nothing between. A field's items are back to back when they
// are all of one size, else each is a 32-bit size and its bytes. The header's five buckets
// hold the first field whose name hashes to each, and each field the next one there.
namespace message_format {

const uint32 format_code = 0x31464d48; // "HMF1" on a little-endian disk
const size_t header_size = 68;
const size_t field_header_size = 24;
const uint32 bucket_count = 5;

// The header's words between what and data_size, as Flatten writes them when the message was
// never sent: flags (valid), target, specifier, area, reply port, reply target, reply team.
const size_t header_word_count = 7;
const uint32 flag_valid = 0x0001;
const uint32 flag_pass_by_area = 0x0080;
// Every flag the platform knows.
const uint32 known_flags = 0x01ff;

const uint16 field_flag_valid = 0x0001;
const uint16 field_flag_fixed_size = 0x0002;

struct header
{
	uint32 what;
	uint32 words[header_word_count];
	uint32 data_size;
	uint32 field_count;
	uint32 hash_table_size;
	int32 hash_table[bucket_count];
};

struct field_header
{
	uint16 flags;
	uint16 name_length; // with the NUL
	uint32 type;
	uint32 count;
	uint32 data_size; // of the items, their sizes included
	uint32 offset;    // of the name, from the start of the data
	int32 next_field;
};

// The words a message that was never sent carries.
void default_header_words(uint32 words[header_word_count]);

// The platform's hash of a name without its NUL; a field lies in bucket hash % 5. Its bytes
// are taken as signed chars, as the platform's are.
inline uint32 name_hash(const char* name, size_t length)
{
	uint32 hash = 0;
#pragma GCC unroll 4
	for (size_t i = 0; i < length; i++) {
		hash = (hash << 7) ^ (hash >> 24);
		hash ^= uint32(int32(static_cast<signed char>(name[i])));
	}
	return hash ^ (hash << 12);
}

inline uint32 bucket_of(const char* name, size_t length)
{
	return name_hash(name, length) % bucket_count;
}

inline uint32 load32(const char* at)
{
	uint32 value;
	memcpy(&value, at, 4);
	return value;
}

inline void store32(uint32 value, char* at)
{
	memcpy(at, &value, 4);
}

void encode_header(const header& head, char* out);
void decode_header(const char* in, header* head);
void encode_field(const field_header& field, char* out);
void decode_field(const char* in, field_header* field);

// The size a message's header declares, from its first header_size bytes; false when it
// does not fit a size_t.
bool declared_size(const char* head, size_t* size);

// What a reader of a flattened message is told of each field, in order; it may throw
// std::bad_alloc, which the reading passes on.
class field_reader
{
public:
	// The field number index; name (name_length bytes with the NUL) and items lie in data.
	// False refuses the message as damaged.
	virtual bool field(uint32 index, const field_header& field, const char* name, const char* items,
		uint32 bucket) = 0;
	// Of a field of items of their own sizes, where its item number item begins, for every
	// item past the first whose number is a multiple of mark_stride.
	virtual void mark(uint32 item, uint32 place_in_items) = 0;

protected:
	~field_reader() = default;
};

const uint32 mark_stride = 16;

// Reads the flattened message at data, size bytes of it, telling reader of each field, and
// accepts only what the platform's Flatten writes: B_NOT_A_MESSAGE when the bytes do not
// start as one, B_BAD_VALUE for any damage, bytes after the message included. Nothing past
// size is read.
status_t read(const char* data, size_t size, header* head, field_reader& reader);

} // namespace message_format

#endif
