/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <MimeType.h>
#include <Resources.h>
#include <StorageDefs.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "HostResources.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

// Runs host-rc as a separate process on real and made-up definitions and checks its exit status,
// its error text and the file it leaves. What it compiled is read back with resources_in, which
// gives items to compare, or with run_listres, which gives a text listing and so brings the second
// tool into the test; where single bytes matter, whole files are compared. A refusal is expected
// to end with status 1. The programs and modules of the deliverables have to be built beforehand
// from the same definitions, since the first test compares them with a fresh compile.
TEST(Resources, EachFileCarriesExactlyWhatItsRdefCompilesTo)
{
	scratch_folder scratch;
	for (const deliverable& item : deliverables) {
		std::string compiled = scratch.path() + "/" + item.name + ".rsrc";
		// Compiled afresh, so the comparisons below catch a program or module that was built from
		// an older definition or lost a resource on the way in.
		program_result result = run_host_rc(compiled, definition_of(item.name));
		ASSERT_EQ(result.status, 0) << result.err;
		std::vector<resource_item> declared = resources_in(compiled);
		// Two empty lists would be equal too, so the count is fixed before the comparisons.
		ASSERT_EQ(declared.size(), 7u) << item.name;
		EXPECT_EQ(resources_in(program_path(item.name)), declared) << item.name;
		EXPECT_EQ(resources_in(module_path(item.name)), declared) << item.name;

		BResources resources;
		ASSERT_EQ(resources.SetTo(compiled.c_str()), B_OK);
		size_t size;
		// Read once more through the platform's own class. Id 2 of this type is the file's type,
		// id 1 its signature; the size includes the closing NUL, hence the '\0' in the expected
		// text.
		const char* type =
			static_cast<const char*>(resources.LoadResource(B_MIME_STRING_TYPE, 2, &size));
		ASSERT_NE(type, nullptr);
		EXPECT_EQ(std::string(type, size), std::string(B_ELF_APP_MIME_TYPE) + '\0');
	}
}

