/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <Message.h>

#include "HostMessage.h"
#include "HostText.h"

#include "ByteIo.h"
#include "FaultSeam.h"
#include "HostStatus.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <sys/random.h>
#include <unistd.h>

namespace {

// Flattened form, all integers little-endian:
//   "HMSG", version, what, field count
//   per field: type, flags, name length, name (no NUL), item count,
//              per item: byte count, bytes
const char flat_magic[4] = {'H', 'M', 'S', 'G'};
const uint32 flat_version = 1;
const uint32 flag_fixed_size = 1;
const int max_print_depth = 4;
const size_t print_preview_bytes = 16;
const size_t print_preview_chars = 64;

class flat_writer
{
public:
	explicit flat_writer(char* out) : out_(out) {}
	bool u32(uint32 value)
	{
		encode_u32(value, out_);
		out_ += 4;
		return true;
	}
	bool put(const void* data, size_t size)
	{
		if (size > 0)
			memcpy(out_, data, size);
		out_ += size;
		return true;
	}

private:
	char* out_;
};

class flat_reader
{
public:
	flat_reader(const char* data, size_t size) : data_(data), left_(size) {}
	bool u32(uint32* value)
	{
		if (left_ < 4)
			return false;
		*value = decode_u32(data_);
		skip(4);
		return true;
	}
	bool bytes(size_t size, const char** start)
	{
		if (size > left_)
			return false;
		*start = data_;
		skip(size);
		return true;
	}
	size_t left() const { return left_; }

private:
	void skip(size_t size)
	{
		data_ += size;
		left_ -= size;
	}
	const char* data_;
	size_t left_;
};

// Any name is a name, "" and long ones included, as on the platform.
bool valid_name(const char* name)
{
	return name != NULL;
}

// The longest name a field header holds.
const size_t max_name_length = (size_t(1) << 31) - 1;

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

void print_type_code(uint32 code)
{
	char chars[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
	bool printable =
		std::all_of(chars, chars + 4, [](char c) { return isprint((unsigned char)c); });
	if (printable)
		printf("'%.4s'", chars);
	else
		printf("0x%08" PRIx32, code);
}

void print_text(const char* text, size_t size)
{
	putchar('"');
	size_t shown = std::min(size, print_preview_chars);
	for (size_t i = 0; i < shown; i++) {
		unsigned char c = (unsigned char)text[i];
		if (c == '"' || c == '\\')
			printf("\\%c", c);
		else if (isprint(c))
			putchar(c);
		else
			printf("\\x%02x", c);
	}
	putchar('"');
	if (shown < size)
		printf("... (%zu bytes)", size);
}

void print_hex_preview(const char* item, size_t size)
{
	printf("%zu bytes", size);
	if (size == 0)
		return;
	printf(":");
	size_t shown = std::min(size, print_preview_bytes);
	for (size_t i = 0; i < shown; i++)
		printf(" %02x", (unsigned char)item[i]);
	if (shown < size)
		printf(" ...");
}

void print_indent(int depth)
{
	for (int i = 0; i < depth; i++)
		printf("    ");
}

const char empty_item = 0;

// The most bytes the items of a message hold, and the most items and name bytes: offsets
// into them are 32 bits.
size_t offset_limit()
{
	const size_t limit = std::numeric_limits<uint32>::max();
#ifdef BE_HOST_FAULT_SEAM
	if (host_faults::seam::message_offset_limit() != 0)
		return std::min(limit, host_faults::seam::message_offset_limit());
#endif
	return limit;
}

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

} // namespace

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 command) : what(command) {}

BMessage::BMessage(const BMessage& other)
	: what(other.what), fields_(other.fields_), names_(other.names_),
	  item_offsets_(other.item_offsets_), data_(other.data_), index_(other.index_),
	  dead_names_(other.dead_names_), dead_items_(other.dead_items_), dead_data_(other.dead_data_)
{
}

BMessage& BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		BMessage copy(other);
		take(copy);
	}
	return *this;
}

void BMessage::take(BMessage& other)
{
	what = other.what;
	fields_.swap(other.fields_);
	names_.swap(other.names_);
	item_offsets_.swap(other.item_offsets_);
	data_.swap(other.data_);
	index_.swap(other.index_);
	dead_names_ = other.dead_names_;
	dead_items_ = other.dead_items_;
	dead_data_ = other.dead_data_;
}

BMessage::~BMessage() = default;

