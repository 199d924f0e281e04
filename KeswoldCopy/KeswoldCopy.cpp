#include <Entry.h>
#include <Message.h>
#include <Node.h>

#include <cstdio>

#include "CapturePublish.h"
#include "ErrorCheck.h"

extern "C" _EXPORT void process_refs(entry_ref dir_ref, BMessage* msg, void* reserved);

void process_refs(entry_ref dir_ref, BMessage* msg, void* /*reserved*/)
{
	printf("\nKeswoldCopy -- process_refs()\n");

	// The first selected entry goes into dir_ref itself; with nothing selected dir_ref keeps
	// the window's folder, which is then the source.
	error_check("msg->FindRef()", msg->FindRef("refs", &dir_ref));

	BNode folder_node;
	error_check("folder_node.SetTo()", folder_node.SetTo(&dir_ref));

	BMessage attr_msg;
	attr_msg.MakeEmpty();
	capture_view_attributes(folder_node, attr_msg);

	if (closing_line_follows(publish_bundle(attr_msg)))
		printf("\n");
}