// What the grammar takes, compiled and listed back: numbers in every base, every string
// escape, ids at the top of their range, version fields by position and by name, a file
// types message with fields, a signature at the platform's length limit.
TEST(Resources, TheCompilerTakesWhatTheGrammarTakesAndListresShowsIt)
{
	scratch_folder scratch;
	// One short of the limit, because the closing NUL takes the last byte: the resource then has
	// exactly B_MIME_TYPE_LENGTH bytes, and one more 's' is refused below.
	const std::string longest_signature(B_MIME_TYPE_LENGTH - 1, 's');
	// The flags worked out: 010 is octal, so 8, listed as B_ARGV_ONLY with a launch mode of 0;
	// 0x10 | 0b10 | 3 is 16 | 2 | 3 = 19 = 0x13; 'ABCD' puts its first character in the highest
	// byte, 0x41424344.
	const struct
	{
		std::string definition;
		// Looked for anywhere in the listing, so a case names only the lines it is about. In the
		// row of escapes \x41, \101 and \0x42 come out as A, A and B.
		std::string listed;
	} cases[] = {
		{"resource app_flags 010;", "B_SINGLE_LAUNCH | B_ARGV_ONLY (0x00000008)\n"},
		{"resource app_flags 0x10 | 0b10 | 3;", "(0x00000013)\n"},
		{"resource app_flags 'ABCD';", "(0x41424344)\n"},
		{"resource(1) \"\\b\\f\\n\\r\\t\\v\\\"\\\\\\x41\\101\\0x42\";",
			"\"\\x08\\x0c\\x0a\\x0d\\x09\\x0b\\x22\\x5cAAB\""},
		{"resource(2147483647) $\"00\";", "'RAWT' 2147483647 \"\", 1 bytes\n"},
		{"resource app_version { 1, 2, 3, B_APPV_BETA, 4, \"short\", \"long\" };",
			"application version 1.2.3, beta, internal 4\n      short info: \"short\"\n"
			"      long info: \"long\"\n"},
		{"resource app_version { major = 5, 6, minor = 7, internal = 8, short_info = \"s\" };",
			"application version 5.6.7, development, internal 8\n      short info: \"s\"\n"},
		{"resource file_types message { \"types\" = \"text/plain\", \"types\" = \"image/png\" };",
			"BMessage(0x0) {\n        types[0] = string(\"text/plain\", 11 bytes)\n"
			"        types[1] = string(\"image/png\", 10 bytes)\n}\n"},
		// The message's dump keeps its layout, with its control bytes escaped.
		{"resource file_types message { \"types\" = \"te\\x1b]0;owned\\x07xt\" };",
			"BMessage(0x0) {\n        types = string(\"te\\x1b]0;owned\\x07xt\", 15 bytes)\n}\n"},
		{"resource app_signature \"" + longest_signature + "\";",
			"'MIMS' 1 \"BEOS:APP_SIG\", " + std::to_string(B_MIME_TYPE_LENGTH) + " bytes\n"},
		// An octal escape takes three digits at most.
		{"resource(2) \"\\0123\";", "  'CSTR' 2 \"\", 3 bytes\n    \"\\x0a3\"\n"},
		// A field given in order fills the first one not yet filled, as in rc.
		{"resource app_version { minor = 7, 2 };",
			"  'APPV' 1 \"BEOS:APP_VERSION\", 340 bytes\n"
			"    application version 2.0.7, development, internal 0\n"},
		// The application's record and the system's: the form the deliverables give.
		{"resource(1, \"BEOS:APP_VERSION\") #'APPV' array { app_version { 1, 2, 3, short_info = "
		 "\"s\" }, app_version {} };",
			"  'APPV' 1 \"BEOS:APP_VERSION\", 680 bytes\n"
			"    application version 1.2.3, development, internal 0\n      short info: \"s\"\n"
			"      long info: \"\"\n    system version 0.0.0, development, internal 0\n"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.definition);
		std::string definition = scratch.make_file("taken.rdef", item.definition + "\n");
		std::string compiled = scratch.path() + "/taken.rsrc";
		program_result result = run_host_rc(compiled, definition);
		// Every case writes the same taken.rsrc, so a failed compile has to stop here: going on
		// would list the file of the case before.
		ASSERT_EQ(result.status, 0) << result.err;
		int status;
		std::string listed = run_listres(compiled, &status);
		EXPECT_EQ(status, 0);
		// rfind at position 0 is a prefix test. An array of two app_version records is still one
		// resource, of 2 * 340 = 680 bytes.
		EXPECT_EQ(listed.rfind(compiled + ": 1 resource\n", 0), 0u) << listed;
		EXPECT_NE(listed.find(item.listed), std::string::npos) << listed;
	}
	// One past each limit is refused.
	const std::pair<std::string, std::string> refused[] = {
		{"resource(2147483648) $\"00\";", ":1: a resource id is a 32-bit number"},
		{"resource app_signature \"" + longest_signature + "s\";",
			":1: an application signature is 1 to " + std::to_string(B_MIME_TYPE_LENGTH - 1) +
				" bytes, without NUL"},
		{"/* a comment\n of several\n lines */\nresource app_flags B_FOO;",
			":4: unknown constant 'B_FOO'"},
		{"resource(1) #0x100000000 \"a\";", ":1: a type code has 32 bits"},
		{"resource(1) 0x;", ":1: '0x' is not a number"},
		{"resource app_flags 18446744073709551616;",
			":1: '18446744073709551616' does not fit in 64 bits"},
		{"resource(1, \"a\\0b\") \"x\";", ":1: a resource name holds no NUL"},
		{"resource(1, \"" + std::string(host_resources::max_name_length + 1, 'n') + "\") \"x\";",
			":1: a resource name holds at most 65534 bytes, as the platform reads it"},
	};
	for (const auto& [text, message] : refused) {
		SCOPED_TRACE(text);
		std::string definition = scratch.make_file("refused.rdef", text);
		program_result result = run_host_rc(scratch.path() + "/refused.rsrc", definition);
		EXPECT_EQ(result.status, 1);
		EXPECT_EQ(result.err, "host-rc: " + definition + message + "\n");
	}
}

