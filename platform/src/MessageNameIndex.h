/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_NAME_INDEX_H
#define HOST_MESSAGE_NAME_INDEX_H

#include <SupportDefs.h>

#include "MessageBuffer.h"

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

// Finds a message's field by its name in O(1), whatever the names: a table of field numbers,
// each with a tag of its name's hash, keyed with bits drawn once per process, so that names
// that land together cannot be chosen ahead. The names themselves stay with the fields; the
// index asks for one only where a tag matches.
class message_name_index
{
public:
	// How the index reaches the name of a field by its number.
	class names
	{
	public:
		virtual const char* name_of(uint32 field, size_t* length) const = 0;

	protected:
		~names() = default;
	};

	// The bits that key the names' hash, drawn once per process. A name of up to 64 bytes
	// hashes by NH: the sum over its 64-bit words, zeros past its end, of the product of the
	// word's two halves, each added to a key word, which two names with no NUL in them share
	// for at most one key in 2^32. A longer name hashes by SipHash-1-3. Either hash is then
	// multiplied by an odd key and its top bits taken, so that two hashes that differ land
	// in one of n homes for at most 2 keys in n.
	struct hash_key
	{
		uint32 words[16];
		// For each word past a name's last, from the first on: the products of the two key
		// words of it and of every word after it, summed, which is what those zeros add.
		uint64 past_name[9];
		uint64 multiplier;
		uint64 k0, k1;
	};
	static const hash_key& key();

	// The tag of a name, by which the index places it.
	static uint32 tag_of(const hash_key& key, const char* name, size_t length)
	{
		const unsigned char* in = reinterpret_cast<const unsigned char*>(name);
		uint64 hash;
		if (length <= 64) {
			size_t whole = length / 8;
			hash = key.past_name[(length + 7) / 8];
			for (size_t word = 0; word < whole; word++)
				hash += nh_term(key, word, little_endian_word(in + 8 * word));
			if (length % 8 != 0)
				hash += nh_term(key, whole, last_bytes(in, 8 * whole, length % 8));
		} else {
			hash = long_name_hash(key, in, length);
		}
		return uint32((hash * key.multiplier) >> 32);
	}
	static uint32 tag_of(const char* name, size_t length) { return tag_of(key(), name, length); }

	// The field of that name, or -1.
	int32 find(const char* name, size_t length, const names& fields) const;
	// Makes room for fields fields at most, so that adding up to that many allocates nothing;
	// out of memory it throws std::bad_alloc and leaves the index as it was.
	void reserve(size_t fields);
	// Indexes the field, whose name no other field has and whose tag is tag; the room was made.
	void add(uint32 field, uint32 tag);
	// Takes the field, whose tag is tag, out, and numbers the fields after it one lower, as
	// they become.
	void remove(uint32 field, uint32 tag);
	void clear();

	void swap(message_name_index& other)
	{
		slots_.swap(other.slots_);
		std::swap(count_, other.count_);
	}

private:
	// Not cleared when made without a value: the index clears what it makes.
	typedef std::vector<uint64, uncleared_allocator<uint64>> slot_buffer;

	static const uint64 field_bits = 0xffffffffULL;

	// The eight bytes at in as a little-endian word, as the hashes take them.
	static uint64 little_endian_word(const unsigned char* in)
	{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
		uint64 word;
		memcpy(&word, in, sizeof(word));
		return word;
#else
		uint64 word = 0;
		for (int b = 0; b < 8; b++)
			word |= uint64(in[b]) << (8 * b);
		return word;
#endif
	}
	// The last bytes of a name, fewer than eight, as the low bytes of a word, zeros above;
	// whole is how many bytes come before them. Only the name's own bytes are read.
	static uint64 last_bytes(const unsigned char* in, size_t whole, size_t left)
	{
		if (left == 0)
			return 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
		if (whole > 0)
			return little_endian_word(in + whole + left - 8) >> (8 * (8 - left));
		if (left >= 4) {
			uint32 low, high;
			memcpy(&low, in, 4);
			memcpy(&high, in + left - 4, 4);
			return low | (uint64(high) >> (8 * (8 - left))) << 32;
		}
		return in[0] | uint64(in[left / 2]) << (8 * (left / 2)) |
			uint64(in[left - 1]) << (8 * (left - 1));
#else
		uint64 word = 0;
		for (size_t b = 0; b < left; b++)
			word |= uint64(in[whole + b]) << (8 * b);
		return word;
#endif
	}
	static uint64 nh_term(const hash_key& key, size_t word, uint64 bytes)
	{
		return uint64(uint32(bytes) + key.words[2 * word]) *
			uint64(uint32(bytes >> 32) + key.words[2 * word + 1]);
	}
	static uint64 long_name_hash(const hash_key& key, const unsigned char* in, size_t length);

	static uint32 tag_in(uint64 entry)
	{
		return uint32(entry >> 32);
	}
	static uint32 field_in(uint64 entry)
	{
		return uint32(entry & field_bits) - 1;
	}
	static bool same_name(const char* a, size_t a_length, const char* b, size_t b_length)
	{
		return a_length == b_length && memcmp(a, b, a_length) == 0;
	}

	// A table of a power of two of at least 16 slots places a tag by its top bits.
	size_t home_of(uint32 tag) const
	{
		return size_t(tag) >> (32 - __builtin_ctzll(slots_.size()));
	}
	void place(uint64 entry);
	void rebuild(size_t size);

	// Each a tag in its high half and a field number + 1 in its low half, 0 for a free slot,
	// placed by the tag; a power of two long and at most half full.
	slot_buffer slots_;
	size_t count_ = 0;
};

// Tells, over a run of names given by their tags, which tags may belong to a name that comes
// twice, in about two bytes of memory and a step or two for each name: a print of each tag is
// kept in a table placed by the tag, and a tag that meets its own print on its way there is
// set aside as a suspect instead, for the caller to hold the names of those tags against each
// other. However many times one name comes, each time costs one such step.
class message_name_check
{
public:
	// Makes room for names names; out of memory it throws std::bad_alloc.
	void reserve(size_t names);
	// Starts to fetch the slot where the print of that tag goes.
	void prefetch(uint32 tag) const { __builtin_prefetch(&prints_[home_of(tag)]); }
	// Out of memory for another suspect it throws std::bad_alloc.
	void note(uint32 tag)
	{
		size_t mask = prints_.size() - 1;
		uint16 print = print_of(tag);
		for (size_t slot = home_of(tag);; slot = (slot + 1) & mask) {
			uint16 held = prints_[slot];
			if (held == 0) {
				prints_[slot] = print;
				return;
			}
			if (held == print) {
				suspects_.push_back(tag);
				return;
			}
		}
	}
	// The tags set aside, sorted, each once.
	const std::vector<uint32>& suspects();

private:
	static uint16 print_of(uint32 tag)
	{
		uint16 print = uint16((tag * 0x9e3779b1u) >> 16);
		return print == 0 ? 1 : print;
	}
	size_t home_of(uint32 tag) const
	{
		return size_t(tag) >> (32 - __builtin_ctzll(prints_.size()));
	}

	// Prints, 0 for a free slot; a power of two long and at most four fifths full.
	std::vector<uint16, uncleared_allocator<uint16>> prints_;
	std::vector<uint32> suspects_;
};

#endif
