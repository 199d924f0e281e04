/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "MessageNameIndex.h"

#include <algorithm>
#include <cstring>
#include <sys/random.h>

namespace {

// Mixes bytes from getrandom into fixed starting words. If the call fails or gives fewer bytes
// than asked, the fixed words alone make the key.
message_name_index::hash_key process_hash_key()
{
	uint64 random[12] = {0x736f6d6570736575ULL, 0x646f72616e646f6dULL, 0x6c7967656e657261ULL,
		0x7465646279746573ULL, 0x9e3779b97f4a7c15ULL, 0xbf58476d1ce4e5b9ULL, 0x94d049bb133111ebULL,
		0x2545f4914f6cdd1dULL, 0xd6e8feb86659fd93ULL, 0xa0761d6478bd642fULL, 0xe7037ed1a0b428dbULL,
		0x8ebc6af09c88c6e3ULL};
	uint64 drawn[12];
	if (getrandom(drawn, sizeof(drawn), 0) == ssize_t(sizeof(drawn))) {
		for (size_t i = 0; i < 12; i++)
			random[i] ^= drawn[i];
	}
	message_name_index::hash_key key;
	memcpy(key.words, random, sizeof(key.words));
	key.past_name[8] = 0;
	// Sums of word products from the last pair back, modulo 2^64: past_name[6] is words[12] *
	// words[13] + words[14] * words[15].
	for (size_t i = 8; i-- > 0;)
		key.past_name[i] = key.past_name[i + 1] + uint64(key.words[2 * i]) * key.words[2 * i + 1];
	// An odd multiplier maps different 64-bit values to different products.
	key.multiplier = random[8] | 1;
	key.k0 = random[9];
	key.k1 = random[10];
	return key;
}

inline uint64 rotate(uint64 x, int b)
{
	return (x << b) | (x >> (64 - b));
}

inline void sip_round(uint64& v0, uint64& v1, uint64& v2, uint64& v3)
{
	v0 += v1;
	v1 = rotate(v1, 13);
	v1 ^= v0;
	v0 = rotate(v0, 32);
	v2 += v3;
	v3 = rotate(v3, 16);
	v3 ^= v2;
	v0 += v3;
	v3 = rotate(v3, 21);
	v3 ^= v0;
	v2 += v1;
	v1 = rotate(v1, 17);
	v1 ^= v2;
	v2 = rotate(v2, 32);
}

} // namespace

const message_name_index::hash_key& message_name_index::key()
{
	// Made once, on the first call: the tags kept in slots match later ones only under the same
	// key.
	static const hash_key key = process_hash_key();
	return key;
}

// SipHash-1-3: one round for each 8-byte word, three at the end.
uint64 message_name_index::long_name_hash(
	const hash_key& key, const unsigned char* in, size_t length)
{
	uint64 v0 = key.k0 ^ 0x736f6d6570736575ULL, v1 = key.k1 ^ 0x646f72616e646f6dULL;
	uint64 v2 = key.k0 ^ 0x6c7967656e657261ULL, v3 = key.k1 ^ 0x7465646279746573ULL;
	size_t whole = length - length % 8;
	for (size_t i = 0; i < whole; i += 8) {
		uint64 m = little_endian_word(in + i);
		v3 ^= m;
		sip_round(v0, v1, v2, v3);
		v0 ^= m;
	}
	// The length's low byte goes on top of the 0 to 7 bytes left over: 19 bytes make two whole
	// words, then three bytes and the 19.
	uint64 last = uint64(length & 0xff) << 56 | last_bytes(in, whole, length % 8);
	v3 ^= last;
	sip_round(v0, v1, v2, v3);
	v0 ^= last;
	v2 ^= 0xff;
	for (int r = 0; r < 3; r++)
		sip_round(v0, v1, v2, v3);
	return v0 ^ v1 ^ v2 ^ v3;
}