BMessage::item_span BMessage::item(const field_header& field, uint32 index) const
{
	uint32 begin = item_offsets_[field.first_item + index];
	uint32 end =
		index + 1 < field.item_count ? item_offsets_[field.first_item + index + 1] : field.data_end;
	return item_span{data_.data() + field.data_origin + begin, size_t(end - begin)};
}

size_t BMessage::field_data_size(const field_header& field) const
{
	return field.item_count == 0 ? 0 : size_t(field.data_end - item_offsets_[field.first_item]);
}

bool BMessage::field_is_last(const field_header& field) const
{
	return field.first_item + field.item_count == item_offsets_.size() &&
		size_t(field.data_origin) + field.data_end == data_.size();
}

// The index is a table of field numbers + 1 (0 for a free slot), a power of two long and at
// most half full, probed linearly from a field's home slot: the top bits of its name's hash.
namespace {

inline uint32 short_hash(const char* name, size_t length)
{
	return uint32(name_hash(name, length) >> 32);
}

inline size_t home_slot(uint32 hash, size_t size)
{
	// size is a power of two of at least 16.
	return size_t(hash) >> (32 - __builtin_ctzll(size));
}

} // namespace

size_t BMessage::home_of(uint32 field) const
{
	const field_header& header = fields_[field];
	return home_slot(
		short_hash(names_.data() + header.name_offset, header.name_length), index_.size());
}

bool BMessage::same_name(uint32 field, const char* name, size_t length) const
{
	const field_header& header = fields_[field];
	return header.name_length == length &&
		memcmp(names_.data() + header.name_offset, name, length) == 0;
}

int32 BMessage::find_field(const char* name, size_t length) const
{
	if (index_.empty())
		return -1;
	size_t mask = index_.size() - 1;
	for (size_t slot = home_slot(short_hash(name, length), index_.size());;
		 slot = (slot + 1) & mask) {
		uint32 entry = index_[slot];
		if (entry == 0)
			return -1;
		if (same_name(entry - 1, name, length))
			return int32(entry - 1);
	}
}

int32 BMessage::find_field(const char* name) const
{
	if (name == NULL)
		return -1;
	return find_field(name, strlen(name));
}

void BMessage::place_in_index(uint32 field, size_t home)
{
	size_t mask = index_.size() - 1;
	size_t slot = home;
	while (index_[slot] != 0)
		slot = (slot + 1) & mask;
	index_[slot] = field + 1;
}

bool BMessage::index_field(int32 index)
{
	if (2 * fields_.size() > index_.size())
		rebuild_index(std::max<size_t>(16, index_.size() * 2));
	const field_header& field = fields_[size_t(index)];
	const char* name = names_.data() + field.name_offset;
	size_t mask = index_.size() - 1;
	size_t slot = home_slot(short_hash(name, field.name_length), index_.size());
	for (; index_[slot] != 0; slot = (slot + 1) & mask) {
		if (same_name(index_[slot] - 1, name, field.name_length))
			return false;
	}
	index_[slot] = uint32(index) + 1;
	return true;
}

