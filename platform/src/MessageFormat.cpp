/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "MessageFormat.h"

#include <Errors.h>
#include <Message.h>

#include "HostMessage.h"
#include "HostStatus.h"
#include "MessageStorage.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <sys/uio.h>
#include <vector>

namespace message_format {

void default_header_words(uint32 words[header_word_count])
{
	words[0] = flag_valid;
	for (size_t i = 1; i < header_word_count; i++)
		words[i] = uint32(-1);
}

void encode_header(const header& head, char* out)
{
	store32(format_code, out);
	store32(head.what, out + 4);
	for (size_t i = 0; i < header_word_count; i++)
		store32(head.words[i], out + 8 + 4 * i);
	store32(head.data_size, out + 36);
	store32(head.field_count, out + 40);
	store32(head.hash_table_size, out + 44);
	for (uint32 b = 0; b < bucket_count; b++)
		store32(uint32(head.hash_table[b]), out + 48 + 4 * b);
}

void decode_header(const char* in, header* head)
{
	head->what = load32(in + 4);
	for (size_t i = 0; i < header_word_count; i++)
		head->words[i] = load32(in + 8 + 4 * i);
	head->data_size = load32(in + 36);
	head->field_count = load32(in + 40);
	head->hash_table_size = load32(in + 44);
	for (uint32 b = 0; b < bucket_count; b++)
		head->hash_table[b] = int32(load32(in + 48 + 4 * b));
}

void encode_field(const field_header& field, char* out)
{
	memcpy(out, &field.flags, 2);
	memcpy(out + 2, &field.name_length, 2);
	store32(field.type, out + 4);
	store32(field.count, out + 8);
	store32(field.data_size, out + 12);
	store32(field.offset, out + 16);
	store32(uint32(field.next_field), out + 20);
}

bool declared_size(const char* head, size_t* size)
{
	uint64 total =
		uint64(header_size) + uint64(field_header_size) * load32(head + 40) + load32(head + 36);
	if (total > std::numeric_limits<size_t>::max())
		return false;
	*size = size_t(total);
	return true;
}

} // namespace message_format

