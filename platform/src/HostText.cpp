/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "HostText.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>

namespace {

// The length of the UTF-8 character that starts at text[0], of at most left bytes; 0 for a
// byte that starts none (a stray continuation byte, an overlong or cut sequence, a
// surrogate, or past U+10FFFF).
size_t utf8_length(const unsigned char* text, size_t left)
{
	unsigned char lead = text[0];
	size_t length = lead >= 0xc2 && lead <= 0xdf ? 2
		: lead >= 0xe0 && lead <= 0xef           ? 3
		: lead >= 0xf0 && lead <= 0xf4           ? 4
												 : 0;
	if (length == 0 || length > left)
		return 0;
	for (size_t i = 1; i < length; i++) {
		if ((text[i] & 0xc0) != 0x80)
			return 0;
	}
	unsigned char second = text[1];
	if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) ||
		(lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
		return 0;
	return length;
}

} // namespace

std::string escaped_text(
	const char* text, size_t length, text_escapes escapes, size_t limit, size_t* shown)
{
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
	std::string out = "\"";
	size_t i = 0;
	while (i < length && i < limit) {
		unsigned char c = bytes[i];
		size_t character = escapes.utf8_as_is && c >= 0x80 ? utf8_length(bytes + i, length - i) : 0;
		if (character > 0) {
			out.append(text + i, character);
			i += character;
			continue;
		}
		if ((c == '"' || c == '\\') && escapes.backslash_quotes) {
			out += '\\';
			out += char(c);
		} else if (isprint(c) && c != '"' && c != '\\') {
			out += char(c);
		} else {
			char escaped[8];
			snprintf(escaped, sizeof(escaped), "\\x%02x", c);
			out += escaped;
		}
		i++;
	}
	if (shown != NULL)
		*shown = i;
	return out + "\"";
}

std::string printable_name(const std::string& name)
{
	bool plain = std::all_of(name.begin(), name.end(),
		[](char c) { return isprint((unsigned char)c) && c != '"' && c != '\\'; });
	if (plain)
		return name;
	return escaped_text(name.data(), name.size(), text_escapes{true, false});
}

std::string type_code_text(type_code type)
{
	char chars[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
	if (std::all_of(chars, chars + 4, [](char c) { return isprint((unsigned char)c); }))
		return std::string(chars, 4);
	char hex[16];
	snprintf(hex, sizeof(hex), "0x%08" PRIx32, type);
	return hex;
}

std::string rect_text(const BRect& rect)
{
	char text[96];
	snprintf(text, sizeof(text), "BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)", rect.left, rect.top,
		rect.right, rect.bottom);
	return text;
}
