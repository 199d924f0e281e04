#include <Entry.h>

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

// "." and empty components dropped, ".." taking one component back; never above "/".
std::string normalise(const std::string& absolute)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= absolute.size()) {
		size_t end = absolute.find('/', start);
		if (end == std::string::npos)
			end = absolute.size();
		std::string part = absolute.substr(start, end - start);
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		start = end + 1;
	}
	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	return result.empty() ? "/" : result;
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
	std::string absolute = path;
	if (absolute[0] != '/') {
		std::string folder = working_folder();
		if (folder.empty())
			return status_from_errno(errno);
		absolute = folder + "/" + absolute;
	}
	ref->path = normalise(absolute);
	return B_OK;
}

BEntry::BEntry() : status_(B_NO_INIT) {}

BEntry::BEntry(const entry_ref* ref, bool traverse) : status_(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const char* path, bool traverse) : status_(B_NO_INIT)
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
	if (ref == NULL || ref->path.empty() || ref->path[0] != '/')
		return status_ = B_BAD_VALUE;

	struct stat st;
	if (lstat(ref->path.c_str(), &st) != 0) {
		// An entry that does not exist may still be named, as long as its folder exists;
		// there is nothing to traverse then.
		if (errno == ENOENT && !traverse && parent_is_folder(ref->path)) {
			path_ = ref->path;
			return status_ = B_OK;
		}
		return status_ = status_from_errno(errno);
	}
	if (traverse && S_ISLNK(st.st_mode)) {
		std::unique_ptr<char, decltype(&free)> target(realpath(ref->path.c_str(), NULL), free);
		if (!target)
			return status_ = status_from_errno(errno);
		path_ = target.get();
	} else {
		path_ = ref->path;
	}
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
		return status_;
	ref->path = path_;
	return B_OK;
}

status_t BEntry::GetStat(struct stat* st) const
{
	if (status_ != B_OK)
		return status_;
	if (lstat(path_.c_str(), st) != 0)
		return status_from_errno(errno);
	return B_OK;
}