// A table of at least capacity slots for the fields that are indexed now; the field being
// added, not indexed yet, is not among them.
void BMessage::rebuild_index(size_t capacity)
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
bool BMessage::build_index(std::vector<uint64>& pairs)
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
void BMessage::unindex_field(int32 index)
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
void BMessage::move_field_to_end(field_header& field, int32 skipped_item)
{
	uint32 count = field.item_count;
	size_t old_size = field_data_size(field);
	// Reserved first, so that copying from the buffers into themselves moves nothing.
	item_offsets_.reserve(item_offsets_.size() + count);
	data_.reserve(data_.size() + old_size);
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

void BMessage::remove_field(int32 index)
{
	field_header removed = fields_[size_t(index)];
	if (fields_.size() == 1) {
		MakeEmpty();
		return;
	}
	unindex_field(index);
	dead_names_ += removed.name_length + 1;
	dead_items_ += removed.item_count;
	dead_data_ += field_data_size(removed);
	fields_.erase(fields_.begin() + index);
	compact_if_sparse();
}

bool BMessage::has_room(size_t data_bytes, size_t items, size_t name_bytes)
{
	const size_t limit = offset_limit();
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

void BMessage::compact_if_sparse()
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
void BMessage::compact()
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

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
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

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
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
int32 BMessage::CountNames(type_code type) const
{
	return int32(std::count_if(fields_.begin(), fields_.end(),
		[type](const field_header& f) { return type == B_ANY_TYPE || f.type == type; }));
}

bool BMessage::IsEmpty() const
{
	return fields_.empty();
}

status_t BMessage::MakeEmpty()
{
	fields_.clear();
	names_.clear();
	item_offsets_.clear();
	data_.clear();
	index_.clear();
	dead_names_ = dead_items_ = dead_data_ = 0;
	return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 /*count*/)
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
	if (length > max_name_length)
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
		fields_.reserve(fields_.size() + 1);
		names_.reserve(names_.size() + (found < 0 ? length + 1 : 0));
		item_offsets_.reserve(item_offsets_.size() + moved_items + 1);
		data_.reserve(data_.size() + moved_data + size);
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

status_t BMessage::AddRect(const char* name, BRect rect)
{
	return AddData(name, B_RECT_TYPE, &rect, sizeof(rect));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	return AddData(name, B_STRING_TYPE, string, ssize_t(strlen(string) + 1), false);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == NULL)
		return B_BAD_VALUE;
	return AddData(name, B_REF_TYPE, ref->path.data(), ssize_t(ref->path.size()), false);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
#ifdef BE_HOST_FAULT_SEAM
	if (host_faults::seam::add_message_status() != B_OK)
		return host_faults::seam::add_message_status();
#endif
	if (message == NULL)
		return B_BAD_VALUE;
	std::vector<char> flat;
	try {
		flat.resize(size_t(message->FlattenedSize()));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	status_t status = message->Flatten(flat.data(), ssize_t(flat.size()));
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size()), false);
}

status_t BMessage::RemoveData(const char* name, int32 index)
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

status_t BMessage::RemoveName(const char* name)
{
	int32 found = find_field(name);
	if (found < 0)
		return B_NAME_NOT_FOUND;
	remove_field(found);
	return B_OK;
}

