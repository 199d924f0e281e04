/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <add-ons/tracker/TrackerAddOn.h>

#include <Entry.h>
#include <Message.h>
#include <Node.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CapturePublish.h"

namespace {

// Whether the row's attribute of the node still holds exactly the bytes given, read whole.
bool
attribute_still_holds(BNode& node, const ViewAttribute& attribute, const std::string& bytes)
{
	// A read with room for one byte more tells a value of another size by its count alone.
	std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes.size() + 1]);
	if (!buffer)
		return false;
	ssize_t read = node.ReadAttr(
		attribute.attribute_name, attribute.node_type, 0, buffer.get(), bytes.size() + 1);
	return read == ssize_t(bytes.size()) && memcmp(buffer.get(), bytes.data(), bytes.size()) == 0;
}

} // namespace

_EXPORT void
process_refs(entry_ref dir_ref, BMessage* msg, void* /*reserved*/)
{
	printf("\nKeswoldCut -- process_refs()\n");

	BNode folder_node;
	open_source_folder(*msg, dir_ref, folder_node);
	const entry_ref source_ref = dir_ref;

	BMessage attr_msg;
	attr_msg.MakeEmpty();
	CapturedRows captured = capture_view_attributes(folder_node, attr_msg);

	PublishOutcome outcome = publish_bundle(attr_msg);

	// Only a bundle that the clipboard has stored may cost the folders their settings. The
	// source loses only what the capture took, and only while it still holds the bytes that
	// were taken: a value written meanwhile, which the clipboard does not hold, stays.
	if (outcome == PublishOutcome::kCommitted) {
		for (int32 row = 0; row < kViewAttributeCount; row++) {
			const ViewAttribute& attribute = kViewAttributes[row];
			if (attribute.applied && captured.taken[row] &&
				attribute_still_holds(folder_node, attribute, captured.bytes[row]))
				folder_node.RemoveAttr(attribute.attribute_name);
		}

		// Each visited entry leaves "refs", so the next one is always entry 0; an entry that
		// cannot be opened ends the pass and stays, with every entry after it. The source,
		// when it is among them, is treated as above.
		while (msg->FindRef("refs", &dir_ref) == B_OK && folder_node.SetTo(&dir_ref) == B_OK) {
			bool is_source = dir_ref == source_ref;
			for (int32 row = 0; row < kViewAttributeCount; row++) {
				const ViewAttribute& attribute = kViewAttributes[row];
				if (!attribute.applied)
					continue;
				if (!is_source ||
					(captured.taken[row] &&
						attribute_still_holds(folder_node, attribute, captured.bytes[row])))
					folder_node.RemoveAttr(attribute.attribute_name);
			}
			msg->RemoveData("refs", 0);
		}
	}

	if (closing_line_follows(outcome))
		printf("\n");
}
