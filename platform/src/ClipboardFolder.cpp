/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "ClipboardFolder.h"

#include "HostClipboard.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Finds, checks and opens the folder that holds the clipboard, and tells whether a named store
// lies in it. The path is chosen from the environment, split into parent and name, and the parent
// is reached one component at a time from "/", each step opened relative to the folder just
// checked. Only then is the last folder opened or made, and its owner and mode are read from the
// open descriptor, so that what was checked is what the caller gets. A refusal ends in one warning
// line on standard error and a descriptor that is not valid.
void clipboard_warning(const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	fprintf(stderr, "%s: ", program_invocation_short_name);
	vfprintf(stderr, format, arguments);
	fputc('\n', stderr);
	va_end(arguments);
}

std::string clipboard_folder_path()
{
	// An empty variable counts as unset. A relative path is handed back as it is and refused later
	// by open_clipboard_folder(), whereas a relative XDG_RUNTIME_DIR is passed over here.
	const char* configured = getenv("BE_CLIPBOARD_DIR");
	if (configured != NULL && configured[0] != '\0')
		return configured;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != NULL && runtime[0] == '/')
		return std::string(runtime) + "/be-clipboard";
	// The effective user id keeps users apart in the shared /tmp, and is the same id that the
	// owner checks compare with.
	return "/tmp/be-clipboard-" + std::to_string(geteuid());
}

namespace {

// Splits a clipboard folder's path into its parent and its own name. Trailing "/" and "/."
// are dropped, so that every spelling names the entry itself and a symbolic link in that
// place is seen as one rather than followed.
bool split_folder_path(const std::string& path, std::string& parent, std::string& name)
{
	std::string trimmed = path;
	// "/tmp/clip/./" loses "/", then "/.", and leaves "/tmp/clip": parent "/tmp", name "clip". The
	// size tests keep "/" and "/." from shrinking to nothing; both are then refused for their
	// name.
	for (;;) {
		if (trimmed.size() > 1 && trimmed.back() == '/')
			trimmed.pop_back();
		else if (trimmed.size() > 2 && trimmed.compare(trimmed.size() - 2, 2, "/.") == 0)
			trimmed.resize(trimmed.size() - 2);
		else
			break;
	}
	size_t slash = trimmed.rfind('/');
	name = trimmed.substr(slash + 1);
	if (name.empty() || name == "." || name == "..")
		return false;
	// For "/clip" the slash is at 0 and an empty parent would result, so "/" is given. The path
	// must be absolute, which the caller has checked: without a slash there is no parent to cut
	// off.
	parent = slash == 0 ? "/" : trimmed.substr(0, slash);
	return true;
}

// Another user who owns or may write a folder on the way could swap what comes after it for
// a folder of their own; a sticky folder such as /tmp lets nobody but an entry's owner move
// it. which names the folder in the messages: the parent, or one further up.
bool folder_on_the_way_is_safe(
	int fd, const std::string& which, bool is_parent, const std::string& path)
{
	struct stat st;
	if (fstat(fd, &st) != 0) {
		clipboard_warning("cannot open %s on the way to the clipboard folder %s: %s", which.c_str(),
			path.c_str(), strerror(errno));
		return false;
	}
	std::string whose = is_parent ? "its parent" : which + ", on its way,";
	// Root is accepted beside the user, since folders such as "/" and /tmp belong to root.
	if (st.st_uid != geteuid() && st.st_uid != 0) {
		clipboard_warning("refusing the clipboard folder %s: %s belongs to another user",
			path.c_str(), whose.c_str());
		return false;
	}
	// Mode 1777 passes because of the sticky bit; 0775 without it is refused, as the group may
	// write.
	if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
		char mode[8];
		snprintf(mode, sizeof(mode), "%04o", unsigned(st.st_mode & 07777));
		clipboard_warning(
			"refusing the clipboard folder %s: others may write %s (mode %s) and it is not "
			"sticky",
			path.c_str(), is_parent ? "its parent" : which.c_str(), mode);
		return false;
	}
	return true;
}

