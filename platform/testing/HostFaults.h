/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_FAULTS_H
#define HOST_FAULTS_H

#include <SupportDefs.h>

// Faults that tests make the host layer produce. Linked only into test programs, through
// the test build of the layer.
namespace host_faults {

// BClipboard::Lock() returns false without touching the store.
void fail_clipboard_lock(bool fail);
// BClipboard::Data() returns NULL while the clipboard is locked.
void make_clipboard_data_null(bool null_data);
// BMessage::AddMessage() returns status (B_OK: no fault) and adds nothing.
void fail_add_message(status_t status);
// BClipboard::Commit() returns status (B_OK: no fault) and stores nothing.
void fail_clipboard_commit(status_t status);
// BNode::WriteAttr() stores at most max_bytes bytes and returns that count (-1: no limit).
void limit_attribute_writes(ssize_t max_bytes);
// A message's buffers hold at most limit bytes, items and name bytes each (0: the 32-bit
// offsets' own limit), so that what happens past that limit is seen without 4 GiB.
void limit_message_offsets(size_t limit);
// The bytes that messages have copied within their buffers to make room (fields moved to
// the end, compactions, items moved down over a removed one) since the last reset.
size_t message_bytes_moved();

// Back to no fault at all.
void reset();

} // namespace host_faults

#endif
