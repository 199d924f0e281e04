/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Feeds arbitrary bytes to the resource compiler's parser as a definition file. It must take
// them or refuse them, never crash or read past them, and every refusal must name the file
// and a line that the file has. A line marker of the preprocessor ("# 12 \"name\"" or
// "#line 12") renames the lines after it, so a text holding one need only be refused with
// some file and line.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RdefParser.h"

namespace {

bool holds_line_marker(const std::string& source)
{
	for (size_t start = 0; start < source.size(); start++) {
		if (source[start] != '#' || (start > 0 && source[start - 1] != '\n'))
			continue;
		size_t at = start + 1;
		if (source.compare(at, 4, "line") == 0)
			at += 4;
		while (at < source.size() && (source[at] == ' ' || source[at] == '\t'))
			at++;
		if (at < source.size() && isdigit((unsigned char)source[at]))
			return true;
	}
	return false;
}

// Whether the text holds ":LINE:", a line of a file that a marker may have named.
bool names_a_line(const std::string& error)
{
	for (size_t colon = error.find(':'); colon != std::string::npos;
		 colon = error.find(':', colon + 1)) {
		size_t end = colon + 1;
		while (end < error.size() && isdigit((unsigned char)error[end]))
			end++;
		if (end > colon + 1 && end < error.size() && error[end] == ':')
			return true;
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string source(reinterpret_cast<const char*>(data), size);
	std::vector<compiled_resource> resources;
	std::set<std::pair<type_code, int32>> seen;
	std::string error;
	if (parse_definition("fuzz.rdef", source, &resources, &seen, &error))
		return 0;
	if (holds_line_marker(source)) {
		if (!names_a_line(error))
			__builtin_trap();
		return 0;
	}
	const std::string prefix = "fuzz.rdef:";
	if (error.compare(0, prefix.size(), prefix) != 0)
		__builtin_trap();
	char* end = NULL;
	long line = strtol(error.c_str() + prefix.size(), &end, 10);
	long lines = 1;
	for (char c : source)
		lines += c == '\n';
	if (end == error.c_str() + prefix.size() || *end != ':' || line < 1 || line > lines)
		__builtin_trap();
	return 0;
}