namespace {

using message_format::field_header_size;
using message_format::header_size;

// Writes to a file in as few calls as it can: the small parts are copied together, and the
// bytes of the message's own buffer are written from where they lie, runs of them that lie
// one after another as one piece, so that a message of untouched fields goes out in one call.
class flat_file_writer
{
public:
	explicit flat_file_writer(int fd) : fd_(fd) {}
	// Copies the bytes, which may be gone before the write.
	bool put(const char* data, size_t size)
	{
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
	char copied_[1 << 18];
	size_t copied_size_ = 0;
};

message_format::header header_of(const message_storage& storage, uint32 what)
{
	message_format::header head;
	head.what = what;
	memcpy(head.words, storage.header_words(), sizeof(head.words));
	head.data_size = uint32(storage.data_size());
	head.field_count = uint32(storage.field_count());
	head.hash_table_size = message_format::bucket_count;
	for (int32& first : head.hash_table)
		first = -1;
	return head;
}

message_format::field_header field_header_of(
	const message_storage::field_view& field, uint32 offset, int32 next)
{
	return message_format::field_header{
		uint16(message_format::field_flag_valid |
			(field.fixed_size ? message_format::field_flag_fixed_size : 0)),
		uint16(field.name_length + 1), field.type, field.count, field.items_size, offset, next};
}

} // namespace

size_t flattened_size(const message_storage& storage)
{
	return header_size + field_header_size * storage.field_count() + storage.data_size();
}

// Each field's header goes into the table with no next field, and is given its next when the
// next field of its bucket comes.
void flatten_into(const message_storage& storage, uint32 what, char* buffer)
{
	message_format::header head = header_of(storage, what);
	char* table = buffer + header_size;
	char* data = table + field_header_size * storage.field_count();
	int32 last[message_format::bucket_count] = {-1, -1, -1, -1, -1};
	uint32 offset = 0;
	for (size_t i = 0; i < storage.field_count(); i++) {
		message_storage::field_view field = storage.field(i);
		message_format::encode_field(
			field_header_of(field, offset, -1), table + i * field_header_size);
		if (last[field.bucket] >= 0)
			message_format::store32(
				uint32(i), table + size_t(last[field.bucket]) * field_header_size + 20);
		else
			head.hash_table[field.bucket] = int32(i);
		last[field.bucket] = int32(i);
		memcpy(data + offset, field.name, field.name_length + 1);
		offset += uint32(field.name_length + 1);
		memcpy(data + offset, field.items, field.items_size);
		offset += field.items_size;
	}
	message_format::encode_header(head, buffer);
}

// The first fields that are as they were read go out as the bytes they were read as: their
// headers, but for the last of each bucket among them, whose next field is the first of its
// bucket after them, and their names and items in one piece. The fields after them are laid
// out afresh.
bool write_flattened(const message_storage& storage, uint32 what, int fd)
{
	const size_t count = storage.field_count();
	const size_t as_read = storage.fields_as_read();
	const uint32 buckets = message_format::bucket_count;
	message_format::header head = header_of(storage, what);
	std::vector<int32> next;
	std::unique_ptr<flat_file_writer> out;
	try {
		next.resize(count - as_read);
		out = std::make_unique<flat_file_writer>(fd);
	} catch (const std::bad_alloc&) {
		errno = ENOMEM;
		return false;
	}
	// Each later field's next in its bucket, from the last field back, and the first later
	// field of each bucket.
	int32 first_later[buckets] = {-1, -1, -1, -1, -1};
	for (size_t i = count; i-- > as_read;) {
		uint32 bucket = storage.bucket(i);
		next[i - as_read] = first_later[bucket];
		first_later[bucket] = int32(i);
	}
	// The last field of each bucket among those as read, found from the last one back until
	// every bucket whose first field is among them has been seen; a bucket with none of them
	// starts at its first later field.
	int32 last_as_read[buckets] = {-1, -1, -1, -1, -1};
	uint32 buckets_to_see = 0;
	for (uint32 b = 0; as_read > 0 && b < buckets; b++) {
		int32 head_as_read = storage.bucket_head_as_read(b);
		if (head_as_read >= 0 && size_t(head_as_read) < as_read)
			buckets_to_see++;
	}
	for (size_t i = as_read; i-- > 0 && buckets_to_see > 0;) {
		uint32 bucket = storage.bucket(i);
		if (last_as_read[bucket] < 0) {
			last_as_read[bucket] = int32(i);
			buckets_to_see--;
		}
	}
	for (uint32 b = 0; b < buckets; b++)
		head.hash_table[b] = last_as_read[b] >= 0 ? storage.bucket_head_as_read(b) : first_later[b];
	char bytes[header_size];
	message_format::encode_header(head, bytes);
	bool written = out->put(bytes, header_size);
	// The headers as read, in runs between those whose next field is set afresh.
	int32 patched[buckets];
	std::copy(last_as_read, last_as_read + buckets, patched);
	std::sort(patched, patched + buckets);
	size_t sent = 0;
	for (uint32 b = 0; written && b < buckets; b++) {
		if (patched[b] < 0)
			continue;
		size_t i = size_t(patched[b]);
		written = out->keep(storage.field_header_as_read(sent), (i - sent) * field_header_size);
		memcpy(bytes, storage.field_header_as_read(i), field_header_size);
		message_format::store32(uint32(first_later[storage.bucket(i)]), bytes + 20);
		written = written && out->put(bytes, field_header_size);
		sent = i + 1;
	}
	if (written && sent < as_read)
		written =
			out->keep(storage.field_header_as_read(sent), (as_read - sent) * field_header_size);
	// The names and items of the fields as read lie one after another.
	uint32 offset = 0;
	if (as_read > 0) {
		message_storage::field_view first = storage.field(0), last = storage.field(as_read - 1);
		offset = uint32(last.items + last.items_size - first.name);
	}
	for (size_t i = as_read; written && i < count; i++) {
		message_storage::field_view field = storage.field(i);
		message_format::encode_field(field_header_of(field, offset, next[i - as_read]), bytes);
		written = out->put(bytes, field_header_size);
		offset += uint32(field.name_length + 1) + field.items_size;
	}
	if (written && as_read > 0) {
		message_storage::field_view first = storage.field(0), last = storage.field(as_read - 1);
		written = out->keep(first.name, size_t(last.items + last.items_size - first.name));
	}
	for (size_t i = as_read; written && i < count; i++) {
		message_storage::field_view field = storage.field(i);
		written = out->keep(field.name, field.name_length + 1) &&
			out->keep(field.items, field.items_size);
	}
	return written && out->flush();
}

status_t host_message_io::write_flattened(const BMessage& message, int fd)
{
	return ::write_flattened(*message.storage_, message.what, fd) ? B_OK : status_from_errno(errno);
}

status_t host_message_io::unflatten(BMessage& message, const char* data, size_t size)
{
	return message.storage_->load(data, size, &message.what);
}

status_t message_loader::load_store(BMessage& message, message_storage::byte_buffer& bytes)
{
	message_storage legacy;
	uint32 what = 0;
	status_t status = read_legacy_message(bytes.data(), bytes.size(), &legacy, &what);
	if (status == B_OK) {
		message.storage_->take(legacy);
		message.what = what;
		return B_OK;
	}
	if (status != B_NOT_A_MESSAGE)
		return status;
	return message.storage_->load_taking(bytes, &message.what);
}
