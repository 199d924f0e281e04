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

// The length a UTF-8 character that starts with lead has; 0 for a byte that starts none.
size_t utf8_length_by_lead(unsigned char lead)
{
	return lead >= 0xc2 && lead <= 0xdf ? 2
		: lead >= 0xe0 && lead <= 0xef  ? 3
		: lead >= 0xf0 && lead <= 0xf4  ? 4
										: 0;
}

// The length of the UTF-8 character that starts at text[0], of at most left bytes; 0 for a
// byte that starts none (a stray continuation byte, an overlong or cut sequence, a
// surrogate, or past U+10FFFF).
size_t utf8_length(const unsigned char* text, size_t left)
{
	unsigned char lead = text[0];
	size_t length = utf8_length_by_lead(lead);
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

// Printable ASCII, whatever the locale says of other bytes.
bool printable_ascii(unsigned char c)
{
	return c >= 0x20 && c < 0x7f;
}

// The C1 controls, U+0080 to U+009F, are valid UTF-8 that a terminal takes as commands.
bool c1_control(const unsigned char* character)
{
	return character[0] == 0xc2 && character[1] <= 0x9f;
}

// True when the bytes left are the start of a UTF-8 character that goes on past them.
bool cut_at_the_end(const unsigned char* text, size_t left)
{
	size_t length = utf8_length_by_lead(text[0]);
	if (length <= left)
		return false;
	for (size_t i = 1; i < left; i++) {
		if ((text[i] & 0xc0) != 0x80)
			return false;
	}
	return true;
}

// Writes the byte as \xNN.
void append_hex_escape(std::string* out, unsigned char c)
{
	char escaped[8];
	snprintf(escaped, sizeof(escaped), "\\x%02x", c);
	*out += escaped;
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
		if (character > 0 && !c1_control(bytes + i)) {
			out.append(text + i, character);
			i += character;
			continue;
		}
		// A C1 control is escaped whole, so that a cut never leaves half of it.
		size_t escaped_length = std::max<size_t>(character, 1);
		for (size_t k = 0; k < escaped_length; k++, i++) {
			c = bytes[i];
			if ((c == '"' || c == '\\') && escapes.backslash_quotes) {
				out += '\\';
				out += char(c);
			} else if (printable_ascii(c) && c != '"' && c != '\\') {
				out += char(c);
			} else {
				append_hex_escape(&out, c);
			}
		}
	}
	if (shown != NULL)
		*shown = i;
	return out + "\"";
}

std::string terminal_text(const char* text, size_t length, size_t* used)
{
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
	std::string out;
	out.reserve(length);
	size_t i = 0;
	while (i < length) {
		unsigned char c = bytes[i];
		size_t character = c >= 0x80 ? utf8_length(bytes + i, length - i) : 0;
		if (character == 0 && used != NULL && cut_at_the_end(bytes + i, length - i))
			break;
		if (character > 0 && !c1_control(bytes + i)) {
			out.append(text + i, character);
			i += character;
			continue;
		}
		size_t escaped_length = std::max<size_t>(character, 1);
		for (size_t k = 0; k < escaped_length; k++, i++) {
			c = bytes[i];
			if (printable_ascii(c) || c == '\n' || c == '\t') {
				out += char(c);
			} else {
				append_hex_escape(&out, c);
			}
		}
	}
	if (used != NULL)
		*used = i;
	return out;
}

std::string printable_name(const std::string& name)
{
	std::string quoted = escaped_text(name.data(), name.size(), text_escapes{true, true});
	// Shown as it is when nothing in it needed an escape.
	if (quoted.compare(1, quoted.size() - 2, name) == 0)
		return name;
	return quoted;
}

std::string type_code_text(type_code type)
{
	char chars[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
	if (std::all_of(chars, chars + 4, [](char c) { return printable_ascii((unsigned char)c); }))
		return std::string(chars, 4);
	char hex[16];
	snprintf(hex, sizeof(hex), "0x%08" PRIx32, type);
	return hex;
}

std::string rect_text(const BRect& rect)
{
	// Every digit of every coordinate: FLT_MAX alone has 39 before the point.
	const char* format = "BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)";
	int length = snprintf(NULL, 0, format, rect.left, rect.top, rect.right, rect.bottom);
	if (length < 0)
		return std::string();
	std::string text(size_t(length) + 1, '\0');
	snprintf(&text[0], text.size(), format, rect.left, rect.top, rect.right, rect.bottom);
	text.resize(size_t(length));
	return text;
}
