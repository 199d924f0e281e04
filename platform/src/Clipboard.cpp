/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Clipboard.h>

#include "ByteIo.h"
#include "ClipboardFolder.h"
#include "FaultSeam.h"
#include "HostMessage.h"
#include "HostStatus.h"
#include "MessageStorage.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The store of a clipboard lies in a folder of the user's own: "<name>.clip" holds the
// flattened data message, "<name>.lock" is the lock that every process takes with flock(),
// and "<name>.clip.new" is where a commit writes before it renames over the store.

namespace {

// The largest store a clipboard takes: far above what programs put on it, and small enough
// to read into memory. A reader takes a larger one for damage, before anything of it is
// read, so a commit never writes one.
const uint64 max_store_size = 256 * 1024 * 1024;

const long default_lock_timeout_ms = 5000;
const long longest_lock_poll_ms = 25;

bool valid_clipboard_name(const std::string& name)
{
	if (name.empty() || name.size() > 64)
		return false;
	for (char c : name) {
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
				c == '-' || c == '_'))
			return false;
	}
	return true;
}

long lock_timeout_ms()
{
	const char* configured = getenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS");
	if (configured == NULL || configured[0] == '\0')
		return default_lock_timeout_ms;
	char* end = NULL;
	errno = 0;
	long value = strtol(configured, &end, 10);
	if (errno != 0 || *end != '\0' || value < 0 || value > 24L * 3600 * 1000) {
		clipboard_warning(
			"BE_CLIPBOARD_LOCK_TIMEOUT_MS=%s is not a number of milliseconds; waiting %ld ms",
			configured, default_lock_timeout_ms);
		return default_lock_timeout_ms;
	}
	return value;
}

bool wait_for_lock(int fd, long timeout_ms, const std::string& lock_path)
{
	using std::chrono::milliseconds;
	const auto deadline = std::chrono::steady_clock::now() + milliseconds(timeout_ms);
	milliseconds pause(1);
	for (;;) {
		if (flock(fd, LOCK_EX | LOCK_NB) == 0)
			return true;
		if (errno == EINTR)
			continue;
		if (errno != EWOULDBLOCK) {
			clipboard_warning("cannot lock %s: %s", lock_path.c_str(), strerror(errno));
			return false;
		}
		auto now = std::chrono::steady_clock::now();
		if (now >= deadline) {
			clipboard_warning("%s is held by another program; gave up after %ld ms",
				lock_path.c_str(), timeout_ms);
			return false;
		}
		std::this_thread::sleep_for(
			std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
		pause = std::min(pause * 2, milliseconds(longest_lock_poll_ms));
	}
}

enum class store_read { done, too_large, failed };

store_read read_store_bytes(int fd, uint64 size, message_storage::byte_buffer* bytes);

// Reads the whole store, never more than max_store_size bytes of it, into a buffer that the
// message read from it keeps; out of memory it fails with ENOMEM.
store_read read_whole_store(int fd, uint64 size, message_storage::byte_buffer* bytes)
{
	try {
		return read_store_bytes(fd, size, bytes);
	} catch (const std::bad_alloc&) {
		errno = ENOMEM;
		return store_read::failed;
	}
}

store_read read_store_bytes(int fd, uint64 size, message_storage::byte_buffer* bytes)
{
	if (size > max_store_size)
		return store_read::too_large;
	// Read straight into the buffer, which is not cleared first; one byte more than expected
	// shows whether the store grew. The room past it is for what a program adds before it
	// commits, and costs nothing until it is used.
	const size_t room_to_add = 65536;
	bytes->reserve(room_for_huge_pages(size_t(size) + 1 + room_to_add, size_t(size) + 1));
	bytes->resize(size_t(size) + 1);
	ask_for_huge_pages(bytes->data(), bytes->capacity());
	size_t done = 0;
	for (;;) {
		if (done == bytes->size()) {
			if (done > max_store_size)
				return store_read::too_large;
			bytes->resize(std::min(done * 2, size_t(max_store_size) + 1));
		}
		ssize_t got = read_retrying(fd, bytes->data() + done, bytes->size() - done);
		if (got == 0)
			break;
		if (got < 0)
			return store_read::failed;
		done += size_t(got);
	}
	bytes->resize(done);
	return store_read::done;
}

// Moves a damaged store out of the way under a name of its own, never over another file.
bool keep_aside(int folder, const std::string& store_name, std::string* kept_name)
{
	char stamp[32];
	time_t now = time(NULL);
	struct tm local;
	localtime_r(&now, &local);
	strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
	for (int attempt = 0; attempt < 100; attempt++) {
		*kept_name = store_name + ".damaged-" + stamp + "-" + std::to_string(getpid()) +
			(attempt == 0 ? "" : "-" + std::to_string(attempt));
		if (renameat2(folder, store_name.c_str(), folder, kept_name->c_str(), RENAME_NOREPLACE) ==
			0)
			return true;
		if (errno == EINVAL || errno == ENOSYS) {
			// No RENAME_NOREPLACE on this file system: a hard link refuses to replace too.
			if (linkat(folder, store_name.c_str(), folder, kept_name->c_str(), 0) == 0) {
				unlinkat(folder, store_name.c_str(), 0);
				return true;
			}
		}
		if (errno != EEXIST)
			return false;
	}
	return false;
}

} // namespace

