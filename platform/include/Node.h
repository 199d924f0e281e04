#ifndef _NODE_H
#define _NODE_H

#include <Statable.h>
#include <string>
#include <vector>

struct attr_info;
struct entry_ref;

// A file-system node and its attributes. On the host a node is opened through the entry
// that names it, following a symbolic link, and its attributes are extended attributes.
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

	// A new descriptor of the open node, which the caller closes; a negative status when the
	// node is not open.
	int Dup();

private:
	friend class BFile;

	int fd_;
	status_t status_;
	std::vector<std::string> attr_names_;
	size_t next_attr_name_;
	bool attr_names_loaded_;
};

#endif
