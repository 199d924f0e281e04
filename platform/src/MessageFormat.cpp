/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Message.h>

#include "ByteIo.h"
#include "HostMessage.h"
#include "HostStatus.h"
#include "MessageStorage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sys/uio.h>
#include <vector>

namespace {

// Flattened form, all integers little-endian:
//   "HMSG", version, what, field count
//   per field: type, flags, name length, name (no NUL), item count,
//              per item: byte count, bytes
// A field's form is what the storage keeps of it (MessageStorage.h).
const char flat_magic[4] = {'H', 'M', 'S', 'G'};
const uint32 flat_version = 1;
const size_t message_head_size = sizeof(flat_magic) + 3 * 4;

// Writes into a buffer of the flattened size.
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
	bool put(const char* data, size_t size)
	{
		if (size > 0)
			memcpy(out_, data, size);
		out_ += size;
		return true;
	}
	bool keep(const char* data, size_t size) { return put(data, size); }

private:
	char* out_;
};

// Writes to a file in as few calls as it can: the small parts are copied together, and the
// bytes of the message's own buffer are written from where they lie, runs of them that lie
// one after another as one piece, so that a message of untouched forms goes out in one call.
class flat_file_writer
{
public:
	explicit flat_file_writer(int fd) : fd_(fd) {}
	bool u32(uint32 value)
	{
		char bytes[4];
		encode_u32(value, bytes);
		return put(bytes, 4);
	}
	// Copies the bytes, which may be gone before the write.
	bool put(const char* data, size_t size)
	{
		if (size > sizeof(copied_) / 4)
			return flush() && write_all(fd_, data, size);
		if ((size > sizeof(copied_) - copied_size_ || piece_count_ == max_pieces) && !flush())
			return false;
		memcpy(copied_ + copied_size_, data, size);
		add_piece(copied_ + copied_size_, size);
		copied_size_ += size;
		return true;
	}
	// Bytes that stay where they are until the last flush.
	bool keep(const char* data, size_t size)
	{
		if (size > 0 && !follows_last_piece(data) && piece_count_ == max_pieces && !flush())
			return false;
		add_piece(data, size);
		return true;
	}
	bool flush()
	{
		bool written = write_pieces();
		piece_count_ = 0;
		copied_size_ = 0;
		return written;
	}

private:
	static const int max_pieces = 1024;

	bool follows_last_piece(const char* data) const
	{
		return piece_count_ > 0 &&
			static_cast<const char*>(pieces_[piece_count_ - 1].iov_base) +
				pieces_[piece_count_ - 1].iov_len ==
			data;
	}
	void add_piece(const char* data, size_t size)
	{
		if (size == 0)
			return;
		if (follows_last_piece(data)) {
			pieces_[piece_count_ - 1].iov_len += size;
			return;
		}
		pieces_[piece_count_].iov_base = const_cast<char*>(data);
		pieces_[piece_count_].iov_len = size;
		piece_count_++;
	}
	bool write_pieces()
	{
		iovec* piece = pieces_;
		int left = piece_count_;
		while (left > 0) {
			ssize_t done = writev(fd_, piece, left);
			if (done < 0 && errno == EINTR)
				continue;
			if (done <= 0) {
				if (done == 0)
					errno = EIO;
				return false;
			}
			for (; left > 0 && size_t(done) >= piece->iov_len; piece++, left--)
				done -= ssize_t(piece->iov_len);
			if (left > 0) {
				piece->iov_base = static_cast<char*>(piece->iov_base) + done;
				piece->iov_len -= size_t(done);
			}
		}
		return true;
	}

	int fd_;
	iovec pieces_[max_pieces];
	int piece_count_ = 0;
	char copied_[1 << 16];
	size_t copied_size_ = 0;
};

