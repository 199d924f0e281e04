/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <StorageDefs.h>

#include "HostStatus.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string working_folder()
{
	std::vector<char> buffer(PATH_MAX);
	while (getcwd(buffer.data(), buffer.size()) == NULL) {
		if (errno != ERANGE)
			return std::string();
		buffer.resize(buffer.size() * 2);
	}
	return std::string(buffer.data());
}

// The folder that path names, as the kernel reaches it: every link and ".." followed.
status_t resolve_folder(const std::string& path, std::string* folder)
{
	std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), NULL), free);
	if (!resolved)
		return status_from_errno(errno);
	*folder = resolved.get();
	return B_OK;
}

bool parent_is_folder(const std::string& path)
{
	std::string::size_type slash = path.find_last_of('/');
	std::string parent = slash == 0 ? "/" : path.substr(0, slash);
	struct stat st;
	return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The most symbolic links that a traversal follows, as on the platform.
const int most_links_followed = 16;

} // namespace

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == NULL || path[0] == '\0' || ref == NULL)
		return B_BAD_VALUE;
	std::string absolute = path;
	if (absolute[0] != '/') {
		std::string folder = working_folder();
		if (folder.empty())
			return status_from_errno(errno);
		absolute = folder + "/" + absolute;
	}
	// A path that ends in "/", "." or ".." names the folder itself, resolved whole; any other
	// names the entry of its last component in the folder before it, which is resolved, so
	// that two refs of one entry are one path however they were spelt. The last component is
	// kept as it is: a link stays the link.
	size_t end = absolute.find_last_not_of('/');
	if (end == std::string::npos) {
		ref->path = "/";
		return B_OK;
	}
	size_t slash = absolute.rfind('/', end);
	std::string name = absolute.substr(slash + 1, end - slash);
	std::string folder;
	if (end + 1 < absolute.size() || name == "." || name == "..") {
		status_t status = resolve_folder(absolute, &folder);
		if (status != B_OK)
			return status;
		ref->path = folder;
		return B_OK;
	}
	if (name.size() >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	status_t status = resolve_folder(absolute.substr(0, slash + 1), &folder);
	if (status != B_OK)
		return status;
	ref->path = (folder == "/" ? "" : folder) + "/" + name;
	return B_OK;
}

BEntry::BEntry() : status_(B_NO_INIT) {}

BEntry::BEntry(const entry_ref* ref, bool traverse) : BEntry()
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const char* path, bool traverse) : BEntry()
{
	SetTo(path, traverse);
}

BEntry::~BEntry() = default;

status_t BEntry::InitCheck() const
{
	return status_;
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	entry_ref ref;
	status_t status = get_ref_for_path(path, &ref);
	if (status != B_OK) {
		Unset();
		return status_ = status;
	}
	return SetTo(&ref, traverse);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	Unset();
	if (ref == NULL)
		return status_ = B_BAD_VALUE;
	if (ref->path.empty())
		return status_ = B_ENTRY_NOT_FOUND;
	if (ref->path[0] != '/')
		return status_ = B_BAD_VALUE;

	// A traversed entry that is a link stands for the entry its chain of links ends at.
	entry_ref entry = *ref;
	struct stat st;
	int looked = lstat(entry.path.c_str(), &st);
	for (int followed = 0; looked == 0 && traverse && S_ISLNK(st.st_mode); followed++) {
		if (followed == most_links_followed)
			return status_ = B_LINK_LIMIT;
		std::vector<char> target(size_t(st.st_size) + 2);
		ssize_t length = readlink(entry.path.c_str(), target.data(), target.size());
		if (length < 0)
			return status_ = status_from_errno(errno);
		if (size_t(length) >= target.size() - 1)
			return status_ = B_BUSY;
		std::string text(target.data(), size_t(length));
		if (text.empty())
			return status_ = B_ENTRY_NOT_FOUND;
		if (text[0] != '/')
			text = entry.path.substr(0, entry.path.rfind('/') + 1) + text;
		status_t status = get_ref_for_path(text.c_str(), &entry);
		if (status != B_OK)
			return status_ = status;
		looked = lstat(entry.path.c_str(), &st);
		// A link whose target is missing cannot be traversed.
		if (looked != 0 && errno == ENOENT)
			return status_ = B_ENTRY_NOT_FOUND;
	}
	if (looked != 0) {
		// An entry that does not exist may still be named, as long as its folder exists.
		int error = errno;
		if (error != ENOENT || !parent_is_folder(entry.path))
			return status_ = status_from_errno(error);
	}
	path_ = entry.path;
	return status_ = B_OK;
}

void BEntry::Unset()
{
	path_.clear();
	status_ = B_NO_INIT;
}

bool BEntry::Exists() const
{
	struct stat st;
	return status_ == B_OK && lstat(path_.c_str(), &st) == 0;
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	if (status_ != B_OK)
		return B_NO_INIT;
	ref->path = path_;
	return B_OK;
}

status_t BEntry::GetStat(struct stat* st) const
{
	if (status_ != B_OK)
		return B_NO_INIT;
	if (st == NULL)
		return B_BAD_VALUE;
	if (lstat(path_.c_str(), st) != 0)
		return status_from_errno(errno);
	return B_OK;
}
