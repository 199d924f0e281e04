/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "MessageStorage.h"

#include <Rect.h>
#include <TypeConstants.h>

#include "FaultSeam.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

const char empty_item = 0;
const uint32 mark_stride = message_format::mark_stride;
// The longest name a field holds: its length with the NUL is 16 bits in the flattened form.
const size_t max_name_length = 0xfffe;

// Tells the test build how many bytes a change copied within the buffer.
inline void note_bytes_moved(size_t bytes)
{
#ifdef BE_HOST_FAULT_SEAM
	host_faults::seam::note_message_bytes_moved(bytes);
#else
	(void)bytes;
#endif
}

// Makes room in buffer for more elements, growing it at least twofold when it must grow, so
// that a run of additions costs what its bytes cost.
template <typename Buffer> void reserve_more(Buffer& buffer, size_t more)
{
	if (buffer.size() + more > buffer.capacity())
		buffer.reserve(std::max(buffer.size() + more, 2 * buffer.capacity()));
}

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

const char* message_storage::field_names::name_of(uint32 field, size_t* length) const
{
	const field_record& record = storage_.fields_[field];
	*length = size_t(record.name_length) - 1;
	return storage_.bytes_.data() + record.name;
}

message_storage::message_storage()
{
	message_format::default_header_words(header_words_);
}

// Builds the fields of a message that the format's reader reads from the bytes they stay in.
class message_storage::loader : public message_format::field_reader
{
public:
	loader(message_storage& storage, const char* base) : storage_(storage), base_(base) {}

	bool field(uint32, const message_format::field_header& header, const char* name,
		const char* items, uint32 bucket) override
	{
		size_t typed = 0;
		bool fixed = (header.flags & message_format::field_flag_fixed_size) != 0;
		if (type_is_fixed_size_of(header.type, &typed)) {
			// An item of a type of known size is read only at that size, as it is added.
			// The reader has made sure that a fixed field's items share its bytes evenly.
			if (fixed ? header.data_size != uint64(header.count) * typed
					  : header.data_size != uint64(header.count) * (4 + typed))
				return false;
			for (uint32 place = 0; !fixed && place < header.data_size; place += 4 + typed) {
				if (message_format::load32(items + place) != typed)
					return false;
			}
		}
		field_record record = {uint32(name - base_), uint32(items - base_), header.data_size,
			header.count, header.type, 0, 0, header.name_length, uint8(fixed), uint8(bucket)};
		if (!pending_.places.empty()) {
			storage_.marks_.push_back(item_marks());
			storage_.marks_.back().places.swap(pending_.places);
			record.marks = uint32(storage_.marks_.size());
		}
		storage_.fields_.push_back(record);
		return true;
	}

	void mark(uint32, uint32 place_in_items) override { pending_.places.push_back(place_in_items); }

private:
	message_storage& storage_;
	const char* base_;
	item_marks pending_;
};