// A field with none of its items taken from the front goes out as the form it lies in; one
// without some of them gets a head of its own.
template <typename Sink> bool flatten_to(const message_storage& message, Sink& out, uint32 what)
{
	bool written = out.put(flat_magic, sizeof(flat_magic)) && out.u32(flat_version) &&
		out.u32(what) && out.u32(uint32(message.fields_.size()));
	const char* data = message.data_.data();
	for (const message_storage::field_header& f : message.fields_) {
		uint32 end = message.field_end(f);
		if (f.taken == 0) {
			written = written && out.keep(data + f.form, end - f.form);
			continue;
		}
		uint32 live_begin = message.item_place(f, f.taken);
		written = written && out.u32(message.type_of(f)) &&
			out.u32(message.is_fixed_size(f) ? flat_flag_fixed_size : 0) &&
			out.u32(message.name_length(f)) &&
			out.put(message.name_of(f), message.name_length(f)) && out.u32(message.item_count(f)) &&
			out.keep(data + live_begin, end - live_begin);
	}
	return written;
}

class flat_reader
{
public:
	flat_reader(const char* data, size_t size) : start_(data), data_(data), left_(size) {}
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
	size_t offset() const { return size_t(data_ - start_); }

private:
	void skip(size_t size)
	{
		data_ += size;
		left_ -= size;
	}
	const char* start_;
	const char* data_;
	size_t left_;
};

// Reads the fields of the message that data begins with into parsed, each field's form at
// its place from data, and the hash and number of each field into pairs; the message's size
// goes to extent. B_NOT_A_MESSAGE when the bytes are no message at all, B_BAD_DATA for
// damage, B_NO_MEMORY for a message past what a message holds.
status_t parse_message(const char* data, size_t size, bool whole, uint32* command,
	message_storage& parsed, message_storage::pair_buffer& pairs, size_t* extent)
{
	if (data == NULL)
		return B_BAD_VALUE;
	flat_reader in(data, size);
	const char* magic;
	uint32 version, field_count;
	if (!in.bytes(sizeof(flat_magic), &magic) || memcmp(magic, flat_magic, sizeof(flat_magic)))
		return B_NOT_A_MESSAGE;
	if (!in.u32(&version) || version != flat_version || !in.u32(command) || !in.u32(&field_count))
		return B_BAD_DATA;
	// The smallest field is a head, an empty name and one empty item.
	const size_t smallest_field = message_storage::head_size + 4;
	// Room for every field that the bytes can hold, made once; bytes of no known size are
	// given room for a few and grow.
	size_t expected_fields = std::min<size_t>(field_count, in.left() / smallest_field);
	if (size == std::numeric_limits<size_t>::max())
		expected_fields = std::min<size_t>(expected_fields, 1 << 16);
	parsed.fields_.reserve(expected_fields + 8);
	pairs.reserve(expected_fields);
	const size_t limit = message_offset_limit();
	bool fits = true;
	for (uint32 i = 0; i < field_count; i++) {
		size_t form = in.offset();
		uint32 type, flags, name_length, item_count;
		const char* name;
		if (!in.u32(&type) || !in.u32(&flags) || (flags & ~flat_flag_fixed_size) != 0 ||
			!in.u32(&name_length) || name_length > max_message_name_length ||
			!in.bytes(name_length, &name) || memchr(name, '\0', name_length) != NULL ||
			!in.u32(&item_count) || item_count == 0 || item_count > in.left() / 4)
			return B_BAD_DATA;
		size_t expected_size = 0;
		bool typed_size = type_is_fixed_size_of(type, &expected_size);
		uint32 first_size = 0;
		uint32 first_mark = uint32(parsed.item_marks_.size());
		size_t marks = parsed.item_marks_.size() + item_count / message_storage::mark_stride;
		if (marks > parsed.item_marks_.capacity())
			parsed.item_marks_.reserve(std::max(marks, 2 * parsed.item_marks_.capacity()));
		for (uint32 j = 0; j < item_count; j++) {
			uint32 item_size;
			const char* bytes;
			size_t place = in.offset();
			if (!in.u32(&item_size) || !in.bytes(item_size, &bytes))
				return B_BAD_DATA;
			if (typed_size && item_size != expected_size)
				return B_BAD_DATA;
			if (j == 0)
				first_size = item_size;
			else if ((flags & flat_flag_fixed_size) != 0 && item_size != first_size)
				return B_BAD_DATA;
			if (j % message_storage::mark_stride == 0 && j > 0 && fits)
				parsed.item_marks_.push_back(uint32(place));
		}
		// Places are 32 bits: past the limit, the rest is still read for damage.
		fits = fits && in.offset() <= limit && parsed.item_marks_.size() <= limit;
		if (fits) {
			pairs.push_back(
				uint64(message_name_hash(name, name_length)) << 32 | parsed.fields_.size());
			parsed.fields_.push_back(message_storage::field_header{uint32(form), first_mark, 0});
		}
	}
	if (whole && in.left() != 0)
		return B_BAD_DATA;
	if (!fits)
		return B_NO_MEMORY;
	*extent = in.offset();
	return B_OK;
}

