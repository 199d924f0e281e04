/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "AttributeTarget.h"

#include <Entry.h>

#include <new>

namespace {

// Reads of a value that another program keeps resizing, before it is given up.
const int most_settling_reads = 4;

} // namespace

status_t open_attribute_target(const char* path, bool follow_links, BNode* node)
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

status_t read_whole_attribute(
	const BNode& node, const char* name, attr_info* info, std::vector<char>* value)
{
	for (int attempt = 0; attempt < most_settling_reads; attempt++) {
		status_t status = node.GetAttrInfo(name, info);
		if (status != B_OK)
			return status;
		try {
			value->resize(size_t(info->size) + 1);
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
		ssize_t read = node.ReadAttr(name, info->type, 0, value->data(), value->size());
		if (read < 0)
			return status_t(read);
		if (read == info->size) {
			value->resize(size_t(read));
			return B_OK;
		}
	}
	return B_BUSY;
}
