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

const char* message_storage::field_names::name_of(uint32 field, size_t* length) const
{
	if (field < storage_.as_read_)
		return storage_.name_as_read(field, length);
	const field_record& record = storage_.fields_[field];
	*length = size_t(record.name_length) - 1;
	return storage_.bytes_.data() + record.name;
}

message_storage::message_storage()
{
	message_format::default_header_words(header_words_);
}

message_storage::message_storage(const message_storage& other)
	: marks_(other.marks_), bytes_(other.bytes_), index_(other.index_), indexed_(other.indexed_),
	  unindexed_steps_(other.unindexed_steps_), live_data_(other.live_data_), dead_(other.dead_),
	  as_read_(other.as_read_), read_count_(other.read_count_), marks_as_read_(other.marks_as_read_)
{
	memcpy(header_words_, other.header_words_, sizeof(header_words_));
	fields_.resize(other.fields_.size());
	std::copy(other.fields_.begin() + long(as_read_), other.fields_.end(),
		fields_.begin() + long(as_read_));
}

// Checks each field that the format's reader reads, notes its name's tag for the check of
// names that come twice, and keeps its marks; the field's header, name and items stay where
// they lie, in the storage's buffer.
class message_storage::loader
{
public:
	loader(message_storage& storage, message_name_check& names)
		: storage_(storage), names_(names), key_(message_name_index::key())
	{
	}

	bool field(uint32 index, const message_format::field_header& header, const char* name,
		const char* items)
	{
		size_t typed = 0;
		if (type_is_fixed_size_of(header.type, &typed) && !items_are_of_size(header, items, typed))
			return false;
		uint32 tag = message_name_index::tag_of(key_, name, size_t(header.name_length) - 1);
		names_.prefetch(tag);
		if (queued_ - noted_ == tags_ahead)
			names_.note(queue_[noted_++ % tags_ahead]);
		queue_[queued_++ % tags_ahead] = tag;
		if (!pending_.places.empty())
			keep_marks(index);
		return true;
	}

	void mark(uint32, uint32 place_in_items) { pending_.places.push_back(place_in_items); }

	// Notes the tags still queued.
	void finish()
	{
		while (noted_ < queued_)
			names_.note(queue_[noted_++ % tags_ahead]);
	}

private:
	// A tag waits in the queue while the slot where it is noted is fetched, so that a large
	// message costs no wait on memory for each name.
	static const size_t tags_ahead = 8;

	// An item of a type of known size is read only at that size, as it is added. The reader
	// has made sure that a fixed field's items share its bytes evenly.
	static bool items_are_of_size(
		const message_format::field_header& header, const char* items, size_t typed)
	{
		if ((header.flags & message_format::field_flag_fixed_size) != 0)
			return header.data_size == uint64(header.count) * typed;
		if (header.data_size != uint64(header.count) * (4 + typed))
			return false;
		for (uint32 place = 0; place < header.data_size; place += 4 + typed) {
			if (message_format::load32(items + place) != typed)
				return false;
		}
		return true;
	}

	void keep_marks(uint32 index)
	{
		storage_.marks_.push_back(item_marks());
		storage_.marks_.back().places.swap(pending_.places);
		storage_.marks_as_read_.push_back(marks_as_read{index, uint32(storage_.marks_.size())});
	}

	message_storage& storage_;
	message_name_check& names_;
	const message_name_index::hash_key& key_;
	item_marks pending_;
	uint32 queue_[tags_ahead];
	size_t queued_ = 0;
	size_t noted_ = 0;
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
	if (size > message_offset_limit())
		return B_NO_MEMORY;
	message_storage parsed;
	message_name_check names;
	message_format::header head;
	// The buffer is the storage's while it reads, so that the check of names given twice
	// finds the fields' names, as read, where they lie.
	parsed.bytes_.swap(bytes);
	try {
		size_t declared = 0;
		if (size >= message_format::header_size && message_format::declared_size(data, &declared) &&
			declared == size) {
			size_t count = message_format::load32(data + 40);
			// Room too for the few fields that a program adds to what it read before it
			// writes it back, as Copy does, so that those cost no copy of every record.
			parsed.fields_.reserve(count + 16);
			parsed.fields_.resize(count);
			names.reserve(count);
			parsed.as_read_ = parsed.read_count_ = count;
			parsed.indexed_ = false;
		}
		loader reader(parsed, names);
		status_t status = message_format::read(data, size, &head, reader);
		if (status == B_OK) {
			reader.finish();
			if (!names.suspects().empty() && parsed.has_name_twice(names.suspects()))
				status = B_BAD_VALUE;
		}
		if (status != B_OK) {
			parsed.bytes_.swap(bytes);
			return status;
		}
	} catch (const std::bad_alloc&) {
		parsed.bytes_.swap(bytes);
		return B_NO_MEMORY;
	}
	memcpy(parsed.header_words_, head.words, sizeof(parsed.header_words_));
	parsed.live_data_ = head.data_size;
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
	std::swap(read_count_, other.read_count_);
	std::swap(indexed_, other.indexed_);
	std::swap(unindexed_steps_, other.unindexed_steps_);
	marks_as_read_.swap(other.marks_as_read_);
}

