/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_ATTRIBUTES_H
#define HOST_ATTRIBUTES_H

#include <SupportDefs.h>
#include <string>
#include <vector>

// How node attributes lie in Linux extended attributes: the name "user.haiku." followed by
// the attribute name with "/" written as "%\" and "%" as "%%"; the value the 4-byte type
// code in host byte order followed by the attribute's bytes.
extern const char attribute_xattr_prefix[];
const size_t attribute_header_size = sizeof(type_code);

// The extended attribute's name for an attribute name, put together without allocating.
class xattr_name
{
public:
	explicit xattr_name(const char* name);
	const char* c_str() const { return text_; }

private:
	char text_[sizeof("user.haiku.") + 2 * 255];
};
// False when xattr_name is not one of ours. A name under our prefix that another program
// wrote with a "%" that starts no escape, or with a "/", is given whole, so that two such
// names never list alike and each listed name can be read back; is_foreign_xattr_name tells
// such a whole name.
bool attribute_name_from_xattr(const char* xattr_name, std::string* name);
bool is_foreign_xattr_name(const char* name);

// Where an attribute call goes: the open node, or, for a node that is a symbolic link, the
// link itself by its path (a descriptor of a link carries no extended attributes), never
// followed.
struct xattr_target
{
	int fd;
	const char* link_path;
};
ssize_t get_xattr(const xattr_target& target, const char* name, void* value, size_t size);
int set_xattr(const xattr_target& target, const char* name, const void* value, size_t size);
int remove_xattr(const xattr_target& target, const char* name);
ssize_t list_xattr(const xattr_target& target, char* list, size_t size);

// The whole stored value, header included; B_BAD_DATA for one too short to hold a type,
// B_NO_MEMORY when there is no room for it.
status_t read_attribute_value(
	const xattr_target& target, const char* xattr_name, std::vector<char>* value);

#endif
