/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Preloaded into a tool, makes every attribute list unreadable, as a failing disk would.
#include <cerrno>
#include <sys/types.h>

extern "C" __attribute__((visibility("default"))) ssize_t flistxattr(int, char*, size_t)
{
	errno = EIO;
	return -1;
}