TEST(Resources, AChangedRdefGivesChangedResources)
{
	scratch_folder scratch;
	std::string text = read_file(definition_of("KeswoldCut"));
	struct change
	{
		const char* from;
		const char* to;
		// B_MULTIPLE_LAUNCH | B_ARGV_ONLY is 1 | 8 = 9. In the small icon the first byte goes from
		// FF to 00, which puts a # at the start of the first row of 16.
		const char* listed;
	} changes[] = {
		{"short_info = \"KeswoldCut\"", "short_info = \"Cut, changed\"",
			"      short info: \"Cut, changed\"\n"},
		{"resource app_flags B_SINGLE_LAUNCH;",
			"resource app_flags B_MULTIPLE_LAUNCH | B_ARGV_ONLY;",
			"    B_MULTIPLE_LAUNCH | B_ARGV_ONLY (0x00000009)\n"},
		{"minor = 1,", "minor = 7,", "    application version 0.0.7, development, internal 0\n"},
		{"resource mini_icon array {\n\t$\"FF", "resource mini_icon array {\n\t$\"00",
			"  'MICN' 101 \"BEOS:M:STD_ICON\", 256 bytes\n    #..............."},
	};
	for (const change& item : changes) {
		// Each change starts from the unchanged text, so a listing shows the effect of one swap
		// alone.
		std::string changed = text;
		size_t at = changed.find(item.from);
		// replace at npos would throw std::out_of_range; a definition that was reworded stops here
		// instead, naming the text that is gone.
		ASSERT_NE(at, std::string::npos) << item.from;
		changed.replace(at, strlen(item.from), item.to);
		std::string definition = scratch.make_file("changed.rdef", changed);
		std::string compiled = scratch.path() + "/changed.rsrc";
		program_result result = run_host_rc(compiled, definition);
		ASSERT_EQ(result.status, 0) << result.err;
		int status;
		std::string listed = run_listres(compiled, &status);
		EXPECT_NE(listed.find(item.listed), std::string::npos) << item.to << "\n" << listed;
	}
}

