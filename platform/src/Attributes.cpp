/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "Attributes.h"

#include "HostAttributes.h"
#include "HostStatus.h"

#include <cerrno>
#include <cstring>
#include <linux/limits.h>
#include <new>
#include <sys/xattr.h>

const char attribute_xattr_prefix[] = "user.haiku.";

xattr_name::xattr_name(const char* name)
{
	char* out = text_;
	char* end = text_ + sizeof(text_) - 1;
	for (const char* c = attribute_xattr_prefix; *c != '\0'; c++)
		*out++ = *c;
	for (const char* c = name; *c != '\0' && out + 2 <= end; c++) {
		if (*c == '/' || *c == '%') {
			*out++ = '%';
			*out++ = *c == '/' ? '\\' : '%';
		} else {
			*out++ = *c;
		}
	}
	*out = '\0';
}

namespace {

// Decodes the part after the prefix into name, or only checks it when name is NULL; false for
// what xattr_name never writes: a "%" that starts no escape, or a "/" of its own.
bool decode_attribute_name(const char* encoded, std::string* name)
{
	if (name != NULL)
		name->clear();
	for (const char* c = encoded; *c != '\0'; c++) {
		if (c[0] == '/')
			return false;
		if (c[0] != '%') {
			if (name != NULL)
				*name += *c;
		} else if (c[1] == '\\' || c[1] == '%') {
			if (name != NULL)
				*name += c[1] == '\\' ? '/' : '%';
			c++;
		} else {
			return false;
		}
	}
	return true;
}

bool has_attribute_prefix(const char* xattr_name)
{
	return strncmp(xattr_name, attribute_xattr_prefix, strlen(attribute_xattr_prefix)) == 0;
}

} // namespace

bool attribute_name_from_xattr(const char* xattr_name, std::string* name)
{
	if (!has_attribute_prefix(xattr_name))
		return false;
	if (!decode_attribute_name(xattr_name + strlen(attribute_xattr_prefix), name))
		*name = xattr_name;
	return !name->empty();
}

bool is_foreign_xattr_name(const char* name)
{
	return has_attribute_prefix(name) &&
		!decode_attribute_name(name + strlen(attribute_xattr_prefix), NULL);
}

ssize_t get_xattr(const xattr_target& target, const char* name, void* value, size_t size)
{
	return target.link_path != NULL ? lgetxattr(target.link_path, name, value, size)
									: fgetxattr(target.fd, name, value, size);
}

int set_xattr(const xattr_target& target, const char* name, const void* value, size_t size)
{
	return target.link_path != NULL ? lsetxattr(target.link_path, name, value, size, 0)
									: fsetxattr(target.fd, name, value, size, 0);
}

int remove_xattr(const xattr_target& target, const char* name)
{
	return target.link_path != NULL ? lremovexattr(target.link_path, name)
									: fremovexattr(target.fd, name);
}

ssize_t list_xattr(const xattr_target& target, char* list, size_t size)
{
	return target.link_path != NULL ? llistxattr(target.link_path, list, size)
									: flistxattr(target.fd, list, size);
}

namespace {

status_t read_value(const xattr_target& target, const char* xattr_name, std::vector<char>* value)
{
	// Most values are small: they are read at once into room for them, and the size is
	// asked for first only for a larger one.
	const size_t usual_size = 4096;
	value->resize(usual_size);
	ssize_t read = get_xattr(target, xattr_name, value->data(), value->size());
	if (read >= 0) {
		if (read < ssize_t(attribute_header_size))
			return B_BAD_DATA;
		value->resize(size_t(read));
		return B_OK;
	}
	if (errno != ERANGE)
		return status_from_errno(errno);
	// The value can change size between the two calls; a few retries settle that.
	for (int attempt = 0; attempt < 8; attempt++) {
		ssize_t size = get_xattr(target, xattr_name, NULL, 0);
		if (size < 0)
			return status_from_errno(errno);
		if (size < ssize_t(attribute_header_size))
			return B_BAD_DATA;
		value->resize(size_t(size));
		read = get_xattr(target, xattr_name, value->data(), value->size());
		if (read >= ssize_t(attribute_header_size)) {
			value->resize(size_t(read));
			return B_OK;
		}
		if (read >= 0)
			return B_BAD_DATA;
		if (errno != ERANGE)
			return status_from_errno(errno);
	}
	return B_BUSY;
}

} // namespace

status_t read_attribute_value(
	const xattr_target& target, const char* xattr_name, std::vector<char>* value)
{
	try {
		return read_value(target, xattr_name, value);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

bool host_attribute_name_fits(const char* name)
{
	size_t length = strlen(attribute_xattr_prefix);
	for (const char* c = name; *c != '\0'; c++)
		length += (*c == '/' || *c == '%') ? 2 : 1;
	return length <= XATTR_NAME_MAX;
}
