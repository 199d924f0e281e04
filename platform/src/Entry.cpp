/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>

#include "HostStatus.h"

#include <algorithm>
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

// "." and empty components dropped, ".." taking one component back; never above "/".
std::string normalise(const std::string& absolute)
{
	std::string result;
	result.reserve(absolute.size());
	size_t start = 0;
	while (start < absolute.size()) {
		size_t end = absolute.find('/', start);
		if (end == std::string::npos)
			end = absolute.size();
		size_t length = end - start;
		if (length == 2 && absolute.compare(start, 2, "..") == 0)
			result.erase(std::min(result.size(), result.rfind('/')));
		else if (length > 0 && !(length == 1 && absolute[start] == '.'))
			result.append(1, '/').append(absolute, start, length);
		start = end + 1;
	}
	return result.empty() ? "/" : result;
}

// An absolute path without empty, "." or ".." components and without a trailing "/".
bool is_normal(const char* path)
{
	for (const char* c = path; *c != '\0'; c++) {
		if (c[0] != '/')
			continue;
		if (c[1] == '/' || (c[1] == '\0' && c != path) ||
			(c[1] == '.' &&
				(c[2] == '/' || c[2] == '\0' || (c[2] == '.' && (c[3] == '/' || c[3] == '\0')))))
			return false;
	}
	return true;
}

bool parent_is_folder(const std::string& path)
{
	std::string::size_type slash = path.find_last_of('/');
	std::string parent = slash == 0 ? "/" : path.substr(0, slash);
	struct stat st;
	return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == NULL || path[0] == '\0' || ref == NULL)
		return B_BAD_VALUE;
	if (path[0] == '/' && is_normal(path)) {
		// An entry is named within a folder that exists.
		if (!parent_is_folder(path))
			return B_ENTRY_NOT_FOUND;
		ref->path = path;
		return B_OK;
	}
	std::string absolute = path;
	if (absolute[0] != '/') {
		std::string folder = working_folder();
		if (folder.empty())
			return status_from_errno(errno);
		absolute = folder + "/" + absolute;
	}
	// Without "..", the text names the same folder as the kernel's walk does, links and
	// all. A ".." goes back from where the kernel has got to, which after a link is not
	// where the text says: such a parent, and a path that ends in "/", "." or "..", which
	// names the folder itself, are resolved by the file system.
	size_t end = absolute.find_last_not_of('/');
	bool names_folder_itself = end + 1 < absolute.size();
	size_t slash = absolute.rfind('/', end);
	std::string name = absolute.substr(slash + 1, end - slash);
	std::string parent = absolute.substr(0, slash + 1);
	if (name == "." || name == "..")
		names_folder_itself = true;
	bool climbs = absolute.find("/../") != std::string::npos;
	if (!names_folder_itself && !climbs) {
		std::string normal = normalise(absolute);
		if (!parent_is_folder(normal))
			return B_ENTRY_NOT_FOUND;
		ref->path = normal;
		return B_OK;
	}
	std::unique_ptr<char, decltype(&free)> resolved(
		realpath(names_folder_itself ? absolute.c_str() : parent.c_str(), NULL), free);
	if (!resolved)
		return status_from_errno(errno);
	std::string folder = resolved.get();
	if (names_folder_itself)
		ref->path = folder;
	else
		ref->path = (folder == "/" ? "" : folder) + "/" + name;
	return B_OK;
}

BEntry::BEntry() : status_(B_NO_INIT), traversed_(false), node_known_(false), node_() {}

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
	if (path != NULL && path[0] == '\0') {
		Unset();
		return status_ = B_ENTRY_NOT_FOUND;
	}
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

	// The entry itself first; a traversed entry that is a link then looks at its target.
	int looked = lstat(ref->path.c_str(), &node_);
	if (looked == 0 && traverse && S_ISLNK(node_.st_mode)) {
		looked = stat(ref->path.c_str(), &node_);
		// A link whose target is missing cannot be traversed.
		if (looked != 0)
			return status_ = status_from_errno(errno);
		traversed_ = true;
	}
	if (looked != 0) {
		// An entry that does not exist may still be named, as long as its folder exists.
		int error = errno;
		if (error == ENOENT && parent_is_folder(ref->path)) {
			path_ = ref->path;
			return status_ = B_OK;
		}
		return status_ = status_from_errno(error);
	}
	path_ = ref->path;
	node_known_ = true;
	return status_ = B_OK;
}

void BEntry::Unset()
{
	path_.clear();
	status_ = B_NO_INIT;
	traversed_ = false;
	node_known_ = false;
}

bool BEntry::Exists() const
{
	struct stat st;
	if (status_ != B_OK)
		return false;
	return (traversed_ ? stat(path_.c_str(), &st) : lstat(path_.c_str(), &st)) == 0;
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	if (status_ != B_OK)
		return status_;
	if (!traversed_) {
		ref->path = path_;
		return B_OK;
	}
	std::unique_ptr<char, decltype(&free)> target(realpath(path_.c_str(), NULL), free);
	if (!target)
		return status_from_errno(errno);
	ref->path = target.get();
	return B_OK;
}

status_t BEntry::GetStat(struct stat* st) const
{
	if (status_ != B_OK)
		return status_;
	if (!node_known_)
		return B_ENTRY_NOT_FOUND;
	*st = node_;
	return B_OK;
}
