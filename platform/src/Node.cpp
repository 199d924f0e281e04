/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <Node.h>
#include <StorageDefs.h>
#include <fs_attr.h>

#include "Attributes.h"
#include "FaultSeam.h"
#include "HostStatus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// B_BAD_VALUE for no name, B_NAME_TOO_LONG for one past the platform's limit.
status_t attribute_name_status(const char* name)
{
	if (name == NULL || name[0] == '\0')
		return B_BAD_VALUE;
	// A name of exactly B_ATTR_NAME_LENGTH bytes is already too long, since the limit counts the
	// closing NUL.
	return strlen(name) < B_ATTR_NAME_LENGTH ? B_OK : B_NAME_TOO_LONG;
}

// An attribute is stored under its encoded name; a foreign one is listed, and so found,
// under its whole extended attribute name.
status_t read_named_value(const xattr_target& target, const char* name, std::vector<char>* value)
{
	// The encoded name goes first, so where both exist it hides a foreign attribute of the same
	// name.
	status_t status = read_attribute_value(target, xattr_name(name).c_str(), value);
	// A long foreign name can be too long once encoded; it is found by its own.
	if ((status == B_ENTRY_NOT_FOUND || status == B_NAME_TOO_LONG) && is_foreign_xattr_name(name))
		status = read_attribute_value(target, name, value);
	return status;
}

} // namespace

// The other constructors delegate here because SetTo and operator= begin by calling Unset, which
// closes any fd_ that is not negative.
BNode::BNode() : fd_(-1), status_(B_NO_INIT), next_attr_name_(0), attr_names_loaded_(false) {}

BNode::BNode(const entry_ref* ref) : BNode()
{
	SetTo(ref);
}

BNode::BNode(const char* path) : BNode()
{
	SetTo(path);
}

BNode::BNode(const BNode& node) : BNode()
{
	*this = node;
}

BNode::~BNode()
{
	Unset();
}

BNode& BNode::operator=(const BNode& node)
{
	// Past this point Unset closes the descriptor that is to be duplicated, so self-assignment has
	// to leave first.
	if (this == &node)
		return *this;
	Unset();
	// A copy of a node that is not open is a node that was never set.
	if (node.status_ != B_OK)
		return *this;
	// Each node owns its descriptor and closes it in Unset, hence a duplicate. The walk over
	// attribute names is not copied: the copy starts its own from the beginning.
	fd_ = fcntl(node.fd_, F_DUPFD_CLOEXEC, 0);
	status_ = fd_ >= 0 ? B_OK : status_from_errno(errno);
	if (status_ == B_OK)
		link_path_ = node.link_path_;
	return *this;
}

status_t BNode::InitCheck() const
{
	return status_;
}

status_t BNode::SetTo(const char* path)
{
	if (path != NULL && path[0] == '\0') {
		// Unset sets status_ to B_NO_INIT, so it has to come before the failure is stored.
		Unset();
		return status_ = B_ENTRY_NOT_FOUND;
	}
	entry_ref ref;
	status_t status = get_ref_for_path(path, &ref);
	if (status != B_OK) {
		Unset();
		return status_ = status;
	}
	return SetTo(&ref);
}

status_t BNode::SetTo(const entry_ref* ref)
{
	// The old node is given up even when the new one fails to open. open_node relies on this too:
	// it overwrites fd_ without closing it and sets link_path_ only for a link.
	Unset();
	if (ref == NULL)
		return status_ = B_BAD_VALUE;
	if (ref->path.empty())
		return status_ = B_ENTRY_NOT_FOUND;
	return status_ = open_node(AT_FDCWD, ref->path.c_str(), ref->path);
}

status_t BNode::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == NULL || entry->InitCheck() != B_OK)
		return status_ = B_BAD_VALUE;
	// Within the folder that the entry holds open, so that its path is not walked again.
	return status_ = open_node(entry->folder_fd_, entry->name_.c_str(), entry->path_);
}

status_t BNode::open_node(int folder, const char* name, const std::string& path)
{
	// Non-blocking, so that a FIFO or a device among the entries cannot stall the open.
	fd_ = openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
	// O_NOFOLLOW reports a link as the last component with ELOOP. The O_PATH descriptor opened
	// instead cannot serve the extended attribute calls, so the path is kept for them. Too many
	// links earlier in the path also give ELOOP, and then the second open fails as well.
	if (fd_ < 0 && errno == ELOOP) {
		// A symbolic link is opened itself, never followed.
		fd_ = openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
		if (fd_ >= 0)
			link_path_ = path;
	}
	if (fd_ < 0)
		return status_from_errno(errno);
	return B_OK;
}

