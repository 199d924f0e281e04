/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "MessageNameIndex.h"

#include <algorithm>
#include <cstring>
#include <sys/random.h>

namespace {

// SipHash-1-3 of a name, keyed with random bits drawn once per process.
struct hash_key
{
	uint64 k0, k1;
};

hash_key process_hash_key()
{
	hash_key key = {0x736f6d6570736575ULL, 0x646f72616e646f6dULL};
	uint64 random[2];
	if (getrandom(random, sizeof(random), 0) == ssize_t(sizeof(random))) {
		key.k0 ^= random[0];
		key.k1 ^= random[1];
	}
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

// The eight bytes at in as a little-endian word, as the hash takes them.
inline uint64 little_endian_word(const unsigned char* in)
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

uint32 keyed_hash(const char* name, size_t length)
{
	static const hash_key key = process_hash_key();
	uint64 v0 = key.k0 ^ 0x736f6d6570736575ULL, v1 = key.k1 ^ 0x646f72616e646f6dULL;
	uint64 v2 = key.k0 ^ 0x6c7967656e657261ULL, v3 = key.k1 ^ 0x7465646279746573ULL;
	const unsigned char* in = reinterpret_cast<const unsigned char*>(name);
	size_t whole = length - length % 8;
	for (size_t i = 0; i < whole; i += 8) {
		uint64 m = little_endian_word(in + i);
		v3 ^= m;
		sip_round(v0, v1, v2, v3);
		v0 ^= m;
	}
	uint64 last = uint64(length & 0xff) << 56;
	size_t left = length % 8;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	// The bytes left over are the top of the name's last eight, when it has eight.
	if (left > 0 && length >= 8) {
		last |= little_endian_word(in + length - 8) >> (8 * (8 - left));
		left = 0;
	}
#endif
	for (size_t b = 0; b < left; b++)
		last |= uint64(in[whole + b]) << (8 * b);
	v3 ^= last;
	sip_round(v0, v1, v2, v3);
	v0 ^= last;
	v2 ^= 0xff;
	for (int r = 0; r < 3; r++)
		sip_round(v0, v1, v2, v3);
	return uint32((v0 ^ v1 ^ v2 ^ v3) >> 32);
}

// The home slot of a hash in a table of size slots, a power of two of at least 16: its top
// bits, so that hashes sorted in order have their homes in order.
inline size_t home_slot(uint32 hash, size_t size)
{
	return size_t(hash) >> (32 - __builtin_ctzll(size));
}

size_t table_size_for(size_t fields)
{
	size_t size = 16;
	while (size < 2 * fields)
		size *= 2;
	return size;
}

bool same_name(const char* a, size_t a_length, const char* b, size_t b_length)
{
	return a_length == b_length && memcmp(a, b, a_length) == 0;
}

} // namespace

size_t message_name_index::home_of(uint32 field, const names& all) const
{
	size_t length;
	const char* name = all.name_of(field, &length);
	return home_slot(keyed_hash(name, length), slots_.size());
}

int32 message_name_index::find(const char* name, size_t length, const names& all) const
{
	if (slots_.empty())
		return -1;
	size_t mask = slots_.size() - 1;
	for (size_t slot = home_slot(keyed_hash(name, length), slots_.size());;
		 slot = (slot + 1) & mask) {
		uint32 entry = slots_[slot];
		if (entry == 0)
			return -1;
		size_t found_length;
		const char* found = all.name_of(entry - 1, &found_length);
		if (same_name(found, found_length, name, length))
			return int32(entry - 1);
	}
}

void message_name_index::place(uint32 field, size_t home)
{
	size_t mask = slots_.size() - 1;
	size_t slot = home;
	while (slots_[slot] != 0)
		slot = (slot + 1) & mask;
	slots_[slot] = field + 1;
}

// The new table is made before the old one is given up, so that a rebuild that finds no
// memory leaves the index as it was.
void message_name_index::rebuild(size_t size, const names& all)
{
	slot_buffer table(size, 0);
	table.swap(slots_);
	for (uint32 entry : table) {
		if (entry != 0)
			place(entry - 1, home_of(entry - 1, all));
	}
}

void message_name_index::reserve(size_t fields, const names& all)
{
	if (2 * fields > slots_.size())
		rebuild(std::max(table_size_for(fields), 2 * slots_.size()), all);
}

void message_name_index::add(uint32 field, const names& all)
{
	place(field, home_of(field, all));
	count_++;
}

// Takes the field's entry out, moving back the entries after it that it kept from their
// homes, then renumbers the fields that follow it.
void message_name_index::remove(uint32 field, const names& all)
{
	size_t mask = slots_.size() - 1;
	size_t hole = home_of(field, all);
	while (slots_[hole] != field + 1)
		hole = (hole + 1) & mask;
	for (size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
		size_t home = home_of(slots_[next] - 1, all);
		bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
		if (!stays) {
			slots_[hole] = slots_[next];
			hole = next;
		}
	}
	slots_[hole] = 0;
	// Only fields after the one taken out are numbered afresh: none when it was the last.
	if (field + 1 < count_) {
		for (uint32& entry : slots_) {
			if (entry > field + 1)
				entry--;
		}
	}
	count_--;
}

// The fields sorted by their homes (a radix sort of hash and number pairs) are placed one
// after another with no probing, and names that hash alike, side by side in their home then,
// are checked for a second field of one name.
bool message_name_index::build(size_t count, const names& all)
{
	// With room for a few more, so that the fields a program adds to what it read take no
	// new table.
	size_t size = table_size_for(count + 16);
	if (count == 0) {
		slot_buffer(size, 0).swap(slots_);
		count_ = 0;
		return true;
	}
	slot_buffer table(size);
	std::vector<uint64, uncleared_allocator<uint64>> pairs(count);
	for (size_t i = 0; i < count; i++) {
		size_t length;
		const char* name = all.name_of(uint32(i), &length);
		pairs[i] = uint64(keyed_hash(name, length)) << 32 | i;
	}
	// The new table's slots, two to a pair, are the sort's other buffer, so that a load
	// needs no third; its bytes are reached through memcpy, never taken for pairs. The sort
	// needs only the bits of the hash that make a home: two passes over them, or four over
	// the whole hash in a table too large for two, leave the pairs sorted where they started.
	static_assert(sizeof(uint64) == 2 * sizeof(uint32), "two slots hold one pair");
	char* buffers[2] = {
		reinterpret_cast<char*>(pairs.data()), reinterpret_cast<char*>(table.data())};
	const int home_bits = __builtin_ctzll(size);
	const int max_digit_bits = 11;
	const bool two_passes = home_bits <= 2 * max_digit_bits;
	const int passes = two_passes ? 2 : 4;
	for (int pass = 0; pass < passes; pass++) {
		const char* from = buffers[pass % 2];
		char* to = buffers[1 - pass % 2];
		int low_bits = home_bits / 2;
		int digit_bits = two_passes ? (pass == 0 ? low_bits : home_bits - low_bits) : 8;
		int shift = two_passes ? 64 - home_bits + (pass == 0 ? 0 : low_bits) : 32 + 8 * pass;
		uint64 mask = (uint64(1) << digit_bits) - 1;
		size_t counts[(1 << max_digit_bits) + 1];
		std::fill(counts, counts + mask + 2, 0);
		uint64 pair;
		for (size_t i = 0; i < count; i++) {
			memcpy(&pair, from + i * sizeof(pair), sizeof(pair));
			counts[((pair >> shift) & mask) + 1]++;
		}
		for (uint64 digit = 0; digit < mask + 1; digit++)
			counts[digit + 1] += counts[digit];
		for (size_t i = 0; i < count; i++) {
			memcpy(&pair, from + i * sizeof(pair), sizeof(pair));
			memcpy(to + counts[(pair >> shift) & mask]++ * sizeof(pair), &pair, sizeof(pair));
		}
	}
	std::fill(table.begin(), table.end(), 0);
	for (size_t i = 1; i < count; i++) {
		uint32 hash = uint32(pairs[i] >> 32);
		size_t home = home_slot(hash, size);
		for (size_t j = i; j-- > 0 && home_slot(uint32(pairs[j] >> 32), size) == home;) {
			if (uint32(pairs[j] >> 32) != hash)
				continue;
			size_t length, other_length;
			const char* name = all.name_of(uint32(pairs[i]), &length);
			const char* other = all.name_of(uint32(pairs[j]), &other_length);
			if (same_name(name, length, other, other_length))
				return false;
		}
	}
	size_t next_free = 0;
	size_t wrapped_from = count;
	for (size_t i = 0; i < count; i++) {
		size_t slot = std::max(home_slot(uint32(pairs[i] >> 32), size), next_free);
		if (slot >= size) {
			wrapped_from = i;
			break;
		}
		table[slot] = uint32(pairs[i]) + 1;
		next_free = slot + 1;
	}
	slots_.swap(table);
	for (size_t i = wrapped_from; i < count; i++)
		place(uint32(pairs[i]), size - 1);
	count_ = count;
	return true;
}

void message_name_index::clear()
{
	slots_.clear();
	count_ = 0;
}
