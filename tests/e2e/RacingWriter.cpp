/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Preloaded into tracker-host, plays another program that rewrites a folder's settings while
// an add-on works on it, at the worst moment:
//  KESWOLD_RACE=grow       right after the first whole read of "_trk/columns_le" (the
//                          add-on's size query), the value grows to 3,000 bytes, once;
//  KESWOLD_RACE=grow-back  likewise, and after the next whole read (the add-on's read) the
//                          old value is written back, once;
//  KESWOLD_RACE=churn      after every whole read of "_trk/columns_le" the value is
//                          rewritten, each time to another size, so that it never settles;
//  KESWOLD_RACE=vanish     the first read of "_trk/columns_le" (within the add-on's size
//                          query) finds nothing, as if the value were being replaced at
//                          that moment;
//  KESWOLD_RACE=reframe    when the clipboard's commit renames its new store into place, a
//                          new window frame is written to the folder KESWOLD_RACE_FOLDER;
//  KESWOLD_RACE=lengthen   at that moment 16 bytes are appended to the column layout of
//                          KESWOLD_RACE_FOLDER, whose first bytes stay as they were.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/types.h>
#include <sys/xattr.h>

namespace {

const char columns_xattr[] = "user.haiku._trk%\\columns_le";
const char frame_xattr[] = "user.haiku._trk%\\windframe";
bool raced = false;
int whole_reads = 0;
std::string old_value;

typedef ssize_t (*fgetxattr_function)(int, const char*, void*, size_t);
typedef int (*renameat_function)(int, const char*, int, const char*);

bool race_is(const char* mode)
{
	const char* race = getenv("KESWOLD_RACE");
	return race != NULL && strcmp(race, mode) == 0;
}

} // namespace

// The frame that "reframe" writes: the type code, then four floats.
extern "C" __attribute__((visibility("default"))) int renameat(
	int from_folder, const char* from, int to_folder, const char* to)
{
	static renameat_function real = renameat_function(dlsym(RTLD_NEXT, "renameat"));
	int done = real(from_folder, from, to_folder, to);
	const char* folder = getenv("KESWOLD_RACE_FOLDER");
	if (done == 0 && race_is("reframe") && folder != NULL && !raced) {
		raced = true;
		const float frame[4] = {1, 2, 301, 202};
		std::string value("TCER", 4);
		value.append(reinterpret_cast<const char*>(frame), sizeof(frame));
		setxattr(folder, frame_xattr, value.data(), value.size(), 0);
	}
	if (done == 0 && race_is("lengthen") && folder != NULL && !raced) {
		raced = true;
		static char value[65536];
		ssize_t size = getxattr(folder, columns_xattr, value, sizeof(value) - 16);
		if (size >= 0) {
			memset(value + size, 'l', 16);
			setxattr(folder, columns_xattr, value, size_t(size) + 16, 0);
		}
	}
	return done;
}

extern "C" __attribute__((visibility("default"))) ssize_t fgetxattr(
	int fd, const char* name, void* value, size_t size)
{
	static fgetxattr_function real = fgetxattr_function(dlsym(RTLD_NEXT, "fgetxattr"));
	const char* race = getenv("KESWOLD_RACE");
	bool target = !raced && race != NULL && strcmp(name, columns_xattr) == 0;
	if (target && strcmp(race, "vanish") == 0) {
		raced = true;
		errno = ENODATA;
		return -1;
	}
	ssize_t got = real(fd, name, value, size);
	bool columns = race != NULL && strcmp(name, columns_xattr) == 0;
	if (columns && strcmp(race, "churn") == 0 && value != NULL && got >= 4) {
		// The type code of the stored value, then another number of bytes each time.
		std::string rewritten(static_cast<char*>(value), 4);
		rewritten.append(size_t(100 + 7 * ++whole_reads), 'c');
		fsetxattr(fd, name, rewritten.data(), rewritten.size(), 0);
		return got;
	}
	if (columns && strcmp(race, "grow-back") == 0 && value != NULL && got >= 0 && whole_reads < 2) {
		if (++whole_reads == 1) {
			old_value.assign(static_cast<char*>(value), size_t(got));
			std::string grown(old_value.substr(0, 4));
			grown.append(3000, 'g');
			fsetxattr(fd, name, grown.data(), grown.size(), 0);
		} else {
			fsetxattr(fd, name, old_value.data(), old_value.size(), 0);
		}
		return got;
	}
	if (target && strcmp(race, "grow") == 0 && value != NULL && got >= 0) {
		raced = true;
		// The type code of the stored value, then 3,000 bytes.
		std::string grown(value == NULL ? "" : std::string(static_cast<char*>(value), 4));
		grown.append(3000, 'g');
		fsetxattr(fd, name, grown.data(), grown.size(), 0);
	}
	return got;
}
