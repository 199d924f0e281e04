/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_FORMAT_H
#define HOST_MESSAGE_FORMAT_H

#include <Errors.h>
#include <SupportDefs.h>

#include <cstddef>
#include <cstring>
#include <limits>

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

// The platform's hash of a name steps over its bytes: hash = (hash << 7) ^ (hash >> 24), then
// the byte, taken as a signed char, is added by exclusive or; the last step is hash ^ (hash <<
// 12). Every step is linear, so four of them are (hash << 28) ^ ((hash >> 3) & 0x1fdfbf7f),
// and each byte adds its own value as the steps after it leave it: from after[k][byte], for
// k steps after it.
struct name_hash_terms
{
	uint32 after[4][256];
};

constexpr name_hash_terms make_name_hash_terms()
{
	name_hash_terms terms{};
	for (uint32 byte = 0; byte < 256; byte++) {
		uint32 value = byte < 128 ? byte : byte | 0xffffff00u;
		for (int k = 0; k < 4; k++) {
			terms.after[k][byte] = value;
			value = (value << 7) ^ (value >> 24);
		}
	}
	return terms;
}

inline constexpr name_hash_terms name_hash_term_table = make_name_hash_terms();

// The platform's hash of a name without its NUL; a field lies in bucket hash % 5.
inline uint32 name_hash(const char* name, size_t length)
{
	const unsigned char* in = reinterpret_cast<const unsigned char*>(name);
	const auto& after = name_hash_term_table.after;
	uint32 hash = 0;
	size_t i = 0;
	for (; i + 4 <= length; i += 4) {
		hash = ((hash << 28) ^ ((hash >> 3) & 0x1fdfbf7fu)) ^ after[3][in[i]] ^
			after[2][in[i + 1]] ^ after[1][in[i + 2]] ^ after[0][in[i + 3]];
	}
	switch (length - i) {
	case 3:
		hash = ((hash << 7) ^ (hash >> 24)) ^ after[0][in[i++]];
		[[fallthrough]];
	case 2:
		hash = ((hash << 7) ^ (hash >> 24)) ^ after[0][in[i++]];
		[[fallthrough]];
	case 1:
		hash = ((hash << 7) ^ (hash >> 24)) ^ after[0][in[i]];
		break;
	default:
		break;
	}
	return hash ^ (hash << 12);
}

