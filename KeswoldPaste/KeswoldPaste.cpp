/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <add-ons/tracker/TrackerAddOn.h>

#include <Clipboard.h>
#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <Rect.h>

#include <cstdio>

#include "ErrorCheck.h"
#include "ViewAttributes.h"

// Puts the bundle kept on the clipboard onto the selected folders as Tracker attributes. The
// bundle is copied out under the clipboard lock, its four applied values are looked up, and then
// each entry of "refs" that leads to a directory has all four written. A failure in the first two
// stages ends the call before a folder is changed; a failure in the last costs just that entry or
// that one attribute. The window's own folder is ignored, so with nothing selected nothing is
// written.
_EXPORT void
process_refs(entry_ref /*dir_ref*/, BMessage* msg, void* /*reserved*/)
{
	printf("\nKeswoldPaste -- process_refs()\n");

	entry_ref ref;
	BEntry entry;
	BNode node;
	BRect windframe;
	// The 1 never reaches a folder: a bundle without a workspaces value ends the call at its
	// lookup.
	int32 windwkspc = 1;
	const void* columns_data = NULL;
	ssize_t columns_size = 0;
	const void* viewstate_data = NULL;
	ssize_t viewstate_size = 0;
	ssize_t pinfo_size = 0;
	ssize_t xtpinfo_size = 0;

	if (!be_clipboard->Lock()) {
		printf("Could not lock clipboard.\n");
		return;
	}
	printf("LOCK()\n");

	BMessage* clipper = be_clipboard->Data();
	if (clipper == NULL) {
		printf("BMessage clipper is NULL. :(");
		// Each return after a successful Lock() has to unlock first, or other users of the
		// clipboard stay shut out.
		be_clipboard->Unlock();
		return;
	}
	printf("clipper is not NULL. Good.\n");

	// The call works on its own copy of the bundle from here on; the raw values are
	// written straight out of it, so it lives until the last write.
	BMessage attr_msg;
	if (clipper->FindMessage(kClipboardKey, &attr_msg) != B_OK) {
		printf("Could not find attr_msg\n");
		be_clipboard->Unlock();
		printf("Unlock()\n");
		return;
	}
	// With the bundle copied, the lock need not be held through the attribute writes below.
	be_clipboard->Unlock();
	printf("Unlock()\n");

	attr_msg.PrintToStream();

	const ViewAttribute& frame_row = kViewAttributes[kWindframeRow];
	const ViewAttribute& workspaces_row = kViewAttributes[kWindwkspcRow];
	const ViewAttribute& columns_row = kViewAttributes[kColumnsRow];
	const ViewAttribute& viewstate_row = kViewAttributes[kViewstateRow];

	// All four lookups come before the first write, so an incomplete bundle changes no folder. If
	// the source had no columns attribute, for example, the capture skipped that row, the bundle
	// has no "columns_le", and the paste stops at the third lookup.
	status_t status = attr_msg.FindRect(frame_row.field_name, &windframe);
	if (status != B_OK) {
		error_check(frame_row.find_failure_label, status);
		return;
	}
	status = attr_msg.FindInt32(workspaces_row.field_name, &windwkspc);
	if (status != B_OK) {
		error_check(workspaces_row.find_failure_label, status);
		return;
	}
	status = attr_msg.FindData(
		columns_row.field_name, columns_row.field_type, &columns_data, &columns_size);
	if (status != B_OK) {
		error_check(columns_row.find_failure_label, status);
		return;
	}
	status = attr_msg.FindData(
		viewstate_row.field_name, viewstate_row.field_type, &viewstate_data, &viewstate_size);
	if (status != B_OK) {
		error_check(viewstate_row.find_failure_label, status);
		return;
	}

	printf("columns_size: %" B_PRIdSSIZE " \n", columns_size);
	printf("viewstate_size: %" B_PRIdSSIZE " \n", viewstate_size);
	printf("pinfo_size: %" B_PRIdSSIZE " \n", pinfo_size);
	printf("xtpinfo_size: %" B_PRIdSSIZE " \n", xtpinfo_size);

	type_code refs_type = 0;
	int32 refs_count = 0;
	// The result is not tested here: without a "refs" field the type is not B_REF_TYPE, and the
	// check below returns.
	msg->GetInfo("refs", &refs_type, &refs_count);
	if (refs_type != B_REF_TYPE) {
		printf("BMessage did not contain refs.\n");
		return;
	}
	printf("BMessage contains %" B_PRId32 " refs.\n", refs_count);

	// Last selected entry first. The node is opened on the entry that passed the directory
	// test, so a selected link to a folder is written on the folder it points at.
	for (int32 index = refs_count - 1; index >= 0; index--) {
		// The order matters, as each test uses what the one before it set up. Passing true to
		// SetTo() follows links. A selected plain file fails IsDirectory() and is skipped, and the
		// message counts from 1: of three entries, the last has index 2 and is reported as 3.
		if (msg->FindRef("refs", index, &ref) != B_OK || entry.SetTo(&ref, true) != B_OK ||
			!entry.IsDirectory() || node.SetTo(&entry) != B_OK) {
			printf("FindRef(\"refs\") and node.SetTo failed. index: %" B_PRId32 "\n", index + 1);
			continue;
		}

		// A write that fails does not stop those after it, so a folder can end up with some values
		// new and others as they were.
		ssize_t written = node.WriteAttr(
			frame_row.attribute_name, frame_row.node_type, 0, &windframe, sizeof(windframe));
		if (written == ssize_t(sizeof(windframe))) {
			printf("windframe written: %d\n", int(sizeof(windframe)));
		} else {
			printf("windframe not saved. Written: %" B_PRIdSSIZE " Length: %d\n", written,
				int(sizeof(windframe)));
			// A negative result is a status and is named here; a short count, say 8 of 16 bytes,
			// matches no known code and leaves the label alone.
			error_check("error-code: ", status_t(written));
		}

		written = node.WriteAttr(workspaces_row.attribute_name, workspaces_row.node_type, 0,
			&windwkspc, sizeof(windwkspc));
		if (written == ssize_t(sizeof(windwkspc))) {
			printf("windwkspc written: %d\n", int(sizeof(windwkspc)));
		} else {
			printf("windwkspc not saved. Written: %" B_PRIdSSIZE " Length: 4\n", written);
			error_check("error-code: ", status_t(written));
		}

		written = node.WriteAttr(columns_row.attribute_name, columns_row.node_type, 0, columns_data,
			size_t(columns_size));
		if (written == columns_size) {
			printf("columns_le written: %" B_PRIdSSIZE "\n", written);
		} else {
			printf("columns_le not saved. Written: %" B_PRIdSSIZE " Length: %" B_PRIdSSIZE "\n",
				written, columns_size);
			error_check("error-code: ", status_t(written));
		}

		written = node.WriteAttr(viewstate_row.attribute_name, viewstate_row.node_type, 0,
			viewstate_data, size_t(viewstate_size));
		if (written == viewstate_size) {
			printf("viewstate_le written: %" B_PRIdSSIZE "\n", written);
		} else {
			printf("viewstate_le not saved. Written: %" B_PRIdSSIZE " Length: %" B_PRIdSSIZE "\n",
				written, viewstate_size);
			error_check("error-code: ", status_t(written));
		}
	}

	printf("\n");
}
