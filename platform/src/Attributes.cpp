#include "Attributes.h"

#include "HostStatus.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

const char attribute_xattr_prefix[] = "user.haiku.";

std::string attribute_xattr_name(const char* name)
{
	std::string xattr_name = attribute_xattr_prefix;
	for (const char* c = name; *c != '\0'; c++) {
		if (*c == '/')
			xattr_name += "%\\";
		else if (*c == '%')
			xattr_name += "%%";
		else
			xattr_name += *c;
	}
	return xattr_name;
}

bool attribute_name_from_xattr(const char* xattr_name, std::string* name)
{
	size_t prefix_length = strlen(attribute_xattr_prefix);
	if (strncmp(xattr_name, attribute_xattr_prefix, prefix_length) != 0)
		return false;
	name->clear();
	for (const char* c = xattr_name + prefix_length; *c != '\0'; c++) {
		if (c[0] == '%' && c[1] == '\\') {
			*name += '/';
			c++;
		} else if (c[0] == '%' && c[1] == '%') {
			*name += '%';
			c++;
		} else {
			*name += *c;
		}
	}
	return !name->empty();
}

status_t read_attribute_value(int fd, const std::string& xattr_name, std::vector<char>* value)
{
	// The value can change size between the two calls; a few retries settle that.
	for (int attempt = 0; attempt < 8; attempt++) {
		ssize_t size = fgetxattr(fd, xattr_name.c_str(), NULL, 0);
		if (size < 0)
			return status_from_errno(errno);
		if (size == 0) {
			value->clear();
			return B_OK;
		}
		value->resize(size_t(size));
		ssize_t read = fgetxattr(fd, xattr_name.c_str(), value->data(), value->size());
		if (read >= 0) {
			value->resize(size_t(read));
			return B_OK;
		}
		if (errno != ERANGE)
			return status_from_errno(errno);
	}
	return B_BUSY;
}