namespace {

// A power of two, for the masks, and at least twice the fields: 8 fields take 16 slots, 9 take 32.
// The free slots are what end a probe.
size_t table_size_for(size_t fields)
{
	size_t size = 16;
	while (size < 2 * fields)
		size *= 2;
	return size;
}

} // namespace

int32 message_name_index::find(const char* name, size_t length, const names& all) const
{
	if (slots_.empty())
		return -1;
	uint32 tag = tag_of(key(), name, length);
	size_t mask = slots_.size() - 1;
	for (size_t slot = home_of(tag);; slot = (slot + 1) & mask) {
		uint64 entry = slots_[slot];
		if (entry == 0)
			return -1;
		if (tag_in(entry) != tag)
			continue;
		size_t found_length;
		const char* found = all.name_of(field_in(entry), &found_length);
		// Different names can share a tag, so only the comparison of names decides.
		if (same_name(found, found_length, name, length))
			return int32(field_in(entry));
	}
}

void message_name_index::place(uint64 entry)
{
	size_t mask = slots_.size() - 1;
	size_t slot = home_of(tag_in(entry));
	while (slots_[slot] != 0)
		slot = (slot + 1) & mask;
	slots_[slot] = entry;
}

// The new table is made before the old one is given up, so that a rebuild that finds no
// memory leaves the index as it was.
void message_name_index::rebuild(size_t size)
{
	slot_buffer table(size, 0);
	table.swap(slots_);
	// After the swap, table holds the old entries; each carries its tag, so no name is hashed
	// again.
	for (uint64 entry : table) {
		if (entry != 0)
			place(entry);
	}
}

void message_name_index::reserve(size_t fields)
{
	if (2 * fields > slots_.size())
		rebuild(std::max(table_size_for(fields), 2 * slots_.size()));
}

// Never grows the table, so reserve must have made room before.
void message_name_index::add(uint32 field, uint32 tag)
{
	// Stored as field + 1, so that field 0 with tag 0 is not taken for a free slot.
	place(uint64(tag) << 32 | (field + 1));
	count_++;
}

// Takes the field's entry out, moving back the entries after it that it kept from their
// homes, then renumbers the fields that follow it.
void message_name_index::remove(uint32 field, uint32 tag)
{
	size_t mask = slots_.size() - 1;
	size_t hole = home_of(tag);
	// Tags can repeat, so the field number finds the entry; it must be present.
	while ((slots_[hole] & field_bits) != field + 1)
		hole = (hole + 1) & mask;
	for (size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
		size_t home = home_of(tag_in(slots_[next]));
		// An entry stays if its home lies after the hole, up to its own slot, going round the end.
		// With the hole at 14 and next at 1 of 16 slots, home 15 stays and home 14 moves.
		bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
		if (!stays) {
			slots_[hole] = slots_[next];
			hole = next;
		}
	}
	slots_[hole] = 0;
	// Only fields after the one taken out are numbered afresh: none when it was the last.
	if (field + 1 < count_) {
		for (uint64& entry : slots_) {
			// Free slots hold 0 and are passed over; the tag bits, and so the slot, stay as they
			// are.
			if ((entry & field_bits) > field + 1)
				entry--;
		}
	}
	count_--;
}

void message_name_index::clear()
{
	slots_.clear();
	count_ = 0;
}

void message_name_check::reserve(size_t names)
{
	size_t size = 16;
	// At least a quarter more slots than names: 13 names take 16, 14 take 32.
	while (size < names + names / 4)
		size *= 2;
	std::vector<uint16, uncleared_allocator<uint16>>(size, 0).swap(prints_);
}

const std::vector<uint32>& message_name_check::suspects()
{
	// Sorted first, as unique drops only neighbouring duplicates.
	std::sort(suspects_.begin(), suspects_.end());
	suspects_.erase(std::unique(suspects_.begin(), suspects_.end()), suspects_.end());
	return suspects_;
}
