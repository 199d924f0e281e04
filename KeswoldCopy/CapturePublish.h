/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef CAPTURE_PUBLISH_H
#define CAPTURE_PUBLISH_H

#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <string>

#include "ViewAttributes.h"

// For each row of kViewAttributes: whether its value went into the bundle, and the bytes
// that the capture read from the folder for it, whole.
struct CapturedRows
{
	bool taken[kViewAttributeCount] = {};
	std::string bytes[kViewAttributeCount];
};

// The source folder: the first selected entry of msg, which then replaces dir_ref, or with
// nothing selected the window's folder that dir_ref holds; folder_node is opened on it. Both
// results are reported, success too.
void open_source_folder(const BMessage& msg, entry_ref& dir_ref, BNode& folder_node);

// Reads the six view attributes of the folder that folder_node is open on into attr_msg,
// reporting each row on standard output. Changes no folder.
CapturedRows capture_view_attributes(BNode& folder_node, BMessage& attr_msg);

enum class PublishOutcome { kLockFailed, kNoDataMessage, kAddFailed, kCommitFailed, kCommitted };

// Replaces the bundle on the system clipboard with attr_msg and commits it, leaving every
// other field of the clipboard as it is. The clipboard is unlocked again on return.
PublishOutcome publish_bundle(const BMessage& attr_msg);

// The run ends with an empty line, except when the clipboard had no data message or did
// not take the bundle.
bool closing_line_follows(PublishOutcome outcome);

#endif
