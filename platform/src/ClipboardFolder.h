/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_CLIPBOARD_FOLDER_H
#define HOST_CLIPBOARD_FOLDER_H

#include <string>

#include "UniqueFd.h"

// The clipboard's folder: where it lies, and opening it safely. The store in it, and the
// lock, are the clipboard's own (Clipboard.cpp).

// One warning line on standard error, the program's name and the message.
__attribute__((format(printf, 1, 2))) void clipboard_warning(const char* format, ...);

// BE_CLIPBOARD_DIR when not empty, else $XDG_RUNTIME_DIR/be-clipboard when that is an absolute
// path, else /tmp/be-clipboard-<uid>.
std::string clipboard_folder_path();

// The folder, opened: the user's own, private and not reached through a symbolic link, on a
// path that no other user can change, walked from "/"; made when it does not exist yet. Not
// valid, with one warning said, when it is refused. Given missing, a folder that does not
// exist is not made: missing is set, nothing is said, and the result is not valid.
unique_fd open_clipboard_folder(const std::string& path, bool* missing = nullptr);

#endif
