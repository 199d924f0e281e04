/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "HostText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::string printable_name(const std::string& name)
{
	bool plain = std::all_of(name.begin(), name.end(),
		[](char c) { return isprint((unsigned char)c) && c != '"' && c != '\\'; });
	if (plain)
		return name;
	std::string out = "\"";
	for (char c : name) {
		unsigned char byte = (unsigned char)c;
		char escaped[8];
		if (byte == '"' || byte == '\\')
			snprintf(escaped, sizeof(escaped), "\\%c", byte);
		else if (isprint(byte))
			snprintf(escaped, sizeof(escaped), "%c", byte);
		else
			snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
		out += escaped;
	}
	return out + "\"";
}
