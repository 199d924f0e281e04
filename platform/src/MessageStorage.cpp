/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "MessageStorage.h"

#include <Rect.h>
#include <TypeConstants.h>

#include "ByteIo.h"
#include "FaultSeam.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <sys/mman.h>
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

namespace {

const size_t mapped_block = size_t(4) << 20;
const size_t huge_page = size_t(2) << 20;

// Whether a block of bytes is mapped on its own. Under AddressSanitizer every block comes
// from the allocator that it watches.
bool is_mapped_block(size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
	(void)bytes;
	return false;
#else
	return bytes >= mapped_block;
#endif
}

size_t mapped_size(size_t bytes)
{
	return (bytes + huge_page - 1) / huge_page * huge_page;
}

} // namespace

void* allocate_buffer(size_t bytes)
{
	if (!is_mapped_block(bytes))
		return ::operator new(bytes);
	if (bytes > size_t(-1) - huge_page)
		throw std::bad_alloc();
	void* block =
		mmap(NULL, mapped_size(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (block == MAP_FAILED)
		throw std::bad_alloc();
	// A hint: where huge pages are not to be had, the block has small ones.
	madvise(block, mapped_size(bytes), MADV_HUGEPAGE);
	return block;
}

void release_buffer(void* block, size_t bytes)
{
	if (block == NULL)
		return;
	if (is_mapped_block(bytes))
		munmap(block, mapped_size(bytes));
	else
		::operator delete(block);
}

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
	item_marks_.swap(other.item_marks_);
	data_.swap(other.data_);
	index_.swap(other.index_);
	std::swap(dead_data_, other.dead_data_);
	std::swap(dead_marks_, other.dead_marks_);
	lent_.copies.swap(other.lent_.copies);
}

size_t message_storage::form_size(const field_header& field) const
{
	return head_size + name_length(field) + field_end(field) - item_place(field, field.taken);
}

namespace {

// The marks a field of stored items keeps: one for each of items 16, 32, ...
inline size_t marks_of(uint32 stored)
{
	return stored == 0 ? 0 : (stored - 1) / message_storage::mark_stride;
}

} // namespace

bool message_storage::field_is_last(const field_header& field) const
{
	return field.first_mark + marks_of(stored_count(field)) == item_marks_.size() &&
		field_end(field) == data_.size();
}

// The index is a table of field numbers + 1 (0 for a free slot), a power of two long and at
// most half full, probed linearly from a field's home slot: the top bits of its name's hash.
size_t message_storage::home_of(uint32 field) const
{
	const field_header& header = fields_[field];
	return home_slot(message_name_hash(name_of(header), name_length(header)), index_.size());
}

bool message_storage::same_name(uint32 field, const char* name, size_t length) const
{
	const field_header& header = fields_[field];
	return name_length(header) == length && memcmp(name_of(header), name, length) == 0;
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
	const char* name = name_of(field);
	uint32 length = name_length(field);
	size_t mask = index_.size() - 1;
	size_t slot = home_slot(message_name_hash(name, length), index_.size());
	for (; index_[slot] != 0; slot = (slot + 1) & mask) {
		if (same_name(index_[slot] - 1, name, length))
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
	// The new table is made before the old one is given up, so that a rebuild that finds no
	// memory leaves the index as it was.
	place_buffer old(size, 0);
	old.swap(index_);
	for (uint32 entry : old) {
		if (entry != 0)
			place_in_index(entry - 1, home_of(entry - 1));
	}
}

// Builds the index of every field at once, as a load does: the fields sorted by their homes
// (a radix sort of hash and number pairs) are placed one after another with no probing,
// and names that hash alike, side by side then, are checked for a second field of one name.
bool message_storage::build_index(pair_buffer& pairs)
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
			if (same_name(uint32(sorted[j]), name_of(field), name_length(field)))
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

message_storage::field_header message_storage::append_form(
	type_code type, bool fixed_size, const char* name, uint32 length)
{
	field_header field = {uint32(data_.size()), uint32(item_marks_.size()), 0};
	data_.resize(data_.size() + head_size + length);
	char* form = data_.data() + field.form;
	encode_u32(type, form);
	encode_u32(fixed_size ? flat_flag_fixed_size : 0, form + 4);
	encode_u32(length, form + 8);
	if (length > 0)
		memcpy(form + 12, name, length);
	encode_u32(0, form + 12 + length);
	return field;
}

void message_storage::append_item(field_header& field, const char* data, uint32 size)
{
	uint32 stored = stored_count(field);
	uint32 place = uint32(data_.size());
	if (stored > 0 && stored % mark_stride == 0) {
		// A field's first mark goes where the marks end, as its later ones do.
		if (stored == mark_stride)
			field.first_mark = uint32(item_marks_.size());
		item_marks_.push_back(place);
	}
	// The room was made first, so that data may lie in data_ itself.
	data_.resize(size_t(place) + 4 + size);
	encode_u32(size, data_.data() + place);
	if (size > 0)
		memcpy(data_.data() + place + 4, data, size);
	encode_u32(stored + 1, data_.data() + field.form + 12 + name_length(field));
}

namespace {

// Adds to to the form of from's field, less its item at skipped_item (none for -1), and gives
// the field's header there; from and to may be one storage with its room made.
message_storage::field_header copy_form(const message_storage& from,
	const message_storage::field_header& field, int32 skipped_item, message_storage& to)
{
	uint32 count = from.item_count(field);
	// Read before the form is added, which may be to from's own buffer.
	type_code type = from.type_of(field);
	bool fixed_size = from.is_fixed_size(field);
	uint32 length = from.name_length(field);
	uint32 name = uint32(from.name_of(field) - from.data_.data());
	uint32 place = from.item_place(field, field.taken);
	message_storage::field_header copy =
		to.append_form(type, fixed_size, from.data_.data() + name, length);
	for (uint32 i = 0; i < count; i++) {
		uint32 size = decode_u32(from.data_.data() + place);
		if (int32(i) != skipped_item)
			to.append_item(copy, from.data_.data() + place + 4, size);
		place += 4 + size;
	}
	return copy;
}

} // namespace

void message_storage::move_field_to_end(field_header& field, int32 skipped_item)
{
	field_header moved = copy_form(*this, field, skipped_item, *this);
	release_field(field);
	field = moved;
}

void message_storage::release_field(const field_header& field)
{
	uint32 end = field_end(field);
	uint32 items_begin = field.form + head_size + name_length(field);
	uint32 live_begin = item_place(field, field.taken);
	size_t marks = marks_of(stored_count(field));
	if (end == data_.size()) {
		// The last form goes from the buffer, with the items taken from its front that
		// were counted as left behind.
		dead_data_ -= live_begin - items_begin;
		data_.resize(field.form);
	} else {
		dead_data_ += head_size + name_length(field) + (end - live_begin);
	}
	if (marks > 0 && field.first_mark + marks == item_marks_.size())
		item_marks_.resize(field.first_mark);
	else
		dead_marks_ += marks;
}

void message_storage::remove_field(int32 index)
{
	if (fields_.size() == 1) {
		make_empty();
		return;
	}
	unindex_field(index);
	release_field(fields_[size_t(index)]);
	fields_.erase(fields_.begin() + index);
	if (size_t(index) < lent_.copies.size())
		lent_.copies.erase(lent_.copies.begin() + index);
	compact_if_sparse();
}

bool message_storage::has_room(size_t data_bytes, size_t marks)
{
	const size_t limit = message_offset_limit();
	auto fits = [&](size_t used, size_t more) { return used <= limit && more <= limit - used; };
	if (fits(data_.size(), data_bytes) && fits(item_marks_.size(), marks))
		return true;
	if (!fits(data_.size() - dead_data_, data_bytes) ||
		!fits(item_marks_.size() - dead_marks_, marks))
		return false;
	compact();
	return true;
}

void message_storage::compact_if_sparse()
{
	const size_t small = 4096;
	if ((dead_data_ > small && dead_data_ * 2 > data_.size()) ||
		(dead_marks_ > small && dead_marks_ * 2 > item_marks_.size())) {
		// A compaction that finds no memory for its new buffers changes nothing and is left
		// for a later change.
		try {
			compact();
		} catch (const std::bad_alloc&) {
		}
	}
}

// Copies every live form into buffers of their own, in field order. The headers are changed
// in place, once nothing can fail, so that a caller's reference to one stays good.
void message_storage::compact()
{
	message_storage compacted;
	compacted.data_.reserve(data_.size() - dead_data_);
	compacted.item_marks_.reserve(item_marks_.size() - dead_marks_);
	auto fields = fields_;
	for (field_header& field : fields)
		field = copy_form(*this, field, -1, compacted);
	std::copy(fields.begin(), fields.end(), fields_.begin());
	data_.swap(compacted.data_);
	item_marks_.swap(compacted.item_marks_);
	dead_data_ = dead_marks_ = 0;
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
		*typeFound = type_of(fields_[size_t(found)]);
	if (countFound != NULL)
		*countFound = int32(item_count(fields_[size_t(found)]));
	return B_OK;
}

status_t message_storage::get_info(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0 || size_t(index) >= fields_.size())
		return B_BAD_INDEX;
	int32 seen = 0;
	for (size_t number = 0; number < fields_.size(); number++) {
		const field_header& candidate = fields_[number];
		type_code type = type_of(candidate);
		if (typeRequested != B_ANY_TYPE && type != typeRequested)
			continue;
		if (seen++ < index)
			continue;
		if (nameFound != NULL) {
			// The form holds the name without a NUL; the copy lent out has one, and lasts
			// until its field goes.
			try {
				if (lent_.copies.size() < fields_.size())
					lent_.copies.resize(fields_.size());
				std::unique_ptr<char[]>& copy = lent_.copies[number];
				if (!copy) {
					uint32 length = name_length(candidate);
					copy.reset(new char[size_t(length) + 1]);
					memcpy(copy.get(), name_of(candidate), length);
					copy[length] = '\0';
				}
				*nameFound = copy.get();
			} catch (const std::bad_alloc&) {
				return B_NO_MEMORY;
			}
		}
		if (typeFound != NULL)
			*typeFound = type;
		if (countFound != NULL)
			*countFound = int32(item_count(candidate));
		return B_OK;
	}
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

int32 message_storage::count_names(type_code type) const
{
	return int32(std::count_if(fields_.begin(), fields_.end(),
		[this, type](const field_header& f) { return type == B_ANY_TYPE || type_of(f) == type; }));
}

void message_storage::make_empty()
{
	fields_.clear();
	item_marks_.clear();
	// The buffer of a large store goes with it.
	byte_buffer().swap(data_);
	index_.clear();
	dead_data_ = dead_marks_ = 0;
	lent_.copies.clear();
}

namespace {

// Bytes that a change is given from the buffer it changes, copied out first, since the change
// may move that buffer.
class bytes_kept_apart
{
public:
	bytes_kept_apart(const message_storage::byte_buffer& buffer, const char* bytes, size_t size)
		: bytes_(bytes)
	{
		uintptr_t begin = uintptr_t(buffer.data()), at = uintptr_t(bytes);
		if (bytes != NULL && at >= begin && at < begin + buffer.capacity()) {
			copy_.reset(new char[size == 0 ? 1 : size]);
			memcpy(copy_.get(), bytes, size);
			bytes_ = copy_.get();
		}
	}
	const char* get() const { return bytes_; }

private:
	std::unique_ptr<char[]> copy_;
	const char* bytes_;
};

} // namespace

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
		if (type_of(existing) != type && type != B_ANY_TYPE)
			return B_BAD_TYPE;
		if (is_fixed_size(existing) && item(existing, 0).size != size)
			return B_BAD_VALUE;
	}
	// A field that is not last is moved to the end, its items copied there, before the item
	// is added after them.
	size_t length = found < 0 ? strlen(name) : 0;
	if (length > max_message_name_length)
		return B_NO_MEMORY;
	bool moves = found >= 0 && !field_is_last(fields_[size_t(found)]);
	size_t moved_data = moves ? form_size(fields_[size_t(found)]) : 0;
	size_t moved_marks = moves ? marks_of(item_count(fields_[size_t(found)])) : 0;
	size_t new_form = found < 0 ? head_size + length : 0;
	if (size > std::numeric_limits<uint32>::max() - 4 - moved_data - new_form)
		return B_NO_MEMORY;
	// The room is taken before anything changes, so that a message that cannot grow is left
	// as it was; what follows allocates nothing.
	try {
		bytes_kept_apart name_bytes(data_, name, length);
		bytes_kept_apart item_bytes(data_, static_cast<const char*>(data), size);
		if (!has_room(moved_data + new_form + 4 + size, moved_marks + 1))
			return B_NO_MEMORY;
		reserve_more(fields_, 1);
		reserve_more(item_marks_, moved_marks + 1);
		reserve_more(data_, moved_data + new_form + 4 + size);
		if (found < 0 && 2 * (fields_.size() + 1) > index_.size())
			rebuild_index(std::max<size_t>(16, index_.size() * 2));

		if (found < 0) {
			fields_.push_back(append_form(type, isFixedSize, name_bytes.get(), uint32(length)));
			found = int32(fields_.size() - 1);
			index_field(found);
		}
		field_header& target = fields_[size_t(found)];
		if (!field_is_last(target))
			move_field_to_end(target, -1);
		append_item(target, item_bytes.get(), uint32(size));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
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
	uint32 count = item_count(target);
	if (uint32(index) >= count)
		return B_BAD_INDEX;
	if (count == 1) {
		remove_field(found);
		return B_OK;
	}
	if (index == 0) {
		// The front goes without moving anything: a program that takes its refs one by one
		// from the front pays O(1) for each.
		dead_data_ += 4 + item(target, 0).size;
		target.taken++;
	} else if (uint32(index) == count - 1) {
		uint32 stored = stored_count(target);
		uint32 place = item_place(target, stored - 1);
		uint32 size = decode_u32(data_.data() + place);
		size_t marks = marks_of(stored);
		encode_u32(stored - 1, data_.data() + target.form + 12 + name_length(target));
		if (size_t(place) + 4 + size == data_.size())
			data_.resize(place);
		else
			dead_data_ += 4 + size;
		if (marks_of(stored - 1) < marks) {
			if (target.first_mark + marks == item_marks_.size())
				item_marks_.pop_back();
			else
				dead_marks_++;
		}
	} else {
		// The move takes its room first; when it cannot, nothing has changed.
		try {
			if (!has_room(form_size(target), marks_of(count - 1)))
				return B_NO_MEMORY;
			reserve_more(item_marks_, marks_of(count - 1));
			reserve_more(data_, form_size(target));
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
	if (type != B_ANY_TYPE && type_of(field) != type)
		return B_BAD_TYPE;
	if (index < 0 || uint32(index) >= item_count(field))
		return B_BAD_INDEX;
	item_span span = item(field, uint32(index));
	*data = span.size == 0 ? &empty_item : span.data;
	*size = span.size;
	return B_OK;
}
