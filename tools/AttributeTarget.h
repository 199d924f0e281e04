/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef TOOLS_ATTRIBUTE_TARGET_H
#define TOOLS_ATTRIBUTE_TARGET_H

#include <Node.h>
#include <fs_attr.h>

#include <vector>

// The rule of every attribute tool for a symbolic link, as it is said in their usage.
#define LINK_RULE_USAGE "  -P  do not follow a symbolic link: act on the link itself\n"

// Opens node on the file that path names: with follow_links, the file that a symbolic link
// (or a chain of them) points at, as the platform's attribute tools do by default; otherwise
// the entry itself, a link included.
status_t open_attribute_target(const char* path, bool follow_links, BNode* node);

// Reads the whole value of the attribute name, and its type and size into info, as the
// add-ons capture one: with room for one byte more than the size asked, so that a value
// rewritten meanwhile to another size is read again, never taken in part. B_BUSY when it
// never settled; B_ENTRY_NOT_FOUND when the node has no attribute of that name.
status_t read_whole_attribute(
	const BNode& node, const char* name, attr_info* info, std::vector<char>* value);

#endif