int32 message_storage::bucket_head_as_read(uint32 bucket) const
{
	return int32(message_format::load32(bytes_.data() + 48 + 4 * bucket));
}

message_storage::field_record message_storage::record_as_read(size_t index) const
{
	message_format::field_header header;
	message_format::decode_field(field_header_as_read(index), &header);
	uint32 name = uint32(message_format::header_size +
		read_count_ * message_format::field_header_size + header.offset);
	uint32 marks = 0;
	auto with_marks = std::lower_bound(marks_as_read_.begin(), marks_as_read_.end(), index,
		[](const marks_as_read& entry, size_t field) { return entry.field < field; });
	if (with_marks != marks_as_read_.end() && with_marks->field == index)
		marks = with_marks->marks;
	return field_record{name, name + header.name_length, header.data_size, header.count,
		header.type, 0, marks, header.name_length,
		uint8((header.flags & message_format::field_flag_fixed_size) != 0),
		uint8(message_format::bucket_of(bytes_.data() + name, size_t(header.name_length) - 1))};
}

void message_storage::own_records_from(size_t index)
{
	for (size_t i = index; i < as_read_; i++)
		fields_[i] = record_as_read(i);
	as_read_ = std::min(as_read_, index);
}

message_storage::field_record& message_storage::own_record(size_t index)
{
	own_records_from(index);
	return fields_[index];
}