TEST(Resources, TheCompilerRefusesWhatItDoesNotTakeNamingFileAndLine)
{
	scratch_folder scratch;
	struct refusal
	{
		// A std::string, as one case has a NUL byte in its text. That case gives its length of 30;
		// built from the pointer alone it would end after the backslash, at 26 characters.
		std::string definition;
		const char* message;
	};
	// Fifteen rows of a 16-pixel icon.
	std::string short_icon = "resource mini_icon array {\n";
	for (int row = 0; row < 15; row++)
		short_icon += "$\"" + std::string(32, 'F') + "\"\n";
	short_icon += "};\n";
	const refusal refusals[] = {
		{"resource app_flags B_FOO;", ":1: unknown constant 'B_FOO'"},
		{"\n\nresource app_signature 12;", ":3: app_signature takes a string, found a number"},
		{"resource app_signature \"a\"\n", ":2: expected ';', found the end of the file"},
		{"enum { R_X = 1 };", ":1: 'enum' statements are not supported here"},
		{"#include \"x.h\"", ":1: #include is not supported here"},
		{"resource(R_X) \"a\";", ":1: symbolic resource ids are not supported here"},
		{"resource app_flags 1 + 2;", ":1: the operator '+' is not supported here"},
		{"resource vector_icon $\"00\";", ":1: 'vector_icon' is not a type that is supported here"},
		{"resource app_version { short_info = \"" + std::string(64, 'x') + "\" };",
			":1: short_info holds 64 bytes; it has room for 63"},
		{"resource app_version {\n long_info = array { \"a\" \"b\" } };",
			":2: long_info takes one string; an array is refused here, as the platform's rc "
			"refuses it"},
		{"resource app_version { short_info = #'CSTR' array { \"a\" } };",
			":1: short_info takes one string; an array is refused here, as the platform's rc "
			"refuses it"},
		{short_icon, ":1: mini_icon holds 240 bytes, not the 256 of a 16x16 icon"},
		{"resource(1) \"a\";\nresource(1) \"b\";", ":2: a second resource of type 'CSTR' and id 1"},
		{"resource app_signature \"unended;", ":1: a string that does not end on its line"},
		{"resource large_icon $\"0\";", ":1: raw data is two hex digits a byte"},
		{"/* never closed\nresource app_flags 0;", ":1: a comment that never ends"},
		{"resource file_types message { \"types\" = 1 };",
			":1: a field of file_types here holds a string, found a number"},
		{std::string("resource app_signature \"a\\\0b\";", 30),
			":1: a backslash before a NUL byte"},
		{"resource file_types message {\n \"\" = \"a\" };",
			":2: a field name of file_types is 1 to 254 bytes, without NUL"},
		{"resource file_types message { \"" + std::string(300, 't') + "\" = \"a\" };",
			":1: a field name of file_types is 1 to 254 bytes, without NUL"},
		{"resource file_types message { \"ty\\0pes\" = \"a\" };",
			":1: a field name of file_types is 1 to 254 bytes, without NUL"},
		{"resource file_types message { \"types\" = \"image/\\0png\" };",
			":1: a string of file_types holds no NUL"},
		{"resource(1, \"n\") #'a\nbc' \"x\";\nresource app_flags B_FOO;",
			":3: unknown constant 'B_FOO'"},
	};
	for (const refusal& item : refusals) {
		SCOPED_TRACE(item.definition);
		std::string definition = scratch.make_file("bad.rdef", item.definition);
		std::string compiled = scratch.path() + "/bad.rsrc";
		program_result result = run_host_rc(compiled, definition);
		EXPECT_EQ(result.status, 1);
		EXPECT_EQ(result.err, "host-rc: " + definition + item.message + "\n");
		EXPECT_NE(access(compiled.c_str(), F_OK), 0) << "written";
	}
	// Input without end is read no further than a definition file may be.
	std::string compiled = scratch.path() + "/zero.rsrc";
	// The device gives zero bytes without end, so a compiler that read its whole input before
	// checking would never come back.
	program_result endless = run_host_rc(compiled, "/dev/zero");
	EXPECT_EQ(endless.status, 1);
	EXPECT_EQ(endless.err, "host-rc: /dev/zero: larger than the 64 MiB a definition file may be\n");
	EXPECT_NE(access(compiled.c_str(), F_OK), 0);
}

// Works through outputs that exist already, then one in a folder that does not. The names checked
// at the end include every file made on the way, so a file added to this test has to be added
// there too.
TEST(Resources, TheCompilerReplacesOnlyAResourceFileAndReplacesItWhole)
{
	scratch_folder scratch;
	std::string big = scratch.path() + "/big.rsrc";
	// The larger file has to come first: only then would writing over it without cutting it leave
	// old bytes behind the new ones.
	ASSERT_EQ(run_host_rc(big, definition_of("KeswoldPaste")).status, 0);
	std::string small_definition =
		scratch.make_file("small.rdef", "resource app_signature \"application/x-vnd.small\";\n");
	program_result result = run_host_rc(big, small_definition);
	ASSERT_EQ(result.status, 0) << result.err;
	std::vector<resource_item> left = resources_in(big);
	ASSERT_EQ(left.size(), 1u);
	EXPECT_EQ(left[0].data, std::string("application/x-vnd.small") + '\0');
	std::string small = scratch.path() + "/small.rsrc";
	ASSERT_EQ(run_host_rc(small, small_definition).status, 0);
	// Compared with a file compiled at a fresh path, because bytes after the tables need not show
	// up in resources_in.
	EXPECT_EQ(read_file(big), read_file(small)) << "a tail of the old file is left";
	// A file of the format an older host-rc wrote is replaced with the platform's.
	std::string older = scratch.make_file("older.rsrc", std::string("KRSC\1\0\0\0\0\0\0\0", 12));
	ASSERT_EQ(run_host_rc(older, small_definition).status, 0);
	EXPECT_EQ(read_file(older), read_file(small));

	std::string a_program = scratch.make_file("program", read_file(program_path("listattr")));
	std::string text = scratch.make_file("notes.txt", "my notes\n");
	std::string fifo = scratch.path() + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::pair<std::string, const char*> refused[] = {
		{a_program, ": is a program, not a resource file; it is left as it is\n"},
		{text, ": is not a resource file; it is left as it is\n"},
		{fifo, ": is not a resource file; it is left as it is\n"},
	};
	for (const auto& [path, message] : refused) {
		SCOPED_TRACE(path);
		// Opening a fifo for reading would wait for a writer that never comes, so it is not read
		// here or after the run.
		std::string before = path == fifo ? "" : read_file(path);
		// With the fifo this also shows that host-rc turns it away without waiting for someone at
		// the other end.
		result = run_host_rc(path, small_definition);
		EXPECT_EQ(result.status, 1);
		EXPECT_EQ(result.err, "host-rc: " + path + message);
		if (path != fifo) {
			EXPECT_EQ(read_file(path), before);
		}
	}
	// A failed write leaves nothing beside the output: it is made anew and renamed into place.
	std::string in_missing = scratch.path() + "/no-folder/out.rsrc";
	result = run_host_rc(in_missing, small_definition);
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err.rfind("host-rc: " + in_missing + ": cannot be written (", 0), 0u)
		<< result.err;
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names,
		(std::vector<std::string>{
			"big.rsrc", "fifo", "notes.txt", "older.rsrc", "program", "small.rdef", "small.rsrc"}));
}