struct BClipboard::store
{
	std::string folder_path;
	unique_fd folder;
	unique_fd lock;
	// What the store held when the clipboard was locked, with the changes made since.
	std::unique_ptr<BMessage> data;

	std::string path_of(const std::string& file) const { return folder_path + "/" + file; }
};

namespace {

// What the clipboard named name stores in the folder: the message, an empty one when there is
// none, or NULL when the store cannot be read. A damaged store is kept aside, and the
// clipboard starts empty.
std::unique_ptr<BMessage> load_store(
	int folder, const std::string& folder_path, const std::string& name)
{
	std::string store_name = name + ".clip";
	std::string store_path = folder_path + "/" + store_name;
	unique_fd stored(
		openat(folder, store_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
	if (!stored.valid()) {
		if (errno == ENOENT)
			return std::make_unique<BMessage>();
		clipboard_warning("cannot read %s: %s", store_path.c_str(), strerror(errno));
		return NULL;
	}
	struct stat st;
	if (fstat(stored.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
		clipboard_warning("cannot read %s: it is not a plain file", store_path.c_str());
		return NULL;
	}
	message_storage::byte_buffer bytes;
	store_read read = read_whole_store(stored.get(), uint64(st.st_size), &bytes);
	if (read == store_read::failed) {
		clipboard_warning("cannot read %s: %s", store_path.c_str(), strerror(errno));
		return NULL;
	}
	auto message = std::make_unique<BMessage>();
	// Bytes after the message are damage too.
	status_t parsed =
		read == store_read::done ? message_loader::load_store(*message, bytes) : B_BAD_VALUE;
	if (parsed == B_OK)
		return message;
	// Out of memory the store is left as it is and the clipboard is not locked, as with an
	// unreadable one.
	if (parsed == B_NO_MEMORY) {
		clipboard_warning("cannot read %s: not enough memory", store_path.c_str());
		return NULL;
	}
	const char* damage = read == store_read::too_large
		? "is larger than the 256 MiB a clipboard holds"
		: "is damaged";
	std::string kept_name;
	if (!keep_aside(folder, store_name, &kept_name)) {
		clipboard_warning("%s %s and could not be kept aside (%s); leaving it as it is",
			store_path.c_str(), damage, strerror(errno));
		return NULL;
	}
	clipboard_warning("%s %s; kept it as %s and the clipboard starts empty", store_path.c_str(),
		damage, kept_name.c_str());
	return std::make_unique<BMessage>();
}

} // namespace

BClipboard::BClipboard(const char* name, bool /*transient*/)
	: name_(name != NULL ? name : ""), lock_count_(0)
{
}

BClipboard::~BClipboard() = default;

const char* BClipboard::Name() const
{
	return name_.c_str();
}

bool BClipboard::IsLocked() const
{
	return lock_count_ > 0;
}

bool BClipboard::Lock()
{
	if (lock_count_ > 0) {
		lock_count_++;
		return true;
	}
#ifdef BE_HOST_FAULT_SEAM
	if (host_faults::seam::lock_fails())
		return false;
#endif
	if (!valid_clipboard_name(name_)) {
		clipboard_warning("no clipboard can be named \"%s\"", name_.c_str());
		return false;
	}

	auto opened = std::make_unique<store>();
	opened->folder_path = clipboard_folder_path();
	opened->folder = open_clipboard_folder(opened->folder_path);
	if (!opened->folder.valid())
		return false;

	std::string lock_name = name_ + ".lock";
	opened->lock.reset(openat(
		opened->folder.get(), lock_name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
	if (!opened->lock.valid()) {
		clipboard_warning(
			"cannot open %s: %s", opened->path_of(lock_name).c_str(), strerror(errno));
		return false;
	}
	if (!wait_for_lock(opened->lock.get(), lock_timeout_ms(), opened->path_of(lock_name)))
		return false;

	// A store that is there but cannot be read locks nothing, as a clipboard whose contents
	// cannot be fetched does not lock on the platform: no one is handed a message that a
	// commit would put in its place.
	opened->data = load_store(opened->folder.get(), opened->folder_path, name_);
	if (!opened->data)
		return false;
	store_ = std::move(opened);
	lock_count_ = 1;
	return true;
}

void BClipboard::Unlock()
{
	if (lock_count_ == 0)
		return;
	if (--lock_count_ == 0)
		store_.reset();
}

BMessage* BClipboard::Data() const
{
	if (lock_count_ == 0 || !store_)
		return NULL;
#ifdef BE_HOST_FAULT_SEAM
	if (host_faults::seam::data_is_null())
		return NULL;
#endif
	return store_->data.get();
}

status_t BClipboard::Clear()
{
	if (lock_count_ == 0 || !store_)
		return B_NOT_ALLOWED;
	if (!store_->data)
		return B_NO_INIT;
	store_->data->MakeEmpty();
	store_->data->what = 0;
	return B_OK;
}

status_t BClipboard::Commit()
{
	if (lock_count_ == 0 || !store_)
		return B_NOT_ALLOWED;
#ifdef BE_HOST_FAULT_SEAM
	if (host_faults::seam::commit_status() != B_OK)
		return host_faults::seam::commit_status();
#endif
	if (!store_->data)
		return B_NO_INIT;
	if (uint64(store_->data->FlattenedSize()) > max_store_size)
		return B_DEVICE_FULL;

	// A new file, flushed, renamed over the old one, and the folder flushed: whoever reads
	// the store finds the old record or the new one, whole, also after a crash. Whatever was
	// left at the new file's name is removed first, and the file is made anew, so that no
	// FIFO, link or other file there can stall the commit or take the store's bytes.
	int folder = store_->folder.get();
	std::string store_name = name_ + ".clip";
	std::string new_name = store_name + ".new";
	if (unlinkat(folder, new_name.c_str(), 0) != 0 && errno != ENOENT)
		return status_from_errno(errno);
	unique_fd out(openat(folder, new_name.c_str(),
		O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
	if (!out.valid())
		return status_from_errno(errno);
	bool written =
		host_message_io::write_flattened(*store_->data, out.get()) == B_OK && fsync(out.get()) == 0;
	int error = errno;
	if (written && close(out.release()) != 0) {
		written = false;
		error = errno;
	}
	if (!written || renameat(folder, new_name.c_str(), folder, store_name.c_str()) != 0) {
		if (written)
			error = errno;
		unlinkat(folder, new_name.c_str(), 0);
		return status_from_errno(error);
	}
	if (fsync(folder) != 0)
		return status_from_errno(errno);
	return B_OK;
}

namespace {
BClipboard system_clipboard("system");
}

BClipboard* be_clipboard = &system_clipboard;
