/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef CAPTURE_PUBLISH_H
#define CAPTURE_PUBLISH_H

#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <bitset>

#include "ViewAttributes.h"

// One bit per row of view_attributes: the rows whose value went into the bundle.
typedef std::bitset<view_attribute_count> captured_rows;

// The source folder: the first selected entry of msg, which then replaces dir_ref, or with
// nothing selected the window's folder that dir_ref holds; folder_node is opened on it. Both
// results are reported, success too.
void open_source_folder(const BMessage& msg, entry_ref& dir_ref, BNode& folder_node);

// Reads the six view attributes of the folder that folder_node is open on into attr_msg,
// reporting each row on standard output. Changes no folder.
captured_rows capture_view_attributes(BNode& folder_node, BMessage& attr_msg);

enum class publish_outcome { lock_failed, no_data_message, add_failed, commit_failed, committed };

// Replaces the bundle on the system clipboard with attr_msg and commits it, leaving every
// other field of the clipboard as it is. The clipboard is unlocked again on return.
publish_outcome publish_bundle(const BMessage& attr_msg);

// The run ends with an empty line, except when the clipboard had no data message or did
// not take the bundle.
bool closing_line_follows(publish_outcome outcome);

#endif
