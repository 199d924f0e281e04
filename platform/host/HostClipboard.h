/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_CLIPBOARD_H
#define HOST_CLIPBOARD_H

// What the host's own programs need of the clipboard beyond the platform's calls: whether
// the clipboard named name has a store at all, so that a command that only reads it makes
// neither its folder nor its lock where there is nothing to read.
enum class host_clipboard_store {
	// No store, in a folder that the clipboard would take, or no folder yet.
	absent,
	present,
	// A folder that the clipboard refuses, as its Lock() does; the warning has been said.
	refused,
};
host_clipboard_store host_clipboard_store_state(const char* name);

#endif
