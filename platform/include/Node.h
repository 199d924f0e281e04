#ifndef _NODE_H
#define _NODE_H

#include <Statable.h>
#include <fs_attr.h>
#include <string>
#include <vector>

struct entry_ref;

// A file-system node and its attributes. On the host a node is opened through the entry
// that names it, following a symbolic link, and its attributes are extended attributes.
class BNode : public BStatable
{
public:
	BNode();
	explicit BNode(const entry_ref* ref);
	explicit BNode(const char* path);
	~BNode() override;

	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	status_t InitCheck() const;
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const char* path);
	void Unset();

	status_t GetStat(struct stat* st) const override;

	// The bytes read or written, or a negative status. A write at offset 0 makes the bytes
	// given, with the type given, the attribute's whole value.
	ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer, size_t length);
	ssize_t WriteAttr(
		const char* name, type_code type, off_t offset, const void* buffer, size_t length);
	status_t RemoveAttr(const char* name);
	status_t GetAttrInfo(const char* name, attr_info* info);

	// Walks the node's attribute names; buffer holds B_ATTR_NAME_LENGTH bytes.
	// B_ENTRY_NOT_FOUND once every name has been given.
	status_t GetNextAttrName(char* buffer);
	status_t RewindAttrs();

private:
	int fd_;
	status_t status_;
	std::vector<std::string> attr_names_;
	size_t next_attr_name_;
	bool attr_names_loaded_;
};

#endif
