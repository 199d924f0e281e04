/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "HostStatus.h"

#include <cerrno>

status_t status_from_errno(int error)
{
	switch (error) {
	case 0:
		return B_OK;
	case ENOENT:
	case ENODATA:
		return B_ENTRY_NOT_FOUND;
	case EACCES:
		return B_PERMISSION_DENIED;
	case EPERM:
		return B_NOT_ALLOWED;
	case ENOSPC:
	case EDQUOT:
	case E2BIG:
		return B_DEVICE_FULL;
	case ENOMEM:
		return B_NO_MEMORY;
	case EROFS:
		return B_READ_ONLY_DEVICE;
	case ENOTDIR:
		return B_NOT_A_DIRECTORY;
	case EISDIR:
		return B_IS_A_DIRECTORY;
	case EEXIST:
		return B_FILE_EXISTS;
	case ENAMETOOLONG:
	case ERANGE:
		return B_NAME_TOO_LONG;
	case ELOOP:
		return B_LINK_LIMIT;
	case EMFILE:
	case ENFILE:
		return B_NO_MORE_FDS;
	case EXDEV:
		return B_CROSS_DEVICE_LINK;
	case ENOTEMPTY:
		return B_DIRECTORY_NOT_EMPTY;
	case EBUSY:
		return B_BUSY;
	case EINVAL:
		return B_BAD_VALUE;
	case EINTR:
		return B_INTERRUPTED;
	case ETIMEDOUT:
		return B_TIMED_OUT;
	case EAGAIN:
		return B_WOULD_BLOCK;
	case EIO:
		return B_IO_ERROR;
	case EBADF:
		return B_FILE_ERROR;
	case ENOTSUP:
		return B_NOT_SUPPORTED;
	default:
		return B_ERROR;
	}
}
