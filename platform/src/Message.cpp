#include <Entry.h>
#include <Message.h>

#include "HostMessage.h"
#include "HostText.h"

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
#include <string_view>
#include <unistd.h>

namespace {

// Flattened form, all integers little-endian:
//   "HMSG", version, what, field count
//   per field: type, flags, name length, name (no NUL), item count,
//              per item: byte count, bytes
const char flat_magic[4] = {'H', 'M', 'S', 'G'};
const uint32 flat_version = 1;
const uint32 flag_fixed_size = 1;
const size_t max_name_length = 255;
const int max_print_depth = 4;
const size_t print_preview_bytes = 16;
const size_t print_preview_chars = 64;

class flat_writer
{
public:
	explicit flat_writer(char* out) : out_(out) {}
	bool u32(uint32 value)
	{
		for (int shift = 0; shift < 32; shift += 8)
			*out_++ = char((value >> shift) & 0xff);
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
		const unsigned char* p = reinterpret_cast<const unsigned char*>(data_);
		*value = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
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

bool valid_name(const char* name)
{
	return name != NULL && name[0] != '\0' && strlen(name) <= max_name_length;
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

void print_hex_preview(const std::vector<char>& item)
{
	printf("%zu bytes", item.size());
	if (item.empty())
		return;
	printf(":");
	size_t shown = std::min(item.size(), print_preview_bytes);
	for (size_t i = 0; i < shown; i++)
		printf(" %02x", (unsigned char)item[i]);
	if (shown < item.size())
		printf(" ...");
}

void print_indent(int depth)
{
	for (int i = 0; i < depth; i++)
		printf("    ");
}

const char empty_item = 0;

} // namespace

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 command) : what(command) {}

BMessage::BMessage(const BMessage& other) : what(other.what), fields_(other.fields_)
{
	rebuild_index();
}

BMessage& BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		what = other.what;
		fields_ = other.fields_;
		rebuild_index();
	}
	return *this;
}

BMessage::~BMessage() = default;

void BMessage::item_list::erase(size_t index)
{
	if (index > 0) {
		items_.erase(items_.begin() + ptrdiff_t(first_ + index));
		return;
	}
	std::vector<char>().swap(items_[first_]);
	first_++;
	// The removed front is dropped once it is half the list, so each removal costs O(1) on
	// average and the list never holds more than twice its items.
	if (first_ * 2 >= items_.size()) {
		items_.erase(items_.begin(), items_.begin() + ptrdiff_t(first_));
		first_ = 0;
	}
}

void BMessage::rebuild_index()
{
	index_.clear();
	index_.reserve(fields_.size());
	for (auto position = fields_.begin(); position != fields_.end(); ++position)
		index_.emplace(position->name, position);
}

const BMessage::field* BMessage::find_field(const char* name) const
{
	if (name == NULL)
		return NULL;
	auto found = index_.find(std::string_view(name));
	return found == index_.end() ? NULL : &*found->second;
}

BMessage::field* BMessage::find_field(const char* name)
{
	return const_cast<field*>(static_cast<const BMessage*>(this)->find_field(name));
}

void BMessage::erase_field(const field* target)
{
	auto found = index_.find(target->name);
	field_list::iterator position = found->second;
	index_.erase(found);
	fields_.erase(position);
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	const field* found = find_field(name);
	if (found == NULL) {
		if (countFound != NULL)
			*countFound = 0;
		return B_NAME_NOT_FOUND;
	}
	if (typeFound != NULL)
		*typeFound = found->type;
	if (countFound != NULL)
		*countFound = int32(found->items.size());
	return B_OK;
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const field& candidate : fields_) {
		if (typeRequested != B_ANY_TYPE && candidate.type != typeRequested)
			continue;
		if (seen++ < index)
			continue;
		if (nameFound != NULL)
			*nameFound = const_cast<char*>(candidate.name.c_str());
		if (typeFound != NULL)
			*typeFound = candidate.type;
		if (countFound != NULL)
			*countFound = int32(candidate.items.size());
		return B_OK;
	}
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

int32 BMessage::CountNames(type_code type) const
{
	return int32(std::count_if(fields_.begin(), fields_.end(),
		[type](const field& f) { return type == B_ANY_TYPE || f.type == type; }));
}

bool BMessage::IsEmpty() const
{
	return fields_.empty();
}

