/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef TOOLS_ATTRIBUTE_TARGET_H
#define TOOLS_ATTRIBUTE_TARGET_H

#include <Entry.h>
#include <Node.h>

// Opens node on the file that path names: with follow_links, the file that a symbolic link
// (or a chain of them) points at, as the platform's attribute tools do by default; otherwise
// the entry itself, a link included.
inline status_t open_attribute_target(const char* path, bool follow_links, BNode* node)
{
	if (!follow_links)
		return node->SetTo(path);
	BEntry entry(path, true);
	if (entry.InitCheck() != B_OK)
		return entry.InitCheck();
	if (!entry.Exists())
		return B_ENTRY_NOT_FOUND;
	return node->SetTo(&entry);
}

#endif