void BNode::Unset()
{
	if (fd_ >= 0)
		close(fd_);
	fd_ = -1;
	link_path_.clear();
	status_ = B_NO_INIT;
	attr_names_.clear();
	next_attr_name_ = 0;
	attr_names_loaded_ = false;
}

status_t BNode::GetStat(struct stat* st) const
{
	if (status_ != B_OK)
		return status_;
	if (fstat(fd_, st) != 0)
		return status_from_errno(errno);
	return B_OK;
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (status_ != B_OK)
		return B_FILE_ERROR;
	if (info == NULL)
		return B_BAD_VALUE;
	if (attribute_name_status(name) != B_OK)
		return attribute_name_status(name);
	std::vector<char> value;
	status_t status = read_named_value(attribute_target(), name, &value);
	if (status != B_OK)
		return status;
	// A stored value is the type code followed by the data, so the size reported leaves out the
	// header.
	memcpy(&info->type, value.data(), attribute_header_size);
	info->size = off_t(value.size() - attribute_header_size);
	return B_OK;
}

ssize_t BNode::ReadAttr(
	const char* name, type_code /*type*/, off_t offset, void* buffer, size_t length) const
{
	if (status_ != B_OK)
		return B_FILE_ERROR;
	if (buffer == NULL)
		return B_BAD_ADDRESS;
	if (offset < 0)
		return B_BAD_VALUE;
	if (attribute_name_status(name) != B_OK)
		return attribute_name_status(name);
	std::vector<char> value;
	status_t status = read_named_value(attribute_target(), name, &value);
	if (status != B_OK)
		return status;
	size_t stored = value.size() - attribute_header_size;
	// Reading at or past the end gives 0 bytes, not an error, and the check keeps the subtraction
	// below from wrapping. With 10 bytes stored, offset 8 and length 5 copy 2.
	if (uint64(offset) >= stored)
		return 0;
	size_t count = std::min(length, stored - size_t(offset));
	if (count > 0)
		memcpy(buffer, value.data() + attribute_header_size + size_t(offset), count);
	return ssize_t(count);
}