status_t BMessage::MakeEmpty()
{
	index_.clear();
	fields_.clear();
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
	field* target = find_field(name);
	if (target != NULL) {
		if (target->type != type)
			return B_BAD_TYPE;
		if (target->fixed_size && target->items.front().size() != size)
			return B_BAD_VALUE;
	} else {
		fields_.push_back(field{name, type, isFixedSize, {}});
		index_.emplace(fields_.back().name, std::prev(fields_.end()));
		target = &fields_.back();
	}
	const char* bytes = static_cast<const char*>(data);
	target->items.push_back(std::vector<char>(bytes, bytes + size));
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
	std::vector<char> flat(size_t(message->FlattenedSize()));
	status_t status = message->Flatten(flat.data(), ssize_t(flat.size()));
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size()), false);
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	field* target = find_field(name);
	if (target == NULL)
		return B_NAME_NOT_FOUND;
	if (index < 0 || size_t(index) >= target->items.size())
		return B_BAD_INDEX;
	target->items.erase(size_t(index));
	if (target->items.empty())
		erase_field(target);
	return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
	field* target = find_field(name);
	if (target == NULL)
		return B_NAME_NOT_FOUND;
	erase_field(target);
	return B_OK;
}

status_t BMessage::find_item(
	const char* name, type_code type, int32 index, const std::vector<char>** item) const
{
	const field* found = find_field(name);
	if (found == NULL)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && found->type != type)
		return B_BAD_TYPE;
	if (index < 0 || size_t(index) >= found->items.size())
		return B_BAD_INDEX;
	*item = &found->items[size_t(index)];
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
	if (data == NULL || numBytes == NULL)
		return B_BAD_VALUE;
	const std::vector<char>* item;
	status_t status = find_item(name, type, index, &item);
	if (status != B_OK) {
		*data = NULL;
		return status;
	}
	*data = item->empty() ? &empty_item : item->data();
	*numBytes = ssize_t(item->size());
	return B_OK;
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindRect(name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	const std::vector<char>* item;
	status_t status = find_item(name, B_RECT_TYPE, index, &item);
	if (status == B_OK && item->size() != sizeof(BRect))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*rect = BRect();
		return status;
	}
	memcpy(rect, item->data(), sizeof(BRect));
	return B_OK;
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return FindInt32(name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	const std::vector<char>* item;
	status_t status = find_item(name, B_INT32_TYPE, index, &item);
	if (status == B_OK && item->size() != sizeof(int32))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*value = 0;
		return status;
	}
	memcpy(value, item->data(), sizeof(int32));
	return B_OK;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	const std::vector<char>* item;
	status_t status = find_item(name, B_STRING_TYPE, index, &item);
	if (status == B_OK && (item->empty() || item->back() != '\0'))
		status = B_BAD_DATA;
	if (status != B_OK) {
		*string = NULL;
		return status;
	}
	*string = item->data();
	return B_OK;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	const std::vector<char>* item;
	status_t status = find_item(name, B_REF_TYPE, index, &item);
	if (status != B_OK) {
		*ref = entry_ref();
		return status;
	}
	ref->path.assign(item->begin(), item->end());
	return B_OK;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	const std::vector<char>* item;
	status_t status = find_item(name, B_MESSAGE_TYPE, index, &item);
	if (status != B_OK) {
		*message = BMessage();
		return status;
	}
	return message->unflatten_from(item->data(), item->size(), true);
}

ssize_t BMessage::FlattenedSize() const
{
	size_t size = sizeof(flat_magic) + 3 * 4;
	for (const field& f : fields_) {
		size += 4 * 4 + f.name.size();
		for (const std::vector<char>& item : f.items)
			size += 4 + item.size();
	}
	return ssize_t(size);
}

