/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Preloaded into a tool, ends it with SIGTERM at its first fsync, while a file is being
// written, as a user stopping a long build would.
#include <cerrno>
#include <csignal>

extern "C" __attribute__((visibility("default"))) int fsync(int)
{
	raise(SIGTERM);
	errno = EIO;
	return -1;
}
