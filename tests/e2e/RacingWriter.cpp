/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Preloaded into tracker-host, plays another program that rewrites a folder's column layout
// while an add-on reads it, at the worst moment, once:
//  KESWOLD_RACE=grow    right after the first whole read of "_trk/columns_le" (the add-on's
//                       size query), the value grows to 3,000 bytes;
//  KESWOLD_RACE=vanish  the first size query of "_trk/columns_le" finds nothing, as if the
//                       value were being replaced at that moment.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/types.h>
#include <sys/xattr.h>

namespace {

const char columns_xattr[] = "user.haiku._trk%\\columns_le";
bool raced = false;

typedef ssize_t (*fgetxattr_function)(int, const char*, void*, size_t);

} // namespace

extern "C" __attribute__((visibility("default"))) ssize_t fgetxattr(
	int fd, const char* name, void* value, size_t size)
{
	static fgetxattr_function real = fgetxattr_function(dlsym(RTLD_NEXT, "fgetxattr"));
	const char* race = getenv("KESWOLD_RACE");
	bool target = !raced && race != NULL && strcmp(name, columns_xattr) == 0;
	if (target && strcmp(race, "vanish") == 0 && value == NULL) {
		raced = true;
		errno = ENODATA;
		return -1;
	}
	ssize_t got = real(fd, name, value, size);
	if (target && strcmp(race, "grow") == 0 && value != NULL && got >= 0) {
		raced = true;
		// The type code of the stored value, then 3,000 bytes.
		std::string grown(value == NULL ? "" : std::string(static_cast<char*>(value), 4));
		grown.append(3000, 'g');
		fsetxattr(fd, name, grown.data(), grown.size(), 0);
	}
	return got;
}
