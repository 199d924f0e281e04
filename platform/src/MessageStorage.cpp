/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "MessageStorage.h"

#include <Rect.h>
#include <TypeConstants.h>

#include "FaultSeam.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <sys/random.h>

namespace {

// Any name is a name, "" and long ones included, as on the platform.
bool valid_name(const char* name)
{
	return name != NULL;
}

const char empty_item = 0;

// SipHash-1-3 of a name, keyed with random bits drawn once per process, so that names that
// land together in the index cannot be chosen ahead: finding a field stays O(1) whatever
// another program names its fields.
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

uint64 name_hash(const char* name, size_t length)
{
	static const hash_key key = process_hash_key();
	uint64 v0 = key.k0 ^ 0x736f6d6570736575ULL, v1 = key.k1 ^ 0x646f72616e646f6dULL;
	uint64 v2 = key.k0 ^ 0x6c7967656e657261ULL, v3 = key.k1 ^ 0x7465646279746573ULL;
	const unsigned char* in = reinterpret_cast<const unsigned char*>(name);
	size_t whole = length - length % 8;
	for (size_t i = 0; i < whole; i += 8) {
		// Blocks are read little-endian, as the host is.
		uint64 m;
		memcpy(&m, in + i, sizeof(m));
		v3 ^= m;
		sip_round(v0, v1, v2, v3);
		v0 ^= m;
	}
	uint64 last = uint64(length & 0xff) << 56;
	for (size_t b = 0; b < length % 8; b++)
		last |= uint64(in[whole + b]) << (8 * b);
	v3 ^= last;
	sip_round(v0, v1, v2, v3);
	v0 ^= last;
	v2 ^= 0xff;
	for (int r = 0; r < 3; r++)
		sip_round(v0, v1, v2, v3);
	return v0 ^ v1 ^ v2 ^ v3;
}

// Makes room in buffer for more elements, growing it at least twofold when it must grow, so
// that a run of additions costs what its bytes cost.
template <typename Buffer> void reserve_more(Buffer& buffer, size_t more)
{
	if (buffer.size() + more > buffer.capacity())
		buffer.reserve(std::max(buffer.size() + more, 2 * buffer.capacity()));
}

inline size_t home_slot(uint32 hash, size_t size)
{
	// size is a power of two of at least 16.
	return size_t(hash) >> (32 - __builtin_ctzll(size));
}

} // namespace

// The most bytes the items of a message hold, and the most items and name bytes: offsets
// into them are 32 bits.
size_t message_offset_limit()
{
	const size_t limit = std::numeric_limits<uint32>::max();
#ifdef BE_HOST_FAULT_SEAM
	if (host_faults::seam::message_offset_limit() != 0)
		return std::min(limit, host_faults::seam::message_offset_limit());
#endif
	return limit;
}

bool type_is_fixed_size_of(type_code type, size_t* size)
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

uint32 message_name_hash(const char* name, size_t length)
{
	return uint32(name_hash(name, length) >> 32);
}

void message_storage::take(message_storage& other)
{
	fields_.swap(other.fields_);
	names_.swap(other.names_);
	item_offsets_.swap(other.item_offsets_);
	data_.swap(other.data_);
	index_.swap(other.index_);
	std::swap(dead_names_, other.dead_names_);
	std::swap(dead_items_, other.dead_items_);
	std::swap(dead_data_, other.dead_data_);
}

message_storage::item_span message_storage::item(const field_header& field, uint32 index) const
{
	uint32 begin = item_offsets_[field.first_item + index];
	uint32 end =
		index + 1 < field.item_count ? item_offsets_[field.first_item + index + 1] : field.data_end;
	return item_span{data_.data() + field.data_origin + begin, size_t(end - begin)};
}

size_t message_storage::field_data_size(const field_header& field) const
{
	return field.item_count == 0 ? 0 : size_t(field.data_end - item_offsets_[field.first_item]);
}

bool message_storage::field_is_last(const field_header& field) const
{
	return field.first_item + field.item_count == item_offsets_.size() &&
		size_t(field.data_origin) + field.data_end == data_.size();
}