// A little room over what a message read holds, for the field or two that a program adds
// before it writes the message back.
const size_t room_to_add = 65536;

} // namespace

size_t message_storage::flattened_size() const
{
	size_t size = message_head_size;
	for (const field_header& f : fields_)
		size += form_size(f);
	return size;
}

void message_storage::flatten_into(char* buffer, uint32 what) const
{
	flat_writer out(buffer);
	flatten_to(*this, out, what);
}

bool message_storage::write_flattened(int fd, uint32 what) const
{
	auto out = std::make_unique<flat_file_writer>(fd);
	return flatten_to(*this, *out, what) && out->flush();
}

namespace {

// Reads the message of size bytes at data into parsed; with bytes, data lies in it, and it
// becomes the message's buffer, else the message's bytes are copied into one of its own.
status_t read_message(const char* data, size_t size, bool whole, uint32* what,
	message_storage::byte_buffer* bytes, message_storage& parsed)
{
	uint32 command = 0;
	size_t extent = 0;
	message_storage::pair_buffer pairs;
	try {
		status_t status = parse_message(data, size, whole, &command, parsed, pairs, &extent);
		if (status != B_OK)
			return status;
		if (bytes != NULL) {
			parsed.data_.swap(*bytes);
			parsed.dead_data_ = parsed.data_.size() - extent + message_head_size;
		} else {
			parsed.data_.reserve(extent + room_to_add);
			parsed.data_.resize(extent);
			memcpy(parsed.data_.data(), data, extent);
			parsed.dead_data_ = message_head_size;
		}
		if (!parsed.build_index(pairs))
			return B_BAD_DATA;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	*what = command;
	return B_OK;
}

} // namespace

status_t message_storage::unflatten_from(const char* data, size_t size, bool whole, uint32* what)
{
	// Bytes that are no message leave this one as it was; damage after the magic empties it.
	message_storage parsed;
	status_t status = read_message(data, size, whole, what, NULL, parsed);
	if (status == B_OK)
		take(parsed);
	else if (status != B_NOT_A_MESSAGE && status != B_BAD_VALUE) {
		make_empty();
		*what = 0;
	}
	return status;
}

status_t message_storage::unflatten_taking(byte_buffer& bytes, uint32* what)
{
	message_storage parsed;
	status_t status = read_message(bytes.data(), bytes.size(), true, what, &bytes, parsed);
	if (status == B_OK)
		take(parsed);
	else if (status != B_NOT_A_MESSAGE) {
		make_empty();
		*what = 0;
	}
	return status;
}

status_t host_message_io::write_flattened(const BMessage& message, int fd)
{
	return message.storage_->write_flattened(fd, message.what) ? B_OK : status_from_errno(errno);
}

status_t host_message_io::unflatten(BMessage& message, const char* data, size_t size)
{
	return message.storage_->unflatten_from(data, size, true, &message.what);
}

message_storage& host_message_io::storage_of(BMessage& message)
{
	return *message.storage_;
}