template <typename Sink> bool BMessage::flatten_to(Sink& out) const
{
	bool written = out.put(flat_magic, sizeof(flat_magic)) && out.u32(flat_version) &&
		out.u32(what) && out.u32(uint32(fields_.size()));
	for (const field& f : fields_) {
		written = written && out.u32(f.type) && out.u32(f.fixed_size ? flag_fixed_size : 0) &&
			out.u32(uint32(f.name.size())) && out.put(f.name.data(), f.name.size()) &&
			out.u32(uint32(f.items.size()));
		for (const std::vector<char>& item : f.items)
			written = written && out.u32(uint32(item.size())) && out.put(item.data(), item.size());
	}
	return written;
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == NULL)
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
		char bytes[4];
		flat_writer(bytes).u32(value);
		return put(bytes, 4);
	}
	bool put(const char* data, size_t size)
	{
		if (size >= sizeof(pending_) / 4)
			return flush() && write_whole(data, size);
		if (pending_size_ + size > sizeof(pending_) && !flush())
			return false;
		if (size > 0)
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
	bool write_whole(const char* data, size_t size)
	{
		while (size > 0) {
			ssize_t done = write(fd_, data, size);
			if (done < 0 && errno == EINTR)
				continue;
			if (done < 0)
				return false;
			data += done;
			size -= size_t(done);
		}
		return true;
	}

	int fd_;
	char pending_[65536];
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
	MakeEmpty();
	what = 0;
	if (data == NULL)
		return B_BAD_VALUE;

	flat_reader in(data, size);
	const char* magic;
	uint32 version, command, field_count;
	if (!in.bytes(sizeof(flat_magic), &magic) || memcmp(magic, flat_magic, sizeof(flat_magic)))
		return B_NOT_A_MESSAGE;
	if (!in.u32(&version) || version != flat_version || !in.u32(&command) || !in.u32(&field_count))
		return B_BAD_DATA;

	field_list fields;
	field_index index;
	// A field takes at least its four counts, one name byte and one item's size, so the
	// index is sized by what the input can hold, never by the count it claims alone; past a
	// million fields it grows as they come.
	const size_t smallest_field = 4 * 4 + 1 + 4;
	index.reserve(std::min({size_t(field_count), in.left() / smallest_field, size_t(1) << 20}));
	for (uint32 i = 0; i < field_count; i++) {
		uint32 type, flags, name_length, item_count;
		const char* name;
		if (!in.u32(&type) || !in.u32(&flags) || (flags & ~flag_fixed_size) != 0 ||
			!in.u32(&name_length) || name_length == 0 || name_length > max_name_length ||
			!in.bytes(name_length, &name) || memchr(name, '\0', name_length) != NULL ||
			!in.u32(&item_count) || item_count == 0 || item_count > in.left() / 4)
			return B_BAD_DATA;
		field parsed{std::string(name, name_length), type, (flags & flag_fixed_size) != 0, {}};
		size_t expected_size = 0;
		bool typed_size = type_is_fixed_size_of(type, &expected_size);
		for (uint32 j = 0; j < item_count; j++) {
			uint32 item_size;
			const char* bytes;
			if (!in.u32(&item_size) || !in.bytes(item_size, &bytes))
				return B_BAD_DATA;
			if (typed_size && item_size != expected_size)
				return B_BAD_DATA;
			if (parsed.fixed_size && j > 0 && item_size != parsed.items.front().size())
				return B_BAD_DATA;
			parsed.items.push_back(std::vector<char>(bytes, bytes + item_size));
		}
		fields.push_back(std::move(parsed));
		if (!index.emplace(fields.back().name, std::prev(fields.end())).second)
			return B_BAD_DATA;
	}
	if (whole && in.left() != 0)
		return B_BAD_DATA;

	fields_.swap(fields);
	index_.swap(index);
	what = command;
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
	for (const field& f : fields_) {
		print_indent(depth + 1);
		printf("%s (", printable_name(f.name).c_str());
		print_type_code(f.type);
		printf(", %zu item%s):", f.items.size(), f.items.size() == 1 ? "" : "s");
		bool one_line = f.items.size() == 1;
		if (!one_line)
			putchar('\n');
		int32 index = 0;
		for (const std::vector<char>& item : f.items) {
			if (one_line) {
				putchar(' ');
			} else {
				print_indent(depth + 2);
				printf("[%" B_PRId32 "] ", index);
			}
			index++;
			if (f.type == B_RECT_TYPE && item.size() == sizeof(BRect)) {
				BRect rect;
				memcpy(&rect, item.data(), sizeof(rect));
				printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)", rect.left, rect.top, rect.right,
					rect.bottom);
			} else if (f.type == B_INT32_TYPE && item.size() == sizeof(int32)) {
				int32 value;
				memcpy(&value, item.data(), sizeof(value));
				printf("%" B_PRId32 " (0x%08" PRIx32 ")", value, uint32(value));
			} else if (f.type == B_STRING_TYPE || f.type == B_MIME_TYPE ||
				f.type == B_MIME_STRING_TYPE) {
				size_t length = item.size();
				if (length > 0 && item.back() == '\0')
					length--;
				print_text(item.data(), length);
			} else if (f.type == B_REF_TYPE) {
				printf("entry_ref(");
				print_text(item.data(), item.size());
				printf(")");
			} else if (f.type == B_MESSAGE_TYPE && depth + 1 < max_print_depth) {
				BMessage nested;
				if (nested.unflatten_from(item.data(), item.size(), true) == B_OK) {
					nested.print_fields(one_line ? depth + 1 : depth + 2);
					continue;
				}
				print_hex_preview(item);
			} else {
				print_hex_preview(item);
			}
			putchar('\n');
		}
	}
	print_indent(depth);
	printf("}\n");
}