status_t BMessage::find_item(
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

status_t BMessage::FindData(
	const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(
	const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	if (data == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = find_item(name, type, index, &bytes, &size);
	if (status != B_OK) {
		*data = NULL;
		return status;
	}
	*data = bytes;
	if (numBytes != NULL)
		*numBytes = ssize_t(size);
	return B_OK;
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindRect(name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	if (rect == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = find_item(name, B_RECT_TYPE, index, &bytes, &size);
	if (status == B_OK && size != sizeof(BRect))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*rect = BRect();
		return status;
	}
	memcpy(rect, bytes, sizeof(BRect));
	return B_OK;
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return FindInt32(name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	if (value == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = find_item(name, B_INT32_TYPE, index, &bytes, &size);
	if (status == B_OK && size != sizeof(int32))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*value = 0;
		return status;
	}
	memcpy(value, bytes, sizeof(int32));
	return B_OK;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = find_item(name, B_STRING_TYPE, index, &bytes, &size);
	if (status == B_OK && (size == 0 || bytes[size - 1] != '\0'))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*string = NULL;
		return status;
	}
	*string = bytes;
	return B_OK;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = find_item(name, B_REF_TYPE, index, &bytes, &size);
	if (status != B_OK) {
		*ref = entry_ref();
		return status;
	}
	ref->path.assign(bytes, size);
	return B_OK;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	const char* bytes;
	size_t size;
	status_t status = find_item(name, B_MESSAGE_TYPE, index, &bytes, &size);
	if (status != B_OK) {
		*message = BMessage();
		return status;
	}
	return message->unflatten_from(bytes, size, true);
}

ssize_t BMessage::FlattenedSize() const
{
	size_t size = sizeof(flat_magic) + 3 * 4;
	for (const field_header& f : fields_)
		size += 4 * 4 + f.name_length + 4 * size_t(f.item_count) + field_data_size(f);
	return ssize_t(size);
}

template <typename Sink> bool BMessage::flatten_to(Sink& out) const
{
	bool written = out.put(flat_magic, sizeof(flat_magic)) && out.u32(flat_version) &&
		out.u32(what) && out.u32(uint32(fields_.size()));
	for (const field_header& f : fields_) {
		written = written && out.u32(f.type) && out.u32(f.fixed_size ? flag_fixed_size : 0) &&
			out.u32(f.name_length) && out.put(names_.data() + f.name_offset, f.name_length) &&
			out.u32(f.item_count);
		for (uint32 i = 0; written && i < f.item_count; i++) {
			item_span span = item(f, i);
			written = out.u32(uint32(span.size)) && out.put(span.data, span.size);
		}
	}
	return written;
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == NULL || size < 0)
		return B_BAD_VALUE;
	if (size < FlattenedSize())
		return B_BUFFER_OVERFLOW;
	flat_writer out(buffer);
	flatten_to(out);
	return B_OK;
}

namespace {

// Collects the small parts of a flattened message and writes them in large pieces; large
// items go to the file as they are.
class flat_file_writer
{
public:
	explicit flat_file_writer(int fd) : fd_(fd) {}
	bool u32(uint32 value)
	{
		if (sizeof(pending_) - pending_size_ < 4 && !flush())
			return false;
		unsigned char* out = reinterpret_cast<unsigned char*>(pending_ + pending_size_);
		out[0] = (unsigned char)value;
		out[1] = (unsigned char)(value >> 8);
		out[2] = (unsigned char)(value >> 16);
		out[3] = (unsigned char)(value >> 24);
		pending_size_ += 4;
		return true;
	}
	bool put(const char* data, size_t size)
	{
		if (size >= sizeof(pending_) / 4)
			return flush() && write_whole(data, size);
		if (sizeof(pending_) - pending_size_ < size && !flush())
			return false;
		memcpy(pending_ + pending_size_, data, size);
		pending_size_ += size;
		return true;
	}
	bool flush()
	{
		bool written = write_whole(pending_, pending_size_);
		pending_size_ = 0;
		return written;
	}

private:
	bool write_whole(const char* data, size_t size) { return write_all(fd_, data, size); }

	int fd_;
	char pending_[1 << 18];
	size_t pending_size_ = 0;
};

} // namespace

status_t host_message_io::write_flattened(const BMessage& message, int fd)
{
	auto out = std::make_unique<flat_file_writer>(fd);
	bool written = message.flatten_to(*out) && out->flush();
	return written ? B_OK : status_from_errno(errno);
}

status_t host_message_io::unflatten(BMessage& message, const char* data, size_t size)
{
	return message.unflatten_from(data, size, true);
}

status_t BMessage::Unflatten(const char* flatBuffer)
{
	return unflatten_from(flatBuffer, std::numeric_limits<size_t>::max(), false);
}

status_t BMessage::unflatten_from(const char* data, size_t size, bool whole)
{
	// Bytes that are no message leave this one as it was; damage after the magic empties it.
	if (data == NULL)
		return B_BAD_VALUE;
	flat_reader in(data, size);
	const char* magic;
	uint32 version, command, field_count;
	if (!in.bytes(sizeof(flat_magic), &magic) || memcmp(magic, flat_magic, sizeof(flat_magic)))
		return B_NOT_A_MESSAGE;
	MakeEmpty();
	what = 0;
	if (!in.u32(&version) || version != flat_version || !in.u32(&command) || !in.u32(&field_count))
		return B_BAD_DATA;
	const flat_reader fields_start = in;

	// First every length and count is checked and the totals are taken, so that the buffers
	// are made once, at the sizes the input holds; then the bytes are taken as they are.
	size_t total_names = 0, total_items = 0, total_data = 0;
	for (uint32 i = 0; i < field_count; i++) {
		uint32 type, flags, name_length, item_count;
		const char* name;
		if (!in.u32(&type) || !in.u32(&flags) || (flags & ~flag_fixed_size) != 0 ||
			!in.u32(&name_length) || name_length > max_name_length ||
			!in.bytes(name_length, &name) || memchr(name, '\0', name_length) != NULL ||
			!in.u32(&item_count) || item_count == 0 || item_count > in.left() / 4)
			return B_BAD_DATA;
		size_t expected_size = 0;
		bool typed_size = type_is_fixed_size_of(type, &expected_size);
		uint32 first_size = 0;
		for (uint32 j = 0; j < item_count; j++) {
			uint32 item_size;
			const char* bytes;
			if (!in.u32(&item_size) || !in.bytes(item_size, &bytes))
				return B_BAD_DATA;
			if (typed_size && item_size != expected_size)
				return B_BAD_DATA;
			if (j == 0)
				first_size = item_size;
			else if ((flags & flag_fixed_size) != 0 && item_size != first_size)
				return B_BAD_DATA;
			total_data += item_size;
		}
		total_names += name_length + 1;
		total_items += item_count;
	}
	if (whole && in.left() != 0)
		return B_BAD_DATA;
	if (total_data > offset_limit() || total_items > offset_limit() || total_names > offset_limit())
		return B_NO_MEMORY;

	BMessage parsed;
	// The hash and number of each field, for the index built once all are read.
	std::vector<uint64> pairs;
	try {
		// A little room over what the input holds, for the field or two that a program
		// adds before it writes the message back.
		parsed.fields_.reserve(size_t(field_count) + 8);
		parsed.names_.reserve(total_names + 1024);
		parsed.item_offsets_.reserve(total_items + 64);
		parsed.data_.reserve(total_data + 65536);
		parsed.data_.resize(total_data);
		pairs.reserve(field_count);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// What the first pass checked is read again without checks.
	in = fields_start;
	size_t data_used = 0;
	for (uint32 i = 0; i < field_count; i++) {
		uint32 type = 0, flags = 0, name_length = 0, item_count = 0;
		const char* name = NULL;
		in.u32(&type);
		in.u32(&flags);
		in.u32(&name_length);
		in.bytes(name_length, &name);
		in.u32(&item_count);
		field_header field;
		field.type = type;
		field.name_length = name_length;
		field.fixed_size = flags & flag_fixed_size;
		field.name_offset = uint32(parsed.names_.size());
		field.first_item = uint32(parsed.item_offsets_.size());
		field.item_count = item_count;
		field.data_origin = uint32(data_used);
		field.data_end = 0;
		parsed.names_.insert(parsed.names_.end(), name, name + name_length);
		parsed.names_.push_back('\0');
		uint32 offset = 0;
		for (uint32 j = 0; j < item_count; j++) {
			uint32 item_size = 0;
			const char* bytes = NULL;
			in.u32(&item_size);
			in.bytes(item_size, &bytes);
			parsed.item_offsets_.push_back(offset);
			if (item_size > 0)
				memcpy(parsed.data_.data() + field.data_origin + offset, bytes, item_size);
			offset += item_size;
		}
		field.data_end = offset;
		data_used += offset;
		pairs.push_back(uint64(short_hash(name, name_length)) << 32 | parsed.fields_.size());
		parsed.fields_.push_back(field);
	}
	try {
		if (!parsed.build_index(pairs))
			return B_BAD_DATA;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	parsed.what = command;
	take(parsed);
	return B_OK;
}

void BMessage::PrintToStream() const
{
	print_fields(0);
}

void BMessage::print_fields(int depth) const
{
	printf("BMessage(");
	print_type_code(what);
	printf(") {\n");
	for (const field_header& f : fields_) {
		print_indent(depth + 1);
		printf("%s (",
			printable_name(std::string(names_.data() + f.name_offset, f.name_length)).c_str());
		print_type_code(f.type);
		printf(", %" PRIu32 " item%s):", f.item_count, f.item_count == 1 ? "" : "s");
		bool one_line = f.item_count == 1;
		if (!one_line)
			putchar('\n');
		for (uint32 index = 0; index < f.item_count; index++) {
			item_span span = item(f, index);
			if (one_line) {
				putchar(' ');
			} else {
				print_indent(depth + 2);
				printf("[%" PRIu32 "] ", index);
			}
			if (f.type == B_RECT_TYPE && span.size == sizeof(BRect)) {
				BRect rect;
				memcpy(&rect, span.data, sizeof(rect));
				printf("%s", rect_text(rect).c_str());
			} else if (f.type == B_INT32_TYPE && span.size == sizeof(int32)) {
				int32 value;
				memcpy(&value, span.data, sizeof(value));
				printf("%" B_PRId32 " (0x%08" PRIx32 ")", value, uint32(value));
			} else if (f.type == B_STRING_TYPE || f.type == B_MIME_TYPE ||
				f.type == B_MIME_STRING_TYPE) {
				size_t length = span.size;
				if (length > 0 && span.data[length - 1] == '\0')
					length--;
				print_text(span.data, length);
			} else if (f.type == B_REF_TYPE) {
				printf("entry_ref(");
				print_text(span.data, span.size);
				printf(")");
			} else if (f.type == B_MESSAGE_TYPE && depth + 1 < max_print_depth) {
				BMessage nested;
				if (nested.unflatten_from(span.data, span.size, true) == B_OK) {
					nested.print_fields(one_line ? depth + 1 : depth + 2);
					continue;
				}
				print_hex_preview(span.data, span.size);
			} else {
				print_hex_preview(span.data, span.size);
			}
			putchar('\n');
		}
	}
	print_indent(depth);
	printf("}\n");
}
