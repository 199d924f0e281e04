/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <File.h>

#include "ByteIo.h"
#include "HostStatus.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const uint32 access_modes = B_READ_ONLY | B_WRITE_ONLY | B_READ_WRITE;
const uint32 known_modes =
	access_modes | B_FAIL_IF_EXISTS | B_CREATE_FILE | B_ERASE_FILE | B_OPEN_AT_END;

// The host's open flags for a BFile open mode.
int host_open_flags(uint32 openMode)
{
	static_assert(B_READ_ONLY == O_RDONLY && B_WRITE_ONLY == O_WRONLY && B_READ_WRITE == O_RDWR,
		"the access modes are the host's");
	int flags = int(openMode & access_modes);
	if ((openMode & B_FAIL_IF_EXISTS) != 0)
		flags |= O_EXCL;
	if ((openMode & B_CREATE_FILE) != 0)
		flags |= O_CREAT;
	if ((openMode & B_ERASE_FILE) != 0)
		flags |= O_TRUNC;
	if ((openMode & B_OPEN_AT_END) != 0)
		flags |= O_APPEND;
	return flags;
}

} // namespace

BFile::BFile() : mode_(0) {}

BFile::BFile(const entry_ref* ref, uint32 openMode) : BFile()
{
	SetTo(ref, openMode);
}

BFile::BFile(const char* path, uint32 openMode) : BFile()
{
	SetTo(path, openMode);
}

BFile::~BFile() = default;

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	Unset();
	if (ref == NULL || ref->path.empty() || (openMode & ~known_modes) != 0)
		return status_ = B_BAD_VALUE;
	// Erasing a file opened only for reading is refused, not done: the host's open() would
	// empty the file all the same.
	if ((openMode & access_modes) == B_READ_ONLY && (openMode & B_ERASE_FILE) != 0)
		return status_ = B_BAD_VALUE;
	// Any kind of file opens, a FIFO or a device too, and the open never waits: a FIFO
	// opened for reading does not wait for a writer. Reads and writes then wait as usual.
	int flags = host_open_flags(openMode);
	int fd = open(ref->path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
	if (fd < 0)
		return status_ = status_from_errno(errno);
	if (fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
		status_t status = status_from_errno(errno);
		close(fd);
		return status_ = status;
	}
	fd_ = fd;
	mode_ = openMode;
	return status_ = B_OK;
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	if (path != NULL && path[0] == '\0') {
		Unset();
		return status_ = B_ENTRY_NOT_FOUND;
	}
	entry_ref ref;
	status_t status = get_ref_for_path(path, &ref);
	if (status != B_OK) {
		Unset();
		return status_ = status;
	}
	return SetTo(&ref, openMode);
}

bool BFile::IsReadable() const
{
	return status_ == B_OK && (mode_ & access_modes) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
	return status_ == B_OK && (mode_ & access_modes) != B_READ_ONLY;
}

ssize_t BFile::ReadAt(off_t location, void* buffer, size_t size)
{
	if (status_ != B_OK)
		return status_;
	if (buffer == NULL && size > 0)
		return B_BAD_ADDRESS;
	if (location < 0)
		return B_BAD_VALUE;
	ssize_t done = pread_retrying(fd_, buffer, size, location);
	return done < 0 ? status_from_errno(errno) : done;
}

ssize_t BFile::WriteAt(off_t location, const void* buffer, size_t size)
{
	if (status_ != B_OK)
		return status_;
	if (buffer == NULL && size > 0)
		return B_BAD_ADDRESS;
	if (location < 0)
		return B_BAD_VALUE;
	ssize_t done = pwrite_retrying(fd_, buffer, size, location);
	return done < 0 ? status_from_errno(errno) : done;
}

status_t BFile::SetSize(off_t size)
{
	if (status_ != B_OK)
		return status_;
	if (size < 0)
		return B_BAD_VALUE;
	return ftruncate(fd_, size) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
	if (status_ != B_OK)
		return status_;
	struct stat st;
	if (size == NULL)
		return B_BAD_VALUE;
	if (fstat(fd_, &st) != 0)
		return status_from_errno(errno);
	*size = st.st_size;
	return B_OK;
}
