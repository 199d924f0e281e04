/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_CLIPBOARD_H
#define HOST_CLIPBOARD_H

// What the host's own programs need of the clipboard beyond the platform's calls: whether
// the clipboard named name has a store at all, so that a command that only reads it makes
// neither its folder nor its lock where there is nothing to read.
bool host_clipboard_has_store(const char* name);

#endif