// The index is a table of field numbers + 1 (0 for a free slot), a power of two long and at
// most half full, probed linearly from a field's home slot: the top bits of its name's hash.
size_t message_storage::home_of(uint32 field) const
{
	const field_header& header = fields_[field];
	return home_slot(
		message_name_hash(names_.data() + header.name_offset, header.name_length), index_.size());
}

bool message_storage::same_name(uint32 field, const char* name, size_t length) const
{
	const field_header& header = fields_[field];
	return header.name_length == length &&
		memcmp(names_.data() + header.name_offset, name, length) == 0;
}

int32 message_storage::find_field(const char* name, size_t length) const
{
	if (index_.empty())
		return -1;
	size_t mask = index_.size() - 1;
	for (size_t slot = home_slot(message_name_hash(name, length), index_.size());;
		 slot = (slot + 1) & mask) {
		uint32 entry = index_[slot];
		if (entry == 0)
			return -1;
		if (same_name(entry - 1, name, length))
			return int32(entry - 1);
	}
}

int32 message_storage::find_field(const char* name) const
{
	if (name == NULL)
		return -1;
	return find_field(name, strlen(name));
}

void message_storage::place_in_index(uint32 field, size_t home)
{
	size_t mask = index_.size() - 1;
	size_t slot = home;
	while (index_[slot] != 0)
		slot = (slot + 1) & mask;
	index_[slot] = field + 1;
}

bool message_storage::index_field(int32 index)
{
	if (2 * fields_.size() > index_.size())
		rebuild_index(std::max<size_t>(16, index_.size() * 2));
	const field_header& field = fields_[size_t(index)];
	const char* name = names_.data() + field.name_offset;
	size_t mask = index_.size() - 1;
	size_t slot = home_slot(message_name_hash(name, field.name_length), index_.size());
	for (; index_[slot] != 0; slot = (slot + 1) & mask) {
		if (same_name(index_[slot] - 1, name, field.name_length))
			return false;
	}
	index_[slot] = uint32(index) + 1;
	return true;
}

// A table of at least capacity slots for the fields that are indexed now; the field being
// added, not indexed yet, is not among them.
void message_storage::rebuild_index(size_t capacity)
{
	size_t size = 16;
	while (size < capacity || size < 2 * fields_.size())
		size *= 2;
	std::vector<uint32> old;
	old.swap(index_);
	index_.assign(size, 0);
	for (uint32 entry : old) {
		if (entry != 0)
			place_in_index(entry - 1, home_of(entry - 1));
	}
}

// Builds the index of every field at once, as a load does: the fields sorted by their homes
// (a radix sort of hash and number pairs) are placed one after another with no probing,
// and names that hash alike, side by side then, are checked for a second field of one name.
bool message_storage::build_index(std::vector<uint64>& pairs)
{
	size_t size = 16;
	while (size < 2 * fields_.size())
		size *= 2;
	index_.assign(size, 0);
	size_t count = fields_.size();
	if (count == 0)
		return true;
	// The index's own slots, two to a pair, are the sort's other buffer; its bytes are
	// reached through memcpy, so that they are never taken for pairs of another type.
	static_assert(sizeof(uint64) == 2 * sizeof(uint32), "two slots hold one pair");
	char* buffers[2] = {
		reinterpret_cast<char*>(pairs.data()), reinterpret_cast<char*>(index_.data())};
	auto pair_at = [](const char* buffer, size_t i) {
		uint64 value;
		memcpy(&value, buffer + i * sizeof(uint64), sizeof(value));
		return value;
	};
	for (int pass = 0; pass < 4; pass++) {
		const char* from = buffers[pass % 2];
		char* to = buffers[1 - pass % 2];
		int shift = 32 + 8 * pass;
		size_t counts[257] = {0};
		for (size_t i = 0; i < count; i++)
			counts[((pair_at(from, i) >> shift) & 0xff) + 1]++;
		for (int digit = 0; digit < 256; digit++)
			counts[digit + 1] += counts[digit];
		for (size_t i = 0; i < count; i++) {
			uint64 value = pair_at(from, i);
			memcpy(to + counts[(value >> shift) & 0xff]++ * sizeof(uint64), &value, sizeof(value));
		}
	}
	const uint64* sorted = pairs.data();
	// Four passes leave the pairs sorted where they started.
	for (size_t i = 1; i < count; i++) {
		uint32 hash = uint32(sorted[i] >> 32);
		for (size_t j = i; j-- > 0 && uint32(sorted[j] >> 32) == hash;) {
			const field_header& field = fields_[uint32(sorted[i])];
			if (same_name(uint32(sorted[j]), names_.data() + field.name_offset, field.name_length))
				return false;
		}
	}
	std::fill(index_.begin(), index_.end(), 0);
	size_t next_free = 0;
	std::vector<uint32> wrapped;
	for (size_t i = 0; i < count; i++) {
		size_t slot = std::max(home_slot(uint32(sorted[i] >> 32), size), next_free);
		if (slot >= size) {
			wrapped.push_back(uint32(sorted[i]));
			continue;
		}
		index_[slot] = uint32(sorted[i]) + 1;
		next_free = slot + 1;
	}
	for (uint32 field : wrapped)
		place_in_index(field, size - 1);
	return true;
}

