/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Stores arbitrary bytes as the six view attributes of a folder, in the host's attribute
// layout or damaged, and runs the capture on it. Every field it adds must hold exactly what
// was stored.

#include <Message.h>
#include <Node.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

#include "CapturePublish.h"

namespace {
std::string folder;
const size_t longest_value = 600;

std::string xattr_name(const char* attribute)
{
	std::string name = "user.haiku.";
	for (const char* c = attribute; *c; c++)
		name += *c == '/' ? std::string("%\\") : std::string(1, *c);
	return name;
}

void remove_folder()
{
	rmdir(folder.c_str());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	// On the file system of the working folder, which keeps extended attributes.
	char pattern[] = "fuzz-capture-XXXXXX";
	if (mkdtemp(pattern) == NULL)
		abort();
	char* absolute = realpath(pattern, NULL);
	folder = absolute;
	free(absolute);
	atexit(remove_folder);
	return 0;
}

// Each row: one byte (bit 0: stored; bit 1: without a whole type header), two bytes of
// length, then the value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string stored[kViewAttributeCount];
	bool present[kViewAttributeCount] = {};
	for (int32 row = 0; row < kViewAttributeCount; row++) {
		const char* name = kViewAttributes[row].attribute_name;
		removexattr(folder.c_str(), xattr_name(name).c_str());
		if (size < 3)
			continue;
		uint8 flags = data[0];
		size_t length = std::min<size_t>((data[1] | data[2] << 8) % (longest_value + 1), size - 3);
		std::string value(reinterpret_cast<const char*>(data + 3), length);
		data += 3 + length;
		size -= 3 + length;
		if (!(flags & 1))
			continue;
		std::string raw = value;
		if (!(flags & 2)) {
			type_code type = kViewAttributes[row].node_type;
			raw = std::string(reinterpret_cast<const char*>(&type), 4) + value;
		}
		if (setxattr(folder.c_str(), xattr_name(name).c_str(), raw.data(), raw.size(), 0) != 0)
			continue;
		present[row] = !(flags & 2) || raw.size() >= 4;
		stored[row] = (flags & 2) ? raw.substr(std::min<size_t>(4, raw.size())) : value;
	}

	BNode node(folder.c_str());
	BMessage attr_msg;
	CapturedRows captured = capture_view_attributes(node, attr_msg);

	for (int32 row = 0; row < kViewAttributeCount; row++) {
		const ViewAttribute& attribute = kViewAttributes[row];
		bool expected = present[row] && !stored[row].empty();
		if (captured.taken[row] != expected ||
			(attr_msg.GetInfo(attribute.field_name, NULL) == B_OK) != expected ||
			(expected && captured.bytes[row] != stored[row]))
			__builtin_trap();
		if (!expected)
			continue;
		std::string carried = stored[row];
		if (attribute.form == ValueForm::kRect) {
			BRect frame;
			attr_msg.FindRect(attribute.field_name, &frame);
			carried.resize(16, '\0');
			if (memcmp(&frame, carried.data(), 16) != 0)
				__builtin_trap();
		} else if (attribute.form == ValueForm::kInt32) {
			int32 workspaces;
			attr_msg.FindInt32(attribute.field_name, &workspaces);
			carried.resize(4, '\0');
			if (memcmp(&workspaces, carried.data(), 4) != 0)
				__builtin_trap();
		} else {
			const void* bytes;
			ssize_t length;
			attr_msg.FindData(attribute.field_name, B_RAW_TYPE, &bytes, &length);
			if (size_t(length) != carried.size() || memcmp(bytes, carried.data(), carried.size()))
				__builtin_trap();
		}
	}
	return 0;
}
