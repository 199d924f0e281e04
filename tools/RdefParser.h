/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef TOOLS_RDEF_PARSER_H
#define TOOLS_RDEF_PARSER_H

#include <SupportDefs.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

// One resource as a definition file declares it, with the line its declaration starts on.
struct compiled_resource
{
	type_code type;
	int32 id;
	std::string name;
	std::string data;
	int line;
};

// Appends the resources that source, the text of the definition file named file, declares;
// seen holds the types and ids of those appended before, a second of which is refused. False,
// with "FILE:LINE: what was refused" in error, at the first thing refused.
bool parse_definition(const std::string& file, const std::string& source,
	std::vector<compiled_resource>* resources, std::set<std::pair<type_code, int32>>* seen,
	std::string* error);

#endif