status_t message_storage::load(const char* data, size_t size, uint32* what)
{
	if (data == NULL || size < 4 || message_format::load32(data) != message_format::format_code)
		return B_NOT_A_MESSAGE;
	byte_buffer bytes;
	try {
		bytes.resize(size);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	memcpy(bytes.data(), data, size);
	return load_taking(bytes, what);
}

status_t message_storage::load_taking(byte_buffer& bytes, uint32* what)
{
	const char* data = bytes.data();
	size_t size = bytes.size();
	if (size < 4 || message_format::load32(data) != message_format::format_code)
		return B_NOT_A_MESSAGE;
	message_storage parsed;
	message_format::header head;
	try {
		if (size >= message_format::header_size) {
			size_t most = (size - message_format::header_size) / message_format::field_header_size;
			// Room too for the few fields that a program adds to what it read before it
			// writes it back, as Copy does, so that those cost no copy of every record.
			parsed.fields_.reserve(std::min<size_t>(message_format::load32(data + 40), most) + 16);
		}
		loader reader(parsed, data);
		status_t status = message_format::read(data, size, &head, reader);
		if (status != B_OK)
			return status;
		if (size > message_offset_limit())
			return B_NO_MEMORY;
		// The index reads the names from the buffer, which is the storage's from here on.
		parsed.bytes_.swap(bytes);
		bool unique = parsed.index_.build(parsed.fields_.size(), field_names(parsed));
		if (!unique) {
			parsed.bytes_.swap(bytes);
			return B_BAD_VALUE;
		}
	} catch (const std::bad_alloc&) {
		if (parsed.bytes_.data() == data)
			parsed.bytes_.swap(bytes);
		return B_NO_MEMORY;
	}
	memcpy(parsed.header_words_, head.words, sizeof(parsed.header_words_));
	parsed.live_data_ = head.data_size;
	parsed.as_read_ = parsed.fields_.size();
	*what = head.what;
	take(parsed);
	return B_OK;
}

void message_storage::take(message_storage& other)
{
	fields_.swap(other.fields_);
	marks_.swap(other.marks_);
	bytes_.swap(other.bytes_);
	index_.swap(other.index_);
	std::swap(header_words_, other.header_words_);
	std::swap(live_data_, other.live_data_);
	std::swap(dead_, other.dead_);
	std::swap(as_read_, other.as_read_);
}

const char* message_storage::field_header_as_read(size_t index) const
{
	return bytes_.data() + message_format::header_size + index * message_format::field_header_size;
}

int32 message_storage::bucket_head_as_read(uint32 bucket) const
{
	return int32(message_format::load32(bytes_.data() + 48 + 4 * bucket));
}

message_storage::field_view message_storage::field(size_t index) const
{
	const field_record& record = fields_[index];
	return field_view{bytes_.data() + record.name, size_t(record.name_length) - 1, record.type,
		record.fixed_size != 0, record.count, record.bucket, bytes_.data() + record.items,
		record.size};
}

uint32 message_storage::item_place(const field_record& field, uint32 index) const
{
	if (field.fixed_size)
		return field.items + index * (field.size / field.count);
	uint32 place = field.items;
	uint32 steps = index;
	if (field.marks != 0) {
		const item_marks& marks = marks_[field.marks - 1];
		uint32 stored = marks.taken + index;
		uint32 mark = std::min<size_t>(stored / mark_stride, marks.places.size());
		if (mark > 0) {
			place = field.items - marks.shift + marks.places[mark - 1];
			steps = stored - mark * mark_stride;
		}
	}
	const char* bytes = bytes_.data();
	for (; steps > 0; steps--)
		place += 4 + message_format::load32(bytes + place);
	return place;
}

message_storage::item_span message_storage::item(size_t field, uint32 index) const
{
	const field_record& record = fields_[field];
	uint32 place = item_place(record, index);
	if (record.fixed_size)
		return item_span{bytes_.data() + place, record.size / record.count};
	return item_span{bytes_.data() + place + 4, message_format::load32(bytes_.data() + place)};
}

int32 message_storage::find(const char* name, size_t length) const
{
	return index_.find(name, length, field_names(*this));
}

int32 message_storage::find(const char* name) const
{
	if (name == NULL)
		return -1;
	return find(name, strlen(name));
}

// Marks every mark_stride-th item of the field afresh, its first item counted as the first;
// there were at least as many marks before, so nothing is allocated.
void message_storage::rebuild_marks(field_record& field)
{
	if (field.marks == 0)
		return;
	item_marks& marks = marks_[field.marks - 1];
	marks.taken = 0;
	marks.shift = 0;
	marks.places.clear();
	uint32 place = 0;
	const char* items = bytes_.data() + field.items;
	for (uint32 i = 1; i < field.count; i++) {
		place += 4 + message_format::load32(items + place);
		if (i % mark_stride == 0)
			marks.places.push_back(place);
	}
}

void message_storage::release_marks(field_record& field)
{
	if (field.marks != 0)
		marks_[field.marks - 1] = item_marks();
	field.marks = 0;
}

bool message_storage::fits(size_t more) const
{
	const size_t limit = message_offset_limit();
	return bytes_.size() <= limit && more <= limit - bytes_.size();
}

size_t message_storage::growth_of(const field_record& field, uint32 more, bool exact) const
{
	if (field.room >= more)
		return 0;
	if (size_t(field.items) + field.size + field.room == bytes_.size())
		return more - field.room;
	return size_t(field.size) + (exact ? more : size_t(field.size) + more);
}

void message_storage::grow_field(field_record& field, uint32 more, bool exact)
{
	if (field.room >= more)
		return;
	if (size_t(field.items) + field.size + field.room == bytes_.size()) {
		bytes_.resize(bytes_.size() + more - field.room);
		field.room = more;
		return;
	}
	// The field moves to the end with as much room again as it will hold, so that a field
	// grown among others moves once each time it doubles.
	uint32 room = exact ? more : field.size + more;
	uint32 place = uint32(bytes_.size());
	bytes_.resize(bytes_.size() + field.size + room);
	memcpy(bytes_.data() + place, bytes_.data() + field.items, field.size);
	note_bytes_moved(field.size);
	dead_ += size_t(field.size) + field.room;
	field.items = place;
	field.room = room;
	if (field.marks != 0 && marks_[field.marks - 1].taken > 0)
		rebuild_marks(field);
}

void message_storage::compact_if_sparse()
{
	const size_t small = 4096;
	if (dead_ > small && dead_ > live_data_) {
		// A compaction that finds no memory for its new buffer changes nothing and is left
		// for a later change.
		try {
			compact();
		} catch (const std::bad_alloc&) {
		}
	}
}

// Copies every field's name and items into a buffer of their own, in field order. The
// records are changed in place once nothing can fail, so that a caller's reference to one
// stays good.
void message_storage::compact()
{
	byte_buffer compacted;
	compacted.reserve(live_data_);
	for (field_record& field : fields_) {
		uint32 place = uint32(compacted.size());
		compacted.insert(compacted.end(), bytes_.data() + field.name,
			bytes_.data() + field.name + field.name_length);
		compacted.insert(
			compacted.end(), bytes_.data() + field.items, bytes_.data() + field.items + field.size);
		field.name = place;
		field.items = place + field.name_length;
		field.room = 0;
	}
	bytes_.swap(compacted);
	as_read_ = 0;
	note_bytes_moved(live_data_);
	for (field_record& field : fields_) {
		if (field.marks != 0 && marks_[field.marks - 1].taken > 0)
			rebuild_marks(field);
	}
	dead_ = 0;
}

status_t message_storage::get_info(const char* name, type_code* typeFound, int32* countFound) const
{
	int32 found = find(name);
	if (found < 0) {
		if (countFound != NULL)
			*countFound = 0;
		return name == NULL ? B_BAD_VALUE : B_NAME_NOT_FOUND;
	}
	if (typeFound != NULL)
		*typeFound = fields_[size_t(found)].type;
	if (countFound != NULL)
		*countFound = int32(fields_[size_t(found)].count);
	return B_OK;
}

status_t message_storage::get_info(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0 || size_t(index) >= fields_.size())
		return B_BAD_INDEX;
	size_t number = size_t(index);
	if (typeRequested != B_ANY_TYPE) {
		int32 seen = 0;
		for (number = 0; number < fields_.size(); number++) {
			if (fields_[number].type == typeRequested && seen++ == index)
				break;
		}
		if (number == fields_.size())
			return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
	}
	const field_record& field = fields_[number];
	// The name lies in the buffer with its NUL.
	if (nameFound != NULL)
		*nameFound = const_cast<char*>(bytes_.data() + field.name);
	if (typeFound != NULL)
		*typeFound = field.type;
	if (countFound != NULL)
		*countFound = int32(field.count);
	return B_OK;
}

