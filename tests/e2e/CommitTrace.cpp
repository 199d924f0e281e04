/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Preloaded into a program, writes each fsync and renameat it makes, in order, to the file
// named by KESWOLD_TRACE: "fsync PATH SIZE" for a file, "fsync PATH/" for a folder,
// "rename FROM TO" with the names as given.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void trace(const std::string& line)
{
	const char* path = getenv("KESWOLD_TRACE");
	if (path == NULL)
		return;
	int saved_errno = errno;
	int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
	if (fd >= 0) {
		std::string text = line + "\n";
		ssize_t written = write(fd, text.data(), text.size());
		(void)written;
		close(fd);
	}
	errno = saved_errno;
}

std::string path_of(int fd)
{
	char target[4096];
	std::string link = "/proc/self/fd/" + std::to_string(fd);
	ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
	return length < 0 ? "?" : std::string(target, size_t(length));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
	struct stat st;
	if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
		trace("fsync " + path_of(fd) + "/");
	else
		trace("fsync " + path_of(fd) + " " + std::to_string(st.st_size));
	auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
	return real(fd);
}

extern "C" __attribute__((visibility("default"))) int renameat(
	int from_folder, const char* from, int to_folder, const char* to)
{
	trace(std::string("rename ") + from + " " + to);
	auto real =
		reinterpret_cast<int (*)(int, const char*, int, const char*)>(dlsym(RTLD_NEXT, "renameat"));
	return real(from_folder, from, to_folder, to);
}