// The C preprocessor's line markers name the file and line an error is in; the build's own
// step runs a definition through the preprocessor, which chooses by the compiler's macros.
TEST(Resources, TheCompilerNamesTheFileAndLineTheLineMarkersGive)
{
	scratch_folder scratch;
	const std::pair<std::string, std::string> marked[] = {
		{"# 10 \"orig.rdef\"\nresource app_flags B_FOO;", "orig.rdef:10: unknown constant 'B_FOO'"},
		{"# 1 \"a.rdef\"\n# 1 \"b.h\" 1\n\n# 7 \"a.rdef\" 2\n\nresource app_flags B_FOO;",
			"a.rdef:8: unknown constant 'B_FOO'"},
		{"#line 5 \"x.rdef\"\n\nresource bogus;",
			"x.rdef:6: 'bogus' is not a type that is supported here"},
		{"# 3 \"a\\\\b \\\"c\\\".rdef\"\nresource app_flags B_FOO;",
			"a\\b \"c\".rdef:3: unknown constant 'B_FOO'"},
		{"#pragma once\n\nresource app_flags B_FOO;", "{}:3: unknown constant 'B_FOO'"},
	};
	for (const auto& [text, message] : marked) {
		SCOPED_TRACE(text);
		std::string definition = scratch.make_file("marked.rdef", text + "\n");
		program_result result = run_host_rc(scratch.path() + "/marked.rsrc", definition);
		EXPECT_EQ(result.status, 1);
		std::string expected = message;
		// {} stands for the path of the scratch file, which is known only here; with no marker the
		// error names the file that was given.
		if (expected.rfind("{}", 0) == 0)
			expected.replace(0, 2, definition);
		EXPECT_EQ(result.err, "host-rc: " + expected + "\n");
	}
	// A type code may start a line: it is no marker.
	std::string typed = scratch.make_file("typed.rdef", "resource(1)\n#'TEXT' \"a\";\n");
	ASSERT_EQ(run_host_rc(scratch.path() + "/typed.rsrc", typed).status, 0);
	// 0x54455854 is 'TEXT', one byte a letter. The length of 2 takes the literal's closing NUL
	// into the expected data.
	EXPECT_EQ(resources_in(scratch.path() + "/typed.rsrc"),
		(std::vector<resource_item>{{0x54455854, 1, "", std::string("a", 2)}}));

	// The build's step: the host's compiler has no __HAIKU__, and an error names the .rdef.
	const std::string compile = std::string(KESWOLD_SOURCE_DIR) + "/cmake/compile-resources";
	std::string conditional = scratch.make_file("conditional.rdef",
		"/* chosen by the compiler */\n"
		"#ifdef __HAIKU__\n"
		"resource(1, \"where\") \"on the platform\";\n"
		"#else\n"
		"resource(1, \"where\") \"elsewhere\";\n"
		"#endif\n"
		"#define FLAGS B_MULTIPLE_LAUNCH\n"
		"resource app_flags FLAGS;\n");
	std::string compiled = scratch.path() + "/conditional.rsrc";
	program_result result = run_program({compile, "--line-markers", program_path("host-rc"),
		compiled, conditional, KESWOLD_CXX_COMPILER});
	ASSERT_EQ(result.status, 0) << result.err;
	// "elsewhere" has 9 letters, 10 bytes with its NUL. FLAGS became B_MULTIPLE_LAUNCH in the
	// preprocessor, which is 1, stored in four bytes with the lowest first; 0x41505046 is 'APPF'.
	EXPECT_EQ(resources_in(compiled),
		(std::vector<resource_item>{{B_STRING_TYPE, 1, "where", std::string("elsewhere", 10)},
			{0x41505046, 1, "BEOS:APP_FLAGS", std::string("\x01\0\0\0", 4)}}));
	std::string broken = scratch.make_file("broken.rdef",
		"#ifndef __HAIKU__\n\n/* two\n lines */\nresource app_flags B_FOO;\n#endif\n");
	result = run_program({compile, "--line-markers", program_path("host-rc"),
		scratch.path() + "/broken.rsrc", broken, KESWOLD_CXX_COMPILER});
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err, "host-rc: " + broken + ":5: unknown constant 'B_FOO'\n");
	EXPECT_NE(access((scratch.path() + "/broken.rsrc").c_str(), F_OK), 0) << "written";
}

