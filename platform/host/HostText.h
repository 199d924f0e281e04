/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_TEXT_H
#define HOST_TEXT_H

#include <Rect.h>
#include <SupportDefs.h>

#include <cstddef>
#include <string>

// How escaped_text writes what cannot be shown as it is.
struct text_escapes
{
	// A quote and a backslash as \" and \\ (otherwise as \x22 and \x5c, like other bytes).
	bool backslash_quotes;
	// Valid UTF-8 characters as they are, but for the C1 controls (U+0080 to U+009F),
	// which a terminal takes as commands (otherwise their bytes as \xNN).
	bool utf8_as_is;
};

// The first bytes of text, at most limit of them and never part of a character, between
// double quotes, with every byte that is not printable ASCII escaped as \xNN (or shown, as
// escapes says), so that no text can move the cursor or retitle the terminal. shown, when
// given, is set to the number of bytes of text that were written.
std::string escaped_text(const char* text, size_t length, text_escapes escapes,
	size_t limit = std::string::npos, size_t* shown = NULL);

// Text for a terminal as it is, with no quotes around it, but with every byte that a
// terminal takes as a command or that is no UTF-8 written as \xNN: the C0 controls other
// than tab and line end, DEL, the C1 controls and invalid bytes. Given used, a character cut
// at the end is left for the next piece of text, and used is set to the bytes taken.
std::string terminal_text(const char* text, size_t length, size_t* used = NULL);

// A name or path as it is when it holds only printable ASCII and valid UTF-8 (C1 controls
// apart), whatever the locale; otherwise quoted, with the other bytes escaped (\xNN, \",
// \\).
std::string printable_name(const std::string& name);

// A type code as its four characters, or 0x and eight hex digits when they are not all
// printable.
std::string type_code_text(type_code type);

// A status in words, as the host's own programs say it: the system's words for the errno
// that the layer takes for it ("No such file or directory" for B_ENTRY_NOT_FOUND), or the
// layer's own for a status that comes from no errno.
std::string status_words(status_t status);

// A rectangle as "BRect(l:1.0, t:2.0, r:3.0, b:4.0)".
std::string rect_text(const BRect& rect);

#endif
