/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Feeds arbitrary bytes to the resource compiler's parser as a definition file. It must take
// them or refuse them, never crash or read past them, and every refusal must name the file
// and a line that the file has.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RdefParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string source(reinterpret_cast<const char*>(data), size);
	std::vector<compiled_resource> resources;
	std::set<std::pair<type_code, int32>> seen;
	std::string error;
	if (parse_definition("fuzz.rdef", source, &resources, &seen, &error))
		return 0;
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