// Opens the clipboard folder's parent one folder at a time from "/", following no symbolic
// link at any step, and checks every folder on the way.
unique_fd open_parent_on_a_safe_path(const std::string& parent_path, const std::string& path)
{
	// O_PATH asks for no read permission on the folders passed through; such a descriptor still
	// serves fstat() and openat().
	unique_fd current(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
	std::vector<std::string> components;
	for (size_t start = 1; start < parent_path.size();) {
		// find() gives npos after the last slash, so min() ends the last component at the end of
		// the path. "/a//b/./c" gives a, b and c; ".." is kept and walked like any other step.
		size_t end = std::min(parent_path.find('/', start), parent_path.size());
		std::string component = parent_path.substr(start, end - start);
		if (!component.empty() && component != ".")
			components.push_back(component);
		start = end + 1;
	}
	std::string reached = "/";
	// With n components, n + 1 folders are checked, "/" first and the parent last. For "/run/user"
	// these are "/", "/run" and "/run/user", and the last is returned at step 2.
	for (size_t step = 0;; step++) {
		if (!current.valid()) {
			clipboard_warning("cannot open %s on the way to the clipboard folder %s: %s",
				reached.c_str(), path.c_str(), strerror(errno));
			return unique_fd();
		}
		if (!folder_on_the_way_is_safe(current.get(), reached, step == components.size(), path))
			return unique_fd();
		if (step == components.size())
			return current;
		const std::string& component = components[step];
		unique_fd next(openat(
			current.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
		// Kept at once, because building the string and fstatat() may change errno before it is
		// reported.
		int error = errno;
		reached = (reached == "/" ? "" : reached) + "/" + component;
		struct stat st;
		// With O_DIRECTORY and O_NOFOLLOW a link may fail with ENOTDIR as well as ELOOP, and a
		// plain file gives ENOTDIR too, so the entry itself is looked at to tell them apart.
		if (!next.valid() && (error == ELOOP || error == ENOTDIR) &&
			fstatat(current.get(), component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
			S_ISLNK(st.st_mode)) {
			clipboard_warning(
				"refusing the clipboard folder %s: %s, on its way, is a symbolic link",
				path.c_str(), reached.c_str());
			return unique_fd();
		}
		// A failed open is reported at the top of the next turn, which reads errno.
		errno = error;
		current = std::move(next);
	}
}

} // namespace

unique_fd open_clipboard_folder(const std::string& path, bool* missing)
{
	if (path[0] != '/') {
		clipboard_warning(
			"refusing the clipboard folder %s: it must be an absolute path", path.c_str());
		return unique_fd();
	}
	std::string parent_path, name;
	if (!split_folder_path(path, parent_path, name)) {
		clipboard_warning(
			"refusing the clipboard folder %s: it must end in the folder's own name", path.c_str());
		return unique_fd();
	}
	unique_fd parent = open_parent_on_a_safe_path(parent_path, path);
	if (!parent.valid())
		return unique_fd();

	const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
	unique_fd folder(openat(parent.get(), name.c_str(), flags));
	// The parent is open by now, so ENOENT means that only the last folder is lacking. A missing
	// parent has already failed with a warning and does not set missing.
	if (!folder.valid() && errno == ENOENT && missing != nullptr) {
		*missing = true;
		return unique_fd();
	}
	if (!folder.valid() && errno == ENOENT) {
		// EEXIST means that another process made the entry since the first open. It is opened
		// below and must pass the same checks as a folder found at once.
		if (mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
			clipboard_warning(
				"cannot make the clipboard folder %s: %s", path.c_str(), strerror(errno));
			return unique_fd();
		}
		folder.reset(openat(parent.get(), name.c_str(), flags));
	}
	if (!folder.valid()) {
		int error = errno;
		struct stat st;
		// The link test comes before the plain ENOTDIR case, which would otherwise report a link
		// as something that is not a folder.
		if (error == ELOOP ||
			(error == ENOTDIR &&
				fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
				S_ISLNK(st.st_mode)))
			clipboard_warning(
				"refusing the clipboard folder %s: it is a symbolic link", path.c_str());
		else if (error == ENOTDIR)
			clipboard_warning("refusing the clipboard folder %s: it is not a folder", path.c_str());
		else
			clipboard_warning(
				"cannot open the clipboard folder %s: %s", path.c_str(), strerror(error));
		return unique_fd();
	}
	struct stat st;
	if (fstat(folder.get(), &st) != 0) {
		clipboard_warning("cannot open the clipboard folder %s: %s", path.c_str(), strerror(errno));
		return unique_fd();
	}
	if (st.st_uid != geteuid()) {
		clipboard_warning(
			"refusing the clipboard folder %s: it belongs to another user", path.c_str());
		return unique_fd();
	}
	// Any permission bit for group or others refuses the folder: 0700 passes, 0750 does not. The
	// mode is not repaired here.
	if ((st.st_mode & 077) != 0) {
		char mode[8];
		snprintf(mode, sizeof(mode), "%04o", unsigned(st.st_mode & 07777));
		clipboard_warning(
			"refusing the clipboard folder %s: others may use it (mode %s); it must be 0700",
			path.c_str(), mode);
		return unique_fd();
	}
	return folder;
}

// Looks without making anything: a folder that does not exist yet holds no store and counts as
// absent, while one that fails a check is refused, its warning already given.
host_clipboard_store host_clipboard_store_state(const char* name)
{
	bool missing = false;
	unique_fd folder = open_clipboard_folder(clipboard_folder_path(), &missing);
	if (missing)
		return host_clipboard_store::absent;
	if (!folder.valid())
		return host_clipboard_store::refused;
	std::string store_name = std::string(name) + ".clip";
	struct stat st;
	// The store's entry is not opened, and a link in its place counts as present. Any failure of
	// the lookup reads as absent.
	return fstatat(folder.get(), store_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
		? host_clipboard_store::present
		: host_clipboard_store::absent;
}