// Takes the field's entry out, moving back the entries after it that it kept from their
// homes, then renumbers the fields that follow it.
void message_storage::unindex_field(int32 index)
{
	size_t mask = index_.size() - 1;
	size_t hole = home_of(uint32(index));
	while (index_[hole] != uint32(index) + 1)
		hole = (hole + 1) & mask;
	for (size_t next = (hole + 1) & mask; index_[next] != 0; next = (next + 1) & mask) {
		size_t home = home_of(index_[next] - 1);
		bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
		if (!stays) {
			index_[hole] = index_[next];
			hole = next;
		}
	}
	index_[hole] = 0;
	for (uint32& entry : index_) {
		if (entry > uint32(index) + 1)
			entry--;
	}
}

// The field's items, less the one at skipped_item (none for -1), are copied after all the
// others, so that items can be added to it where the buffers end.
void message_storage::move_field_to_end(field_header& field, int32 skipped_item)
{
	uint32 count = field.item_count;
	size_t old_size = field_data_size(field);
	// Reserved first, so that copying from the buffers into themselves moves nothing.
	reserve_more(item_offsets_, count);
	reserve_more(data_, old_size);
	uint32 new_first = uint32(item_offsets_.size());
	uint32 new_origin = uint32(data_.size());
	uint32 new_end = 0;
	for (uint32 i = 0; i < count; i++) {
		if (int32(i) == skipped_item)
			continue;
		uint32 begin = item_offsets_[field.first_item + i];
		uint32 end = i + 1 < count ? item_offsets_[field.first_item + i + 1] : field.data_end;
		item_offsets_.push_back(new_end);
		size_t from = size_t(field.data_origin) + begin;
		// A range insert may not take its bytes from the vector itself; the room is made
		// first, within what was reserved, and the bytes copied into it.
		size_t at = data_.size();
		data_.resize(at + (end - begin));
		if (end > begin)
			memcpy(data_.data() + at, data_.data() + from, end - begin);
		new_end += end - begin;
	}
	dead_items_ += count;
	dead_data_ += old_size;
	field.first_item = new_first;
	field.item_count = uint32(item_offsets_.size()) - new_first;
	field.data_origin = new_origin;
	field.data_end = new_end;
}

void message_storage::remove_field(int32 index)
{
	field_header removed = fields_[size_t(index)];
	if (fields_.size() == 1) {
		make_empty();
		return;
	}
	unindex_field(index);
	dead_names_ += removed.name_length + 1;
	dead_items_ += removed.item_count;
	dead_data_ += field_data_size(removed);
	fields_.erase(fields_.begin() + index);
	compact_if_sparse();
}

bool message_storage::has_room(size_t data_bytes, size_t items, size_t name_bytes)
{
	const size_t limit = message_offset_limit();
	auto fits = [&](size_t used, size_t more) { return used <= limit && more <= limit - used; };
	if (fits(data_.size(), data_bytes) && fits(item_offsets_.size(), items) &&
		fits(names_.size(), name_bytes))
		return true;
	if (!fits(data_.size() - dead_data_, data_bytes) ||
		!fits(item_offsets_.size() - dead_items_, items) ||
		!fits(names_.size() - dead_names_, name_bytes))
		return false;
	compact();
	return true;
}

