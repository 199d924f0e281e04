/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <TypeConstants.h>

#include <gtest/gtest.h>

#include "RdefParser.h"

namespace {

// Feeds short rdef sources to parse_definition through one helper and checks what comes back: the
// exact error text, line included, for a source that is refused, and the fields of the resources,
// in order, for one that is taken. Each call of the helper starts with empty outputs, so one
// source cannot affect another.
struct parsed_definition
{
	bool taken;
	std::vector<compiled_resource> resources;
	std::string error;
};

parsed_definition parse(const std::string& source)
{
	parsed_definition result;
	// This set is new on each call, so the refusal of a second 'CSTR' with id 1 has to come from
	// the two definitions within that one source.
	std::set<std::pair<type_code, int32>> seen;
	result.taken = parse_definition("t.rdef", source, &result.resources, &seen, &result.error);
	return result;
}

// The parser's refusals, each with the line it names: the grammar's own, apart from what the
// compiler then writes.
TEST(RdefParser, RefusesWhatItDoesNotTakeNamingTheLine)
{
	const std::pair<std::string, std::string> refusals[] = {
		{"resource", "t.rdef:1: expected the resource's data, found the end of the file"},
		{"resource app_flags 1 2;", "t.rdef:1: expected ';', found a number"},
		{"\nresource(1) $\"0\";", "t.rdef:2: raw data is two hex digits a byte"},
		{"resource(1) $\"zz\";", "t.rdef:1: raw data holds 'zz', which is not hex"},
		{"resource(1) \"a\\q\";", "t.rdef:1: unknown escape \\q"},
		{"resource(1) \"\\400\";", "t.rdef:1: an octal escape above \\377"},
		{"resource(1) \"\\x4\";", "t.rdef:1: a hex escape is two hex digits"},
		{"resource(0x100000000) \"a\";", "t.rdef:1: a resource id is a 32-bit number"},
		{"resource app_flags 0x1ffffffff;", "t.rdef:1: app_flags is a 32-bit number"},
		{"resource #'ABCDE' \"a\";",
			"t.rdef:1: a character code is four characters between single quotes"},
		{"resource app_version { bogus = 1 };", "t.rdef:1: unknown constant 'bogus'"},
		{"resource app_version { 1, 2, 3, 4, 5, \"s\", \"l\", 8 };",
			"t.rdef:1: app_version has no field for a number"},
		{"resource app_version { 1, };", "t.rdef:1: a ',' before '}'"},
		{"resource(1) \"a\";\n\nresource(1) \"b\";",
			"t.rdef:3: a second resource of type 'CSTR' and id 1"},
	};
	for (const auto& [source, error] : refusals) {
		SCOPED_TRACE(source);
		parsed_definition result = parse(source);
		EXPECT_FALSE(result.taken);
		EXPECT_EQ(result.error, error);
	}
}

TEST(RdefParser, TakesTheResourcesOfADefinitionInOrder)
{
	parsed_definition result =
		parse("resource(5, \"five\") #'TEXT' \"a\" \"b\";\nresource app_flags 0b101;\n");
	ASSERT_TRUE(result.taken) << result.error;
	ASSERT_EQ(result.resources.size(), 2u);
	EXPECT_EQ(result.resources[0].type, type_code(0x54455854));
	EXPECT_EQ(result.resources[0].id, 5);
	EXPECT_EQ(result.resources[0].name, "five");
	// The adjacent strings join into one, and the length 3 takes in the literal's closing NUL:
	// 'a', 'b', 0.
	EXPECT_EQ(result.resources[0].data, std::string("ab", 3));
	EXPECT_EQ(result.resources[1].name, "BEOS:APP_FLAGS");
	// 0b101 is 5, held as a 32-bit number with its low byte first: 05 00 00 00. Without the
	// explicit length the expected string would end at the first NUL.
	EXPECT_EQ(result.resources[1].data, std::string("\x05\0\0\0", 4));
	EXPECT_EQ(result.resources[1].line, 2);
}

} // namespace