// What the platform's reader would not take is refused with one line, and nothing is written.
TEST(Resources, TheCompilerWritesNothingPastThePlatformsLimits)
{
	scratch_folder scratch;
	// Writes one-byte resources with ids 0 to count - 1, all different so that none is refused as
	// a duplicate. Each call writes many.rdef again, which is why one definition is in the folder
	// at the end.
	auto definition_of_count = [&](uint32 count) {
		std::string text;
		for (uint32 id = 0; id < count; id++)
			text += "resource(" + std::to_string(id) + ") $\"01\";\n";
		return scratch.make_file("many.rdef", text);
	};
	std::string compiled = scratch.path() + "/many.rsrc";
	program_result result =
		run_host_rc(compiled, definition_of_count(host_resources::max_resource_count));
	ASSERT_EQ(result.status, 0) << result.err;
	int status;
	std::string listed = run_listres(compiled, &status);
	EXPECT_EQ(status, 0);
	EXPECT_EQ(listed.rfind(compiled + ": 10000 resources\n", 0), 0u) << listed.substr(0, 200);
	// The refused run is pointed at this same output, and the good file already there has to
	// survive it.
	const std::string before = read_file(compiled);

	result = run_host_rc(compiled, definition_of_count(host_resources::max_resource_count + 1));
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err,
		"host-rc: " + compiled +
			": 10001 resources, more than the 10000 the platform reads from a file; nothing is "
			"written\n");
	EXPECT_EQ(read_file(compiled), before);
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"many.rdef", "many.rsrc"}));
}