void message_storage::compact_if_sparse()
{
	const size_t small = 4096;
	if ((dead_data_ > small && dead_data_ * 2 > data_.size()) ||
		(dead_items_ > small && dead_items_ * 2 > item_offsets_.size()) ||
		(dead_names_ > small && dead_names_ * 2 > names_.size())) {
		// A compaction that finds no memory for its new buffers changes nothing and is left
		// for a later change.
		try {
			compact();
		} catch (const std::bad_alloc&) {
		}
	}
}

// Copies every live name, offset and byte into buffers of their own, in field order.
void message_storage::compact()
{
	std::vector<char> names;
	byte_buffer data;
	std::vector<uint32> offsets;
	names.reserve(names_.size() - dead_names_);
	offsets.reserve(item_offsets_.size() - dead_items_);
	data.reserve(data_.size() - dead_data_);
	for (field_header& field : fields_) {
		uint32 name_offset = uint32(names.size());
		names.insert(names.end(), names_.begin() + field.name_offset,
			names_.begin() + field.name_offset + field.name_length + 1);
		uint32 first = uint32(offsets.size());
		uint32 origin = uint32(data.size());
		uint32 base = field.item_count == 0 ? 0 : item_offsets_[field.first_item];
		for (uint32 i = 0; i < field.item_count; i++)
			offsets.push_back(item_offsets_[field.first_item + i] - base);
		const char* start = data_.data() + field.data_origin + base;
		data.insert(data.end(), start, start + (field.data_end - base));
		field.name_offset = name_offset;
		field.first_item = first;
		field.data_origin = origin;
		field.data_end -= base;
	}
	names_.swap(names);
	item_offsets_.swap(offsets);
	data_.swap(data);
	dead_names_ = dead_items_ = dead_data_ = 0;
}

status_t message_storage::get_info(const char* name, type_code* typeFound, int32* countFound) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	int32 found = find_field(name);
	if (found < 0) {
		if (countFound != NULL)
			*countFound = 0;
		return B_NAME_NOT_FOUND;
	}
	if (typeFound != NULL)
		*typeFound = fields_[size_t(found)].type;
	if (countFound != NULL)
		*countFound = int32(fields_[size_t(found)].item_count);
	return B_OK;
}

status_t message_storage::get_info(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0 || size_t(index) >= fields_.size())
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const field_header& candidate : fields_) {
		if (typeRequested != B_ANY_TYPE && candidate.type != typeRequested)
			continue;
		if (seen++ < index)
			continue;
		// Each name is kept with a NUL after it.
		if (nameFound != NULL)
			*nameFound = const_cast<char*>(names_.data() + candidate.name_offset);
		if (typeFound != NULL)
			*typeFound = candidate.type;
		if (countFound != NULL)
			*countFound = int32(candidate.item_count);
		return B_OK;
	}
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}
int32 message_storage::count_names(type_code type) const
{
	return int32(std::count_if(fields_.begin(), fields_.end(),
		[type](const field_header& f) { return type == B_ANY_TYPE || f.type == type; }));
}

void message_storage::make_empty()
{
	fields_.clear();
	names_.clear();
	item_offsets_.clear();
	data_.clear();
	index_.clear();
	dead_names_ = dead_items_ = dead_data_ = 0;
}