ssize_t BNode::WriteAttr(
	const char* name, type_code type, off_t offset, const void* buffer, size_t length)
{
	if (status_ != B_OK)
		return B_FILE_ERROR;
	if (buffer == NULL)
		return B_BAD_ADDRESS;
	// The length has to fit the ssize_t returned, and header, offset and length together must not
	// wrap size_t. Testing the length first keeps the subtraction itself from wrapping.
	if (offset < 0 || length > size_t(std::numeric_limits<ssize_t>::max()) ||
		uint64(offset) > std::numeric_limits<size_t>::max() - attribute_header_size - length)
		return B_BAD_VALUE;
	if (attribute_name_status(name) != B_OK)
		return attribute_name_status(name);

	size_t count = length;
#ifdef BE_HOST_FAULT_SEAM
	// A limit of 0 or more cuts the write short; the smaller count then goes into the stored size
	// and the return value alike.
	ssize_t limit = host_faults::seam::attribute_write_limit();
	if (limit >= 0)
		count = std::min(count, size_t(limit));
#endif

	xattr_name stored_name(name);
	size_t end = attribute_header_size + size_t(offset) + count;
	// A whole new value of the usual small size is put together on the stack.
	char small_value[512];
	std::vector<char> large_value;
	char* value = small_value;
	size_t value_size = end;
	// Out of memory nothing is written.
	try {
		// An extended attribute is replaced as a whole, so a write at an offset merges into the
		// old value first. A write at offset 0 reads nothing and drops whatever the old value held
		// beyond the new length.
		if (offset > 0) {
			status_t status =
				read_attribute_value(attribute_target(), stored_name.c_str(), &large_value);
			if (status == B_ENTRY_NOT_FOUND)
				large_value.assign(attribute_header_size, 0);
			else if (status != B_OK)
				return status;
			// Never shrinks the value, and fills a gap before the offset with zeros. Over 10 bytes
			// of data, 3 bytes at offset 2 leave 10, while 5 bytes at offset 8 make 13.
			large_value.resize(std::max(large_value.size(), end), 0);
			value = large_value.data();
			value_size = large_value.size();
		} else if (end > sizeof(small_value)) {
			large_value.resize(end);
			value = large_value.data();
		}
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// The type given replaces the stored one, also when only part of the data is written.
	memcpy(value, &type, attribute_header_size);
	if (count > 0)
		memcpy(value + attribute_header_size + size_t(offset), buffer, count);

	if (set_xattr(attribute_target(), stored_name.c_str(), value, value_size) != 0)
		return status_from_errno(errno);
	return ssize_t(count);
}

status_t BNode::RemoveAttr(const char* name)
{
	if (status_ != B_OK)
		return B_FILE_ERROR;
	if (attribute_name_status(name) != B_OK)
		return attribute_name_status(name);
	if (remove_xattr(attribute_target(), xattr_name(name).c_str()) == 0)
		return B_OK;
	// ENODATA means nothing is stored under the encoded name, ERANGE that this name is too long.
	// If the second removal fails too, its errno is the one reported.
	if ((errno == ENODATA || errno == ERANGE) && is_foreign_xattr_name(name) &&
		remove_xattr(attribute_target(), name) == 0)
		return B_OK;
	return status_from_errno(errno);
}

status_t BNode::GetNextAttrName(char* buffer)
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	if (status_ != B_OK)
		return B_FILE_ERROR;
	// The names are read once and handed out from that list, so later changes show only after
	// RewindAttrs or a new SetTo. A failed read leaves the list unloaded, and the next call tries
	// again.
	if (!attr_names_loaded_) {
		std::vector<std::string> names;
		status_t status;
		try {
			status = list_attribute_names(&names);
		} catch (const std::bad_alloc&) {
			status = B_NO_MEMORY;
		}
		if (status != B_OK)
			return status;
		attr_names_.swap(names);
		next_attr_name_ = 0;
		attr_names_loaded_ = true;
	}
	if (next_attr_name_ >= attr_names_.size())
		return B_ENTRY_NOT_FOUND;
	const std::string& name = attr_names_[next_attr_name_++];
	// The caller's buffer needs B_ATTR_NAME_LENGTH bytes; list_attribute_names keeps only names
	// that fit it with their NUL.
	memcpy(buffer, name.c_str(), name.size() + 1);
	return B_OK;
}

status_t BNode::list_attribute_names(std::vector<std::string>* names) const
{
	std::vector<char> list;
	for (;;) {
		// The list can grow between asking its size and reading it, which gives ERANGE and another
		// round. An empty list is not read, as a size of 0 would only ask again.
		ssize_t size = list_xattr(attribute_target(), NULL, 0);
		if (size < 0)
			return status_from_errno(errno);
		list.resize(size_t(size));
		ssize_t got = size == 0 ? 0 : list_xattr(attribute_target(), list.data(), list.size());
		if (got >= 0) {
			list.resize(size_t(got));
			break;
		}
		if (errno != ERANGE)
			return status_from_errno(errno);
	}
	// Names lie one after another, each ending in a NUL: "user.a" and "user.b" start at 0 and 7,
	// and the walk ends at 14.
	for (size_t start = 0; start < list.size();) {
		const char* listed = list.data() + start;
		size_t length = strnlen(listed, list.size() - start);
		std::string name;
		if (start + length < list.size() && attribute_name_from_xattr(listed, &name) &&
			name.size() < B_ATTR_NAME_LENGTH)
			names->push_back(name);
		start += length + 1;
	}
	return B_OK;
}

xattr_target BNode::attribute_target() const
{
	// The path pointer is into link_path_, so the target is good only until the node is set or
	// unset.
	return xattr_target{fd_, link_path_.empty() ? NULL : link_path_.c_str()};
}

int BNode::Dup()
{
	if (status_ != B_OK)
		return -1;
	// The caller owns the new descriptor and has to close it.
	int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
	return fd >= 0 ? fd : status_from_errno(errno);
}

status_t BNode::RewindAttrs()
{
	if (status_ != B_OK)
		return B_FILE_ERROR;
	attr_names_.clear();
	next_attr_name_ = 0;
	attr_names_loaded_ = false;
	return B_OK;
}