message_storage::field_view message_storage::field(size_t index) const
{
	field_record record = this->record(index);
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

message_storage::item_span message_storage::item_of(const field_record& field, uint32 index) const
{
	uint32 place = item_place(field, index);
	if (field.fixed_size)
		return item_span{bytes_.data() + place, field.size / field.count};
	return item_span{bytes_.data() + place + 4, message_format::load32(bytes_.data() + place)};
}

message_storage::item_span message_storage::item(size_t field, uint32 index) const
{
	return item_of(record(field), index);
}

int32 message_storage::find(const char* name, size_t length) const
{
	if (indexed_)
		return index_.find(name, length, field_names(*this));
	size_t steps = 0;
	int32 found = find_unindexed(name, length, &steps);
	unindexed_steps_ += steps;
	if (unindexed_steps_ > 4 * fields_.size() + 1024)
		index_all();
	return found;
}

int32 message_storage::find_unindexed(const char* name, size_t length, size_t* steps) const
{
	if (as_read_ > 0) {
		int32 at = bucket_head_as_read(message_format::bucket_of(name, length));
		while (at >= 0 && size_t(at) < as_read_) {
			const char* header = field_header_as_read(size_t(at));
			// The chain runs forward through the table, a few fields at a step.
			__builtin_prefetch(header + 16 * message_format::field_header_size);
			++*steps;
			size_t found_length;
			const char* found = name_as_read(size_t(at), &found_length);
			if (found_length == length && memcmp(found, name, length) == 0)
				return at;
			at = int32(message_format::load32(header + 20));
		}
	}
	for (size_t i = as_read_; i < fields_.size(); i++) {
		++*steps;
		const field_record& field = fields_[i];
		if (size_t(field.name_length) - 1 == length &&
			memcmp(bytes_.data() + field.name, name, length) == 0)
			return int32(i);
	}
	return -1;
}

void message_storage::index_all() const
{
	try {
		message_name_index index;
		index.reserve(fields_.size() + 16);
		field_names names(*this);
		for (size_t i = 0; i < fields_.size(); i++) {
			size_t length;
			const char* name = names.name_of(uint32(i), &length);
			index.add(uint32(i), message_name_index::tag_of(name, length));
		}
		index_.swap(index);
		indexed_ = true;
	} catch (const std::bad_alloc&) {
		unindexed_steps_ = 0;
	}
}

// The fields of a message just read whose tags are suspects, in order of their tags and names:
// two of one name lie side by side.
bool message_storage::has_name_twice(const std::vector<uint32>& suspects) const
{
	struct tagged
	{
		uint32 tag;
		uint32 field;
	};
	std::vector<tagged> matching;
	field_names names(*this);
	// Every field of a message just read is as read: its name is where its header says.
	const message_name_index::hash_key& key = message_name_index::key();
	for (size_t i = 0; i < as_read_; i++) {
		size_t length;
		const char* name = name_as_read(i, &length);
		uint32 tag = message_name_index::tag_of(key, name, length);
		if (std::binary_search(suspects.begin(), suspects.end(), tag))
			matching.push_back(tagged{tag, uint32(i)});
	}
	auto name_of = [&names](const tagged& entry, size_t* length) {
		return names.name_of(entry.field, length);
	};
	auto before = [&name_of](const tagged& a, const tagged& b) {
		if (a.tag != b.tag)
			return a.tag < b.tag;
		size_t a_length, b_length;
		const char* a_name = name_of(a, &a_length);
		const char* b_name = name_of(b, &b_length);
		if (a_length != b_length)
			return a_length < b_length;
		return memcmp(a_name, b_name, a_length) < 0;
	};
	std::sort(matching.begin(), matching.end(), before);
	for (size_t i = 1; i < matching.size(); i++) {
		if (!before(matching[i - 1], matching[i]))
			return true;
	}
	return false;
}

uint32 message_storage::bucket(size_t index) const
{
	if (index >= as_read_)
		return fields_[index].bucket;
	size_t length;
	const char* name = field_names(*this).name_of(uint32(index), &length);
	return message_format::bucket_of(name, length);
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
	own_records_from(0);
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
	read_count_ = 0;
	decltype(marks_as_read_)().swap(marks_as_read_);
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
	field_record field = record(size_t(found));
	if (typeFound != NULL)
		*typeFound = field.type;
	if (countFound != NULL)
		*countFound = int32(field.count);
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
			if (record(number).type == typeRequested && seen++ == index)
				break;
		}
		if (number == fields_.size())
			return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
	}
	field_record field = record(number);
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
	if (type == B_ANY_TYPE)
		return int32(fields_.size());
	int32 count = 0;
	for (size_t i = 0; i < fields_.size(); i++)
		count += record(i).type == type ? 1 : 0;
	return count;
}

void message_storage::make_empty()
{
	fields_.clear();
	marks_.clear();
	// The buffer of a large store goes with it.
	byte_buffer().swap(bytes_);
	index_.clear();
	live_data_ = dead_ = 0;
	as_read_ = read_count_ = 0;
	indexed_ = true;
	unindexed_steps_ = 0;
	decltype(marks_as_read_)().swap(marks_as_read_);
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
		field_record existing = record(size_t(found));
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
	bool sized = found >= 0 ? !record(size_t(found)).fixed_size : !fixed_size;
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
							 : growth_of(record(size_t(found)), uint32(item_bytes), exact);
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
			if (indexed_)
				index_.reserve(fields_.size() + 1);
		}
		if (sized && found >= 0) {
			// Room for a mark of the new item, should it be one: a move that marks the
			// field afresh needs no more marks than it had.
			field_record field = record(size_t(found));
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
			if (indexed_)
				index_.add(uint32(found), message_name_index::tag_of(name_copy.get(), length));
			live_data_ += name_bytes;
		}
		field_record& field = own_record(size_t(found));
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
	field_record& field = own_record(size_t(index));
	release_marks(field);
	live_data_ -= size_t(field.name_length) + field.size;
	if (indexed_)
		index_.remove(uint32(index),
			message_name_index::tag_of(bytes_.data() + field.name, size_t(field.name_length) - 1));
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
	if (uint32(index) >= record(size_t(found)).count)
		return B_BAD_INDEX;
	field_record& field = own_record(size_t(found));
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
	field_record field = record(size_t(found));
	if (type != B_ANY_TYPE && field.type != type)
		return B_BAD_TYPE;
	if (index < 0 || uint32(index) >= field.count)
		return B_BAD_INDEX;
	item_span span = item_of(field, uint32(index));
	*data = span.size == 0 ? &empty_item : span.data;
	*size = span.size;
	return B_OK;
}