status_t message_storage::add_data(
	const char* name, type_code type, const void* data, ssize_t numBytes, bool isFixedSize)
{
	// An item of no bytes arrives only in a flattened message; none is added.
	if (!valid_name(name) || numBytes <= 0 || data == NULL ||
		uint64(numBytes) > std::numeric_limits<uint32>::max())
		return B_BAD_VALUE;
	size_t size = size_t(numBytes);
	// The reader takes an item of a type of known size only at that size; so does the writer.
	size_t typed_size = 0;
	if (type_is_fixed_size_of(type, &typed_size) && size != typed_size)
		return B_BAD_VALUE;
	int32 found = find_field(name);
	if (found >= 0) {
		const field_header& existing = fields_[size_t(found)];
		if (existing.type != type && type != B_ANY_TYPE)
			return B_BAD_TYPE;
		if (existing.fixed_size && item(existing, 0).size != size)
			return B_BAD_VALUE;
	}
	// A field that is not last is moved to the end, its items copied there, before the item
	// is added after them.
	size_t length = found < 0 ? strlen(name) : 0;
	if (length > max_message_name_length)
		return B_NO_MEMORY;
	bool moves = found >= 0 && !field_is_last(fields_[size_t(found)]);
	size_t moved_data = moves ? field_data_size(fields_[size_t(found)]) : 0;
	size_t moved_items = moves ? fields_[size_t(found)].item_count : 0;
	if (size > std::numeric_limits<uint32>::max() - moved_data)
		return B_NO_MEMORY;
	// The room is taken before anything changes, so that a message that cannot grow is left
	// as it was; what follows allocates nothing.
	try {
		if (!has_room(moved_data + size, moved_items + 1, found < 0 ? length + 1 : 0))
			return B_NO_MEMORY;
		reserve_more(fields_, 1);
		reserve_more(names_, found < 0 ? length + 1 : 0);
		reserve_more(item_offsets_, moved_items + 1);
		reserve_more(data_, moved_data + size);
		if (found < 0 && 2 * (fields_.size() + 1) > index_.size())
			rebuild_index(std::max<size_t>(16, index_.size() * 2));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}

	if (found < 0) {
		field_header added;
		added.type = type;
		added.name_length = uint32(length);
		added.fixed_size = isFixedSize ? 1 : 0;
		added.name_offset = uint32(names_.size());
		added.first_item = uint32(item_offsets_.size());
		added.item_count = 0;
		added.data_origin = uint32(data_.size());
		added.data_end = 0;
		names_.insert(names_.end(), name, name + length + 1);
		fields_.push_back(added);
		found = int32(fields_.size() - 1);
		index_field(found);
	}
	field_header& target = fields_[size_t(found)];
	if (!field_is_last(target))
		move_field_to_end(target, -1);
	item_offsets_.push_back(target.data_end);
	const char* bytes = static_cast<const char*>(data);
	data_.insert(data_.end(), bytes, bytes + size);
	target.data_end += uint32(size);
	target.item_count++;
	compact_if_sparse();
	return B_OK;
}

status_t message_storage::remove_data(const char* name, int32 index)
{
	if (index < 0)
		return B_BAD_INDEX;
	if (name == NULL)
		return B_BAD_VALUE;
	int32 found = find_field(name);
	if (found < 0)
		return B_NAME_NOT_FOUND;
	field_header& target = fields_[size_t(found)];
	if (index < 0 || uint32(index) >= target.item_count)
		return B_BAD_INDEX;
	if (target.item_count == 1) {
		remove_field(found);
		return B_OK;
	}
	if (index == 0) {
		// The front goes without moving anything: a program that takes its refs one by one
		// from the front pays O(1) for each.
		dead_data_ += item(target, 0).size;
		dead_items_++;
		target.first_item++;
		target.item_count--;
	} else if (uint32(index) == target.item_count - 1) {
		item_span last = item(target, uint32(index));
		dead_data_ += last.size;
		dead_items_++;
		target.data_end -= uint32(last.size);
		target.item_count--;
	} else {
		// The move takes its room first; when it cannot, nothing has changed.
		try {
			if (!has_room(field_data_size(target), target.item_count, 0))
				return B_NO_MEMORY;
			move_field_to_end(target, index);
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
	}
	compact_if_sparse();
	return B_OK;
}

status_t message_storage::remove_name(const char* name)
{
	int32 found = find_field(name);
	if (found < 0)
		return B_NAME_NOT_FOUND;
	remove_field(found);
	return B_OK;
}

status_t message_storage::find_item(
	const char* name, type_code type, int32 index, const char** data, size_t* size) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	int32 found = find_field(name);
	if (found < 0)
		return B_NAME_NOT_FOUND;
	const field_header& field = fields_[size_t(found)];
	if (type != B_ANY_TYPE && field.type != type)
		return B_BAD_TYPE;
	if (index < 0 || uint32(index) >= field.item_count)
		return B_BAD_INDEX;
	item_span span = item(field, uint32(index));
	*data = span.size == 0 ? &empty_item : span.data;
	*size = span.size;
	return B_OK;
}