// The write beside the output and the rename: nothing is left beside the output on any way
// out that can be caught, an existing output keeps its mode, a new one follows the umask.
TEST(Resources, TheCompilersWriteLeavesNothingBesideTheOutputAndKeepsItsMode)
{
	const std::string definition_text = "resource app_signature \"application/x-vnd.mode\";\n";
	const std::filesystem::path preloaded = KESWOLD_TERM_AT_FSYNC_MODULE;
	// The wrapper sets ASAN_OPTIONS anew for the child, so options already in the environment are
	// carried over here.
	const std::string asan_options = getenv("ASAN_OPTIONS") == NULL ? "" : getenv("ASAN_OPTIONS");
	const struct
	{
		const char* what;
		mode_t existing; // 0: no output before
		const char* mask;
		// Words put before host-rc on the command line: env loads a module into it, prlimit lowers
		// its limit on file size. Empty for a plain run.
		std::vector<std::string> wrapper;
		// Death by a signal is expected as 128 plus its number, 128 + 15 = 143 for SIGTERM. A
		// write past the size limit raises SIGXFSZ, which kills by default, so status 1 with a
		// message needs host-rc to outlive that signal.
		int status;
		// A new file gets 0666 without the bits of the mask: 022 leaves 0644, 077 leaves 0600 and
		// 027 leaves 0640. An existing output of 0664 stays so even under 077.
		mode_t mode;
		// What follows the output's path in the message; where it is empty, stderr is not
		// compared.
		const char* said;
	} cases[] = {
		{"a new output under umask 022", 0, "022", {}, 0, 0644, ""},
		{"a new output under umask 077", 0, "077", {}, 0, 0600, ""},
		{"a new output under umask 027", 0, "027", {}, 0, 0640, ""},
		{"an existing output of mode 0600 under umask 022", 0600, "022", {}, 0, 0600, ""},
		{"an existing output of mode 0664 under umask 077", 0664, "077", {}, 0, 0664, ""},
		{"SIGTERM while the file is written", 0600, "022",
			// Named by file, found in its folder: the loader splits LD_PRELOAD at blanks.
			// The module is loaded before the sanitizer's runtime in a sanitized build.
			{"/usr/bin/env", "LD_PRELOAD=" + preloaded.filename().string(),
				"LD_LIBRARY_PATH=" + preloaded.parent_path().string(),
				"ASAN_OPTIONS=" + asan_options + ":verify_asan_link_order=0"},
			128 + SIGTERM, 0600, ""},
		{"a write past the file size the system allows", 0600, "022", {"prlimit", "--fsize=1000"},
			1, 0600, ": cannot be written (File too large)\n"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		scratch_folder scratch;
		std::string definition = scratch.make_file("mode.rdef", definition_text);
		std::string output = scratch.path() + "/out.rsrc";
		std::string before;
		if (item.existing != 0) {
			// The old output comes from another definition, so a run that should have left it
			// alone but wrote its own result is noticed.
			ASSERT_EQ(
				run_host_rc(output, scratch.make_file("old.rdef", "resource(1) \"old\";\n")).status,
				0);
			ASSERT_EQ(chmod(output.c_str(), item.existing), 0);
			before = read_file(output);
		}
		// The shell sets the umask for the child and leaves the test's own as it is. The last "sh"
		// becomes $0 and what follows is "$@", quoted so that blanks in paths survive. exec puts
		// the command in the shell's place, so the status seen is the command's own.
		std::vector<std::string> command = {
			"/bin/sh", "-c", std::string("umask ") + item.mask + " && exec \"$@\"", "sh"};
		command.insert(command.end(), item.wrapper.begin(), item.wrapper.end());
		command.insert(command.end(), {program_path("host-rc"), "-o", output, definition});
		program_result result = run_program(command);
		EXPECT_EQ(result.status, item.status) << result.err;
		if (item.said[0] != '\0') {
			EXPECT_EQ(result.err, "host-rc: " + output + item.said);
		}
		struct stat st;
		// The output has to be there after the failing cases as well: both start with an existing
		// file.
		ASSERT_EQ(stat(output.c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 07777, item.mode);
		if (item.status == 0) {
			EXPECT_EQ(resources_in(output).size(), 1u);
		} else {
			EXPECT_EQ(read_file(output), before) << "the output changed";
		}
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		std::vector<std::string> expected = {"mode.rdef", "out.rsrc"};
		if (item.existing != 0)
			expected.insert(expected.begin() + 1, "old.rdef");
		EXPECT_EQ(names, expected);
	}
}

// A folder is no definition.
TEST(Resources, TheCompilerRefusesAFolderAsADefinition)
{
	scratch_folder scratch;
	std::string folder = scratch.make_folder("rdefs");
	// On Linux a folder can be opened for reading and only the read fails, so a successful open
	// does not tell host-rc that it has a file.
	program_result result = run_host_rc(scratch.path() + "/out.rsrc", folder);
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err, "host-rc: " + folder + ": is a folder, not a definition file\n");
	EXPECT_NE(access((scratch.path() + "/out.rsrc").c_str(), F_OK), 0);
}

} // namespace
