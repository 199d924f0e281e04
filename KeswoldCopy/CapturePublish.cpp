/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "CapturePublish.h"

#include <Clipboard.h>
#include <fs_attr.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "ErrorCheck.h"

namespace {

// How often a value that changes size while it is read is read again before its row is
// reported as not read.
const int32 kMaxSettlingReads = 4;

} // namespace

void
open_source_folder(const BMessage& msg, entry_ref& dir_ref, BNode& folder_node)
{
	// A failed lookup clears its entry_ref, so the selection is looked up on the side and
	// dir_ref, the window's folder, is replaced only by an entry that was found.
	entry_ref selected_ref;
	status_t status = msg.FindRef("refs", &selected_ref);
	error_check("msg->FindRef()", status);
	if (status == B_OK)
		dir_ref = selected_ref;
	error_check("folder_node.SetTo()", folder_node.SetTo(&dir_ref));
}

CapturedRows
capture_view_attributes(BNode& folder_node, BMessage& attr_msg)
{
	CapturedRows captured;
	for (int32 row = 0; row < kViewAttributeCount; row++) {
		const ViewAttribute& attribute = kViewAttributes[row];

		// Another program may rewrite the value meanwhile: the read has room for one byte
		// more than the value's size, and is kept only when it gives exactly that size, so
		// that no piece of a value is taken for the whole. A query that fails leaves a size
		// of 0, which reads nothing.
		attr_info info;
		info.type = 0;
		info.size = 0;
		status_t status = B_OK;
		std::unique_ptr<char[]> buffer;
		ssize_t read = B_NO_MEMORY;
		for (int32 attempt = 0;; attempt++) {
			status = folder_node.GetAttrInfo(attribute.attribute_name, &info);
			if (status != B_OK)
				info.size = 0;
			size_t room = status == B_OK ? size_t(info.size) + 1 : 0;
			buffer.reset(new (std::nothrow) char[room]);
			read = B_NO_MEMORY;
			if (buffer)
				read = folder_node.ReadAttr(
					attribute.attribute_name, attribute.node_type, 0, buffer.get(), room);
			if (status != B_OK || read < 1 || read == ssize_t(info.size))
				break;
			if (attempt == kMaxSettlingReads - 1) {
				read = B_BUSY;
				break;
			}
		}
		if (status != B_OK)
			error_check("GetAttrInfo() ", status);
		if (read < 1) {
			// What a read of no bytes after a failed query gives is the query's failure.
			error_check(attribute.read_failure_label,
				read == 0 && status != B_OK ? status : status_t(read));
			continue;
		}

		// A frame or workspaces value shorter than its type takes zeros for the bytes that
		// were not read; bytes beyond the type are not carried.
		BRect frame;
		int32 workspaces = 0;
		if (attribute.form == ValueForm::kRect) {
			float sides[4] = {0, 0, 0, 0};
			memcpy(sides, buffer.get(), std::min(size_t(read), sizeof(sides)));
			frame = BRect(sides[0], sides[1], sides[2], sides[3]);
			frame.PrintToStream();
		} else if (attribute.form == ValueForm::kInt32) {
			memcpy(&workspaces, buffer.get(), std::min(size_t(read), sizeof(workspaces)));
			printf("windwkspc: %" B_PRId32 "\n", workspaces);
		}
		printf("Attr size:  %" B_PRIdOFF "\t\t", info.size);
		printf("Read bytes: %" B_PRIdSSIZE "\n\n", read);

		if (attribute.form == ValueForm::kRect)
			attr_msg.AddRect(attribute.field_name, frame);
		else if (attribute.form == ValueForm::kInt32)
			attr_msg.AddInt32(attribute.field_name, workspaces);
		else
			attr_msg.AddData(
				attribute.field_name, attribute.field_type, buffer.get(), read, true, 1);
		captured.taken[row] = true;
		captured.bytes[row].assign(buffer.get(), size_t(read));
	}
	return captured;
}

PublishOutcome
publish_bundle(const BMessage& attr_msg)
{
	if (!be_clipboard->Lock()) {
		printf("Could not lock clipboard,\nand thus could not copy folder attributes.\n");
		return PublishOutcome::kLockFailed;
	}

	BMessage* clipper = be_clipboard->Data();
	if (clipper == NULL) {
		printf("be_clipboard->Data(): ");
		be_clipboard->Unlock();
		return PublishOutcome::kNoDataMessage;
	}

	status_t status = clipper->RemoveName(kClipboardKey);
	if (status != B_OK)
		error_check("RemoveName(Tavernock-KeswoldCCP): ", status);

	status = clipper->AddMessage(kClipboardKey, &attr_msg);
	if (status != B_OK) {
		error_check("clipper->AddMessage(): ", status);
		be_clipboard->Unlock();
		return PublishOutcome::kAddFailed;
	}

	status = be_clipboard->Commit();
	if (status != B_OK)
		error_check("be_clipboard->Commit(): ", status);
	be_clipboard->Unlock();
	return status == B_OK ? PublishOutcome::kCommitted : PublishOutcome::kCommitFailed;
}

bool
closing_line_follows(PublishOutcome outcome)
{
	return outcome != PublishOutcome::kNoDataMessage && outcome != PublishOutcome::kAddFailed;
}