int32 message_storage::count_names(type_code type) const
{
	return int32(std::count_if(fields_.begin(), fields_.end(),
		[type](const field_record& f) { return type == B_ANY_TYPE || f.type == type; }));
}

void message_storage::make_empty()
{
	fields_.clear();
	marks_.clear();
	// The buffer of a large store goes with it.
	byte_buffer().swap(bytes_);
	index_.clear();
	live_data_ = dead_ = 0;
	as_read_ = 0;
}

status_t message_storage::add_data(
	const char* name, type_code type, const void* data, size_t size, bool fixed_size)
{
	if (name == NULL || (data == NULL && size > 0) || size > std::numeric_limits<uint32>::max())
		return B_BAD_VALUE;
	size_t typed_size = 0;
	if (type_is_fixed_size_of(type, &typed_size) && size != typed_size)
		return B_BAD_VALUE;
	int32 found = find(name);
	size_t length = 0;
	if (found >= 0) {
		const field_record& existing = fields_[size_t(found)];
		if (existing.type != type && type != B_ANY_TYPE)
			return B_BAD_TYPE;
		if (existing.fixed_size && existing.size / existing.count != size)
			return B_BAD_VALUE;
	} else {
		length = strlen(name);
		if (length > max_name_length)
			return B_BAD_VALUE;
		if (fields_.size() >= size_t(std::numeric_limits<int32>::max()))
			return B_NO_MEMORY;
	}
	bool sized = found >= 0 ? !fields_[size_t(found)].fixed_size : !fixed_size;
	size_t item_bytes = size + (sized ? 4 : 0);
	size_t name_bytes = found < 0 ? length + 1 : 0;
	const size_t limit = message_offset_limit();
	if (item_bytes + name_bytes > limit || live_data_ > limit - item_bytes - name_bytes)
		return B_NO_MEMORY;
	// All the room is taken before anything changes, so that a message that cannot grow is
	// left as it was; what follows allocates nothing.
	try {
		bytes_kept_apart name_copy(bytes_, name, name_bytes);
		bytes_kept_apart item_copy(bytes_, static_cast<const char*>(data), size);
		bool exact = false;
		auto growth = [&]() -> size_t {
			return found < 0 ? name_bytes + item_bytes
							 : growth_of(fields_[size_t(found)], uint32(item_bytes), exact);
		};
		// Past the buffer's 32-bit places, what moves and removals left behind goes first,
		// then a field that moves takes no more room than it needs.
		if (!fits(growth())) {
			compact();
			exact = !fits(growth());
			if (!fits(growth()))
				return B_NO_MEMORY;
		}
		const char* was = bytes_.data();
		reserve_more(bytes_, growth());
		if (bytes_.data() != was)
			note_bytes_moved(bytes_.size());
		if (found < 0) {
			reserve_more(fields_, 1);
			index_.reserve(fields_.size() + 1, field_names(*this));
		}
		if (sized && found >= 0) {
			// Room for a mark of the new item, should it be one: a move that marks the
			// field afresh needs no more marks than it had.
			const field_record& field = fields_[size_t(found)];
			if (field.marks == 0)
				reserve_more(marks_, 1);
			else
				reserve_more(marks_[field.marks - 1].places, 1);
		}

		if (found < 0) {
			uint32 place = uint32(bytes_.size());
			bytes_.resize(bytes_.size() + name_bytes);
			memcpy(bytes_.data() + place, name_copy.get(), length);
			bytes_[place + length] = '\0';
			fields_.push_back(field_record{place, uint32(place + name_bytes), 0, 0, type, 0, 0,
				uint16(name_bytes), uint8(fixed_size),
				uint8(message_format::bucket_of(name_copy.get(), length))});
			found = int32(fields_.size() - 1);
			index_.add(uint32(found), field_names(*this));
			live_data_ += name_bytes;
		}
		field_record& field = fields_[size_t(found)];
		as_read_ = std::min(as_read_, size_t(found));
		grow_field(field, uint32(item_bytes), exact);
		char* at = bytes_.data() + field.items + field.size;
		if (sized) {
			message_format::store32(uint32(size), at);
			at += 4;
		}
		if (size > 0)
			memcpy(at, item_copy.get(), size);
		uint32 stored = field.count + (field.marks != 0 ? marks_[field.marks - 1].taken : 0);
		if (sized && stored > 0 && stored % mark_stride == 0) {
			if (field.marks == 0) {
				marks_.push_back(item_marks());
				field.marks = uint32(marks_.size());
			}
			item_marks& marks = marks_[field.marks - 1];
			marks.places.push_back(field.size + marks.shift);
		}
		field.room -= uint32(item_bytes);
		field.size += uint32(item_bytes);
		field.count++;
		live_data_ += item_bytes;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	compact_if_sparse();
	return B_OK;
}

void message_storage::remove_field(int32 index)
{
	field_record& field = fields_[size_t(index)];
	as_read_ = std::min(as_read_, size_t(index));
	release_marks(field);
	live_data_ -= size_t(field.name_length) + field.size;
	index_.remove(uint32(index), field_names(*this));
	if (size_t(field.items) + field.size + field.room == bytes_.size() &&
		field.name + field.name_length == field.items)
		bytes_.resize(field.name);
	else
		dead_ += size_t(field.name_length) + field.size + field.room;
	fields_.erase(fields_.begin() + index);
	if (fields_.empty())
		make_empty();
	else
		compact_if_sparse();
}

status_t message_storage::remove_data(const char* name, int32 index)
{
	if (index < 0)
		return B_BAD_INDEX;
	if (name == NULL)
		return B_BAD_VALUE;
	int32 found = find(name);
	if (found < 0)
		return B_NAME_NOT_FOUND;
	field_record& field = fields_[size_t(found)];
	if (uint32(index) >= field.count)
		return B_BAD_INDEX;
	as_read_ = std::min(as_read_, size_t(found));
	if (field.count == 1) {
		remove_field(found);
		return B_OK;
	}
	uint32 place = item_place(field, uint32(index));
	uint32 removed = field.fixed_size ? field.size / field.count
									  : 4 + message_format::load32(bytes_.data() + place);
	bool middle = index > 0 && uint32(index) < field.count - 1;
	if (index == 0) {
		// The front goes without moving anything: a program that takes its refs one by one
		// from the front pays O(1) for each.
		field.items += removed;
		dead_ += removed;
		if (field.marks != 0) {
			marks_[field.marks - 1].taken++;
			marks_[field.marks - 1].shift += removed;
		}
	} else {
		// The items after it move down over it, and what they leave is the field's room.
		char* end = bytes_.data() + field.items + field.size;
		char* at = bytes_.data() + place;
		memmove(at, at + removed, size_t(end - at) - removed);
		note_bytes_moved(size_t(end - at) - removed);
		field.room += removed;
		if (!middle && field.marks != 0) {
			item_marks& marks = marks_[field.marks - 1];
			if ((marks.taken + uint32(index)) % mark_stride == 0 && !marks.places.empty())
				marks.places.pop_back();
		}
	}
	field.size -= removed;
	field.count--;
	live_data_ -= removed;
	if (middle)
		rebuild_marks(field);
	compact_if_sparse();
	return B_OK;
}

status_t message_storage::remove_name(const char* name)
{
	int32 found = find(name);
	if (found < 0)
		return name == NULL ? B_BAD_VALUE : B_NAME_NOT_FOUND;
	remove_field(found);
	return B_OK;
}

status_t message_storage::find_item(
	const char* name, type_code type, int32 index, const char** data, size_t* size) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	int32 found = find(name);
	if (found < 0)
		return B_NAME_NOT_FOUND;
	const field_record& field = fields_[size_t(found)];
	if (type != B_ANY_TYPE && field.type != type)
		return B_BAD_TYPE;
	if (index < 0 || uint32(index) >= field.count)
		return B_BAD_INDEX;
	item_span span = item(size_t(found), uint32(index));
	*data = span.size == 0 ? &empty_item : span.data;
	*size = span.size;
	return B_OK;
}