// Whether the bytes hold a NUL, read a word at a time; the last word read may overlap the one
// before it.
inline bool holds_nul(const char* bytes, size_t length)
{
	auto nul_in_word = [](uint64 word) {
		return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
	};
	auto nul_in_half = [](uint32 half) {
		return ((half - 0x01010101u) & ~half & 0x80808080u) != 0;
	};
	uint64 word;
	uint32 half;
	if (length >= 8) {
		for (size_t i = 0; i + 8 < length; i += 8) {
			memcpy(&word, bytes + i, 8);
			if (nul_in_word(word))
				return true;
		}
		memcpy(&word, bytes + length - 8, 8);
		return nul_in_word(word);
	}
	if (length >= 4) {
		memcpy(&half, bytes, 4);
		bool first = nul_in_half(half);
		memcpy(&half, bytes + length - 4, 4);
		return first || nul_in_half(half);
	}
	return memchr(bytes, '\0', length) != NULL;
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

inline void decode_field(const char* in, field_header* field)
{
	memcpy(&field->flags, in, 2);
	memcpy(&field->name_length, in + 2, 2);
	field->type = load32(in + 4);
	field->count = load32(in + 8);
	field->data_size = load32(in + 12);
	field->offset = load32(in + 16);
	field->next_field = int32(load32(in + 20));
}

// The size a message's header declares, from its first header_size bytes; false when it
// does not fit a size_t.
bool declared_size(const char* head, size_t* size);

const uint32 mark_stride = 16;

// The items of a field of items of their own sizes: each a size and that many bytes, count of
// them filling data_size exactly. The reader is told where every mark_stride-th one begins.
template <typename Reader>
bool check_sized_items(const field_header& field, const char* items, Reader& reader)
{
	uint32 place = 0;
	for (uint32 item = 0; item < field.count; item++) {
		if (field.data_size - place < 4)
			return false;
		uint32 size = load32(items + place);
		if (size > field.data_size - place - 4)
			return false;
		if (item > 0 && item % mark_stride == 0)
			reader.mark(item, place);
		place += 4 + size;
	}
	return place == field.data_size;
}

// Reads the flattened message at data, size bytes of it, and accepts only what the platform's
// Flatten writes: B_NOT_A_MESSAGE when the bytes do not start as one, B_BAD_VALUE for any
// damage, bytes after the message included. Nothing past size is read. Of each field in
// order, the reader is told
//   bool field(uint32 index, const field_header& field, const char* name, const char* items)
// where name (name_length bytes with the NUL) and items lie in data, and false refuses the
// message as damaged; and before that, of a field of items of their own sizes,
//   void mark(uint32 item, uint32 place_in_items)
// where its item number item begins, for every item past the first whose number is a
// multiple of mark_stride. Either may throw std::bad_alloc, which the reading passes on.
template <typename Reader>
status_t read(const char* data, size_t size, header* head, Reader& reader)
{
	if (data == NULL || size < 4 || load32(data) != format_code)
		return B_NOT_A_MESSAGE;
	if (size < header_size)
		return B_BAD_VALUE;
	decode_header(data, head);
	uint32 flags = head->words[0];
	if ((flags & flag_valid) == 0 || (flags & ~known_flags) != 0 ||
		(flags & flag_pass_by_area) != 0 || head->hash_table_size != bucket_count)
		return B_BAD_VALUE;
	size_t total;
	if (!declared_size(data, &total) || total != size)
		return B_BAD_VALUE;
	const uint32 count = head->field_count;
	const uint32 data_size = head->data_size;
	const char* table = data + header_size;
	const char* area = table + size_t(count) * field_header_size;
	// Each bucket's chain runs through its fields in the order of the table, and through no
	// other: where each chain goes next is the next field of its bucket.
	int32 chain_next[bucket_count];
	for (uint32 b = 0; b < bucket_count; b++)
		chain_next[b] = head->hash_table[b];
	uint32 offset = 0;
	for (uint32 i = 0; i < count; i++) {
		field_header field;
		decode_field(table + size_t(i) * field_header_size, &field);
		bool fixed = (field.flags & field_flag_fixed_size) != 0;
		if ((field.flags & ~(field_flag_valid | field_flag_fixed_size)) != 0 ||
			(field.flags & field_flag_valid) == 0 || field.name_length == 0 || field.count == 0 ||
			field.count > uint32(std::numeric_limits<int32>::max()) || field.offset != offset)
			return B_BAD_VALUE;
		if (field.name_length > data_size - offset ||
			field.data_size > data_size - offset - field.name_length)
			return B_BAD_VALUE;
		const char* name = area + offset;
		size_t length = field.name_length - 1;
		if (name[length] != '\0' || holds_nul(name, length))
			return B_BAD_VALUE;
		if (field.next_field < -1 || field.next_field >= int64(count) ||
			(field.next_field >= 0 && uint32(field.next_field) <= i))
			return B_BAD_VALUE;
		uint32 bucket = bucket_of(name, length);
		if (chain_next[bucket] != int32(i))
			return B_BAD_VALUE;
		chain_next[bucket] = field.next_field;
		const char* items = name + field.name_length;
		if (fixed ? field.count > 1 && field.data_size % field.count != 0
				  : !check_sized_items(field, items, reader))
			return B_BAD_VALUE;
		if (!reader.field(i, field, name, items))
			return B_BAD_VALUE;
		offset += field.name_length + field.data_size;
	}
	// Every chain ends at its last field, and the fields fill the data.
	for (uint32 b = 0; b < bucket_count; b++) {
		if (chain_next[b] != -1)
			return B_BAD_VALUE;
	}
	return offset == data_size ? B_OK : B_BAD_VALUE;
}

} // namespace message_format

#endif
