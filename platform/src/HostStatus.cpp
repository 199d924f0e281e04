/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "HostStatus.h"

#include <Errors.h>

#include <cerrno>
#include <cstring>

#include "HostText.h"

namespace {

// The one table of the host's errno values and the platform's statuses they become. Where
// several errno values give one status, the first row of that status gives its words.
const struct
{
	int error;
	status_t status;
} errno_statuses[] = {
	{ENOENT, B_ENTRY_NOT_FOUND},
	{ENODATA, B_ENTRY_NOT_FOUND},
	{EACCES, B_PERMISSION_DENIED},
	{EPERM, B_NOT_ALLOWED},
	{ENOSPC, B_DEVICE_FULL},
	{EDQUOT, B_DEVICE_FULL},
	{E2BIG, B_DEVICE_FULL},
	{ENOMEM, B_NO_MEMORY},
	{EROFS, B_READ_ONLY_DEVICE},
	{ENOTDIR, B_NOT_A_DIRECTORY},
	{EISDIR, B_IS_A_DIRECTORY},
	{EEXIST, B_FILE_EXISTS},
	{ENAMETOOLONG, B_NAME_TOO_LONG},
	{ERANGE, B_NAME_TOO_LONG},
	{ELOOP, B_LINK_LIMIT},
	{EMFILE, B_NO_MORE_FDS},
	{ENFILE, B_NO_MORE_FDS},
	{EXDEV, B_CROSS_DEVICE_LINK},
	{ENOTEMPTY, B_DIRECTORY_NOT_EMPTY},
	{EBUSY, B_BUSY},
	{EINVAL, B_BAD_VALUE},
	{EINTR, B_INTERRUPTED},
	{ETIMEDOUT, B_TIMED_OUT},
	{EAGAIN, B_WOULD_BLOCK},
	{EIO, B_IO_ERROR},
	{EFAULT, B_BAD_ADDRESS},
	{EBADF, B_FILE_ERROR},
	{ENOTSUP, B_NOT_SUPPORTED},
	{EFBIG, B_FILE_TOO_LARGE},
};

// The words of the statuses that the layer gives of its own, with no errno behind them.
const struct
{
	status_t status;
	const char* words;
} own_status_words[] = {
	{B_ERROR, "General system error"},
	{B_BAD_DATA, "Damaged data"},
	{B_BAD_TYPE, "Wrong type"},
	{B_BAD_INDEX, "Index out of range"},
	{B_NAME_NOT_FOUND, "No such name"},
	{B_NO_INIT, "Not set up"},
	{B_NOT_A_MESSAGE, "Not a message"},
	{B_MISMATCHED_VALUES, "Mismatched values"},
	{B_BUFFER_OVERFLOW, "Value too large"},
	{B_UNSUPPORTED, "Of a kind that is not read"},
};

} // namespace

status_t status_from_errno(int error)
{
	if (error == 0)
		return B_OK;
	for (const auto& row : errno_statuses) {
		if (row.error == error)
			return row.status;
	}
	return B_ERROR;
}

std::string status_words(status_t status)
{
	if (status == B_OK)
		return "No error";
	for (const auto& row : errno_statuses) {
		if (row.status == status)
			return strerror(row.error);
	}
	for (const auto& row : own_status_words) {
		if (row.status == status)
			return row.words;
	}
	return "an unknown error";
}
