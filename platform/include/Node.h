/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _NODE_H
#define _NODE_H

#include <Statable.h>
#include <string>
#include <vector>

struct attr_info;
struct entry_ref;
struct xattr_target;
class BEntry;

// A file-system node and its attributes. On the host a node is opened through the entry
// that names it and its attributes are extended attributes. A symbolic link is opened
// itself, never followed, as on the platform; Linux keeps no user attributes on a link, so
// its attribute calls fail.
class BNode : public BStatable
{
public:
	BNode();
	BNode(const entry_ref* ref);
	BNode(const char* path);
	// A copy is open on the same node, through a descriptor of its own.
	BNode(const BNode& node);
	virtual ~BNode();

	BNode& operator=(const BNode& node);

	status_t InitCheck() const;
	status_t SetTo(const entry_ref* ref);
	// The node of the entry; of a link's target for an entry set with traversal.
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const char* path);
	void Unset();

	status_t GetStat(struct stat* st) const override;

	// The bytes read or written, or a negative status. A write at offset 0 makes the bytes
	// given, with the type given, the attribute's whole value.
	ssize_t ReadAttr(
		const char* name, type_code type, off_t offset, void* buffer, size_t length) const;
	ssize_t WriteAttr(
		const char* name, type_code type, off_t offset, const void* buffer, size_t length);
	status_t RemoveAttr(const char* name);
	status_t GetAttrInfo(const char* name, struct attr_info* info) const;

	// Walks the node's attribute names; buffer holds B_ATTR_NAME_LENGTH bytes (StorageDefs.h).
	// B_ENTRY_NOT_FOUND once every name has been given.
	status_t GetNextAttrName(char* buffer);
	status_t RewindAttrs();

	// A new descriptor of the open node, which the caller closes; -1 when the node is not
	// open, a negative status when no descriptor can be made.
	int Dup();

private:
	friend class BFile;

	xattr_target attribute_target() const;
	// The names of the node's attributes as GetNextAttrName gives them.
	status_t list_attribute_names(std::vector<std::string>* names) const;
	// Opens the node that name names within the folder (AT_FDCWD: path as it is); path is
	// the whole path, for a link's attribute calls.
	status_t open_node(int folder, const char* name, const std::string& path);

	int fd_;
	// The path of a node that is a symbolic link, which its attribute calls go to.
	std::string link_path_;
	status_t status_;
	std::vector<std::string> attr_names_;
	size_t next_attr_name_;
	bool attr_names_loaded_;
};

#endif
