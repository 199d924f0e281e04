/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <add-ons/tracker/TrackerAddOn.h>

#include <Entry.h>
#include <Message.h>
#include <Node.h>

#include <cstdio>

#include "CapturePublish.h"

_EXPORT void
process_refs(entry_ref dir_ref, BMessage* msg, void* /*reserved*/)
{
	printf("\nKeswoldCopy -- process_refs()\n");

	BNode folder_node;
	open_source_folder(*msg, dir_ref, folder_node);

	BMessage attr_msg;
	attr_msg.MakeEmpty();
	capture_view_attributes(folder_node, attr_msg);

	if (closing_line_follows(publish_bundle(attr_msg)))
		printf("\n");
}
