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
#include <cstring>
#include <fcntl.h>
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

// The most symbolic links that a traversal follows, as on the platform.
const int most_links_followed = 16;

} // namespace

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == NULL || path[0] == '\0' || ref == NULL)
		return B_BAD_VALUE;
	// The host's path limit, PATH_MAX with the NUL: paths that long are ordinary here.
	if (strnlen(path, PATH_MAX) == PATH_MAX)
		return B_NAME_TOO_LONG;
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

BEntry::BEntry() : status_(B_NO_INIT), folder_fd_(-1) {}

BEntry::BEntry(const entry_ref* ref, bool traverse) : BEntry()
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const char* path, bool traverse) : BEntry()
{
	SetTo(path, traverse);
}

BEntry::BEntry(const BEntry& entry) : BEntry()
{
	*this = entry;
}

BEntry::~BEntry()
{
	if (folder_fd_ >= 0)
		close(folder_fd_);
}

BEntry& BEntry::operator=(const BEntry& entry)
{
	if (this == &entry)
		return *this;
	Unset();
	if (entry.status_ != B_OK)
		return *this;
	path_ = entry.path_;
	name_ = entry.name_;
	status_ = entry.status_;
	if (folder_fd_ >= 0)
		close(folder_fd_);
	folder_fd_ = entry.folder_fd_ >= 0 ? fcntl(entry.folder_fd_, F_DUPFD_CLOEXEC, 0) : -1;
	folder_path_ = folder_fd_ >= 0 ? entry.folder_path_ : std::string();
	if (folder_fd_ < 0)
		status_ = open_folder();
	return *this;
}

status_t BEntry::InitCheck() const
{
	return status_;
}

status_t BEntry::open_folder()
{
	size_t slash = path_.rfind('/');
	std::string folder = slash == 0 ? "/" : path_.substr(0, slash);
	name_ = slash + 1 == path_.size() ? "." : path_.substr(slash + 1);
	if (folder_fd_ >= 0 && folder == folder_path_)
		return B_OK;
	if (folder_fd_ >= 0)
		close(folder_fd_);
	folder_path_.clear();
	folder_fd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (folder_fd_ < 0)
		return status_from_errno(errno);
	folder_path_ = folder;
	return B_OK;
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
	path_ = ref->path;
	status_t status = open_folder();
	if (status != B_OK) {
		Unset();
		return status_ = status;
	}
	struct stat st;
	int looked = fstatat(folder_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW);
	for (int followed = 0; looked == 0 && traverse && S_ISLNK(st.st_mode); followed++) {
		if (followed == most_links_followed) {
			Unset();
			return status_ = B_LINK_LIMIT;
		}
		std::vector<char> target(size_t(st.st_size) + 2);
		ssize_t length = readlinkat(folder_fd_, name_.c_str(), target.data(), target.size());
		status = length < 0                       ? status_from_errno(errno)
			: size_t(length) >= target.size() - 1 ? B_BUSY
			: length == 0                         ? B_ENTRY_NOT_FOUND
												  : B_OK;
		std::string text;
		if (status == B_OK) {
			text.assign(target.data(), size_t(length));
			if (text[0] != '/')
				text = folder_path_ + (folder_path_ == "/" ? "" : "/") + text;
			entry_ref next;
			status = get_ref_for_path(text.c_str(), &next);
			if (status == B_OK) {
				path_ = next.path;
				status = open_folder();
			}
		}
		if (status != B_OK) {
			Unset();
			return status_ = status;
		}
		looked = fstatat(folder_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW);
		// A link whose target is missing cannot be traversed.
		if (looked != 0 && errno == ENOENT) {
			Unset();
			return status_ = B_ENTRY_NOT_FOUND;
		}
	}
	// An entry that does not exist may still be named: its folder is open.
	if (looked != 0 && errno != ENOENT) {
		status = status_from_errno(errno);
		Unset();
		return status_ = status;
	}
	return status_ = B_OK;
}

void BEntry::Unset()
{
	// The folder stays open for the next entry of the same folder.
	path_.clear();
	name_.clear();
	status_ = B_NO_INIT;
}

bool BEntry::Exists() const
{
	struct stat st;
	return status_ == B_OK && fstatat(folder_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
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
	if (fstatat(folder_fd_, name_.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0)
		return status_from_errno(errno);
	return B_OK;
}
