/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Resources.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include "EndToEnd.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

// Runs listres on built programs and modules, on freshly compiled resource files and on damaged
// copies, and compares its text and exit status. run_listres returns one string, the listing or
// the error line, and gives the status through its pointer: 0 for a file that was listed, even
// with no resources in it, and 1 for one that could not be. Small inputs are compiled with
// host-rc, so a fault there can show up here. Damaged inputs are copies of the KeswoldCut module,
// which itself is only read.
TEST(Resources, EveryProgramAndModuleCarriesItsSevenResources)
{
	std::vector<std::string> icons;
	for (const deliverable& item : deliverables) {
		for (const std::string& file : {program_path(item.name), module_path(item.name)}) {
			int status;
			std::string listed = run_listres(file, &status);
			EXPECT_EQ(status, 0) << listed;
			std::string name = item.name;
			// In pieces, because the drawing of an icon's pixels comes between them. The sizes
			// include a closing NUL: "application/x-vnd.Tavernock-" has 28 characters, so a
			// signature takes 29 plus the name, and the type takes 34 + 1 = 35. The version holds
			// two records of 340 bytes, the application's and the system's.
			const std::string expected_lines[] = {
				file + ": 7 resources\n",
				"  'MSGG' 1 \"BEOS:FILE_TYPES\", 68 bytes\n"
				"    an empty message (what 0x00000000, no fields)\n"
				"  'ICON' 101 \"BEOS:L:STD_ICON\", 1024 bytes\n",
				"  'MICN' 101 \"BEOS:M:STD_ICON\", 256 bytes\n",
				"  'MIMS' 1 \"BEOS:APP_SIG\", " + std::to_string(29 + name.size()) +
					" bytes\n    \"application/x-vnd.Tavernock-" + name +
					"\"\n"
					"  'MIMS' 2 \"BEOS:TYPE\", 35 bytes\n"
					"    \"application/x-vnd.Be-elfexecutable\"\n"
					"  'APPV' 1 \"BEOS:APP_VERSION\", 680 bytes\n"
					"    application version 0.0.1, development, internal 0\n"
					"      short info: \"" +
					name +
					"\"\n"
					"      long info: \"" +
					item.long_info +
					"\"\n"
					"    system version 0.0.0, development, internal 0\n"
					"      short info: \"\"\n"
					"      long info: \"\"\n"
					"  'APPF' 1 \"BEOS:APP_FLAGS\", 4 bytes\n"
					"    B_SINGLE_LAUNCH (0x00000000)\n",
			};
			for (const std::string& expected : expected_lines)
				EXPECT_NE(listed.find(expected), std::string::npos) << expected << "\n" << listed;
			// The last piece has to end the listing, so an eighth resource or any stray line after
			// the flags fails here.
			EXPECT_EQ(listed.substr(listed.size() - expected_lines[3].size()), expected_lines[3]);
		}
		BResources resources;
		ASSERT_EQ(resources.SetTo(module_path(item.name).c_str()), B_OK);
		size_t size = 0;
		const void* large = resources.LoadResource(B_LARGE_ICON_TYPE, 101, &size);
		ASSERT_NE(large, nullptr);
		EXPECT_EQ(size, 1024u);
		icons.push_back(bytes_of(large, size));
		BResources of_program;
		ASSERT_EQ(of_program.SetTo(program_path(item.name).c_str()), B_OK);
		const void* same = of_program.LoadResource(B_LARGE_ICON_TYPE, 101, &size);
		ASSERT_NE(same, nullptr);
		EXPECT_EQ(bytes_of(same, size), icons.back());
	}
	// Each deliverable has an icon of its own: one definition copied to another without a new icon
	// is caught here. The indexes follow the order of deliverables.
	EXPECT_NE(icons[0], icons[1]);
	EXPECT_NE(icons[1], icons[2]);
	EXPECT_NE(icons[0], icons[2]);
}

// Raw bytes are listed whole up to 32 and cut after, with " ..." only then.
TEST(Resources, ListresCutsRawBytesAtThirtyTwoAndSaysSoOnlyWhenItDid)
{
	scratch_folder scratch;
	std::string hex, shown;
	char pair[8];
	// Makes the bytes 00 to 20 in hex, 33 of them, and keeps the first 32 for the expected line.
	// Each shown byte brings a blank before it, so the three blanks added below make an indent of
	// four.
	for (int i = 0; i < 33; i++) {
		snprintf(pair, sizeof(pair), "%02x", i);
		hex += pair;
		if (i < 32)
			shown += std::string(" ") + pair;
	}
	const std::pair<size_t, std::string> cases[] = {
		{32, "   " + shown + "\n"},
		{33, "   " + shown + " ...\n"},
	};
	for (const auto& [size, line] : cases) {
		SCOPED_TRACE(size);
		std::string definition =
			scratch.make_file("raw.rdef", "resource(1) $\"" + hex.substr(0, 2 * size) + "\";\n");
		std::string compiled = scratch.path() + "/raw.rsrc";
		ASSERT_EQ(run_host_rc(compiled, definition).status, 0);
		int status;
		std::string listed = run_listres(compiled, &status);
		EXPECT_EQ(listed,
			compiled + ": 1 resource\n  'RAWT' 1 \"\", " + std::to_string(size) + " bytes\n" +
				line);
	}
}

TEST(Resources, FilesWithoutOrWithDamagedResourcesAreReportedClearly)
{
	scratch_folder scratch;
	const std::string original = read_file(module_path("KeswoldCut"));
	// The resources follow the module's data; their header starts with the magic number.
	const size_t magic = original.rfind(std::string("\x00\x10\x4f\x44", 4));
	ASSERT_NE(magic, std::string::npos);

	const struct
	{
		const char* what;
		// Where bytes overwrites the original, length for length, so that the file's size and
		// everything behind it stay put. At magic + 4 the count becomes 0x2711, lowest byte first,
		// which is 10001, one past the limit. Offset 4 of the file is the class byte of the ELF
		// header.
		size_t offset;
		std::string bytes;
		const char* said;
	} damages[] = {
		{"a count past the platform's limit", magic + 4, std::string("\x11\x27\0\0", 4),
			"its resources are damaged (they claim more than the 10000 a file holds)"},
		{"a bad magic", magic, "XRSC",
			"its resources are damaged (they do not start with their magic number)"},
		{"a resource longer than the file", magic + 0xc8 + 4, std::string("\0\0\xff\x7f", 4),
			"its resources are damaged (the data of one ends past the file)"},
		{"a wrong check sum", original.size() - 8, "????",
			"its resources are damaged (the check sum of their table of names is wrong)"},
		{"a wrong index size", magic + 12, std::string("\x44\x07\0\0", 4),
			"its resources are damaged (their header gives a wrong size of their index)"},
		{"an ELF class that is none", 4, std::string("\x07", 1),
			"it is not a program or add-on file (an ELF file of an unknown class, byte order or "
			"version)"},
	};
	for (const auto& item : damages) {
		SCOPED_TRACE(item.what);
		std::string damaged = original;
		damaged.replace(item.offset, item.bytes.size(), item.bytes);
		// item refers into the array, so its distance from the start is the case's index and gives
		// each file a name of its own.
		std::string path =
			scratch.make_file(std::string("damaged-") + std::to_string(&item - damages), damaged);
		int status;
		std::string listed = run_listres(path, &status);
		EXPECT_EQ(status, 1);
		EXPECT_EQ(listed, "listres: " + path + ": " + item.said + "\n");
	}
	const struct
	{
		const char* what;
		std::string contents;
		const char* said;
	} cut[] = {
		{"a module cut inside its ELF header", original.substr(0, 40),
			"it is not a program or add-on file (it ends inside its ELF header)"},
		{"a module cut inside its resources", original.substr(0, magic + 40),
			"its resources are damaged (the file ends inside their header)"},
		{"a module cut inside their index", original.substr(0, magic + 300),
			"its resources are damaged (the file ends inside their index)"},
	};
	for (const auto& item : cut) {
		SCOPED_TRACE(item.what);
		std::string path = scratch.make_file("cut", item.contents);
		int status;
		EXPECT_EQ(run_listres(path, &status), "listres: " + path + ": " + item.said + "\n");
		EXPECT_EQ(status, 1);
	}
	// Bytes after the resources' last table are not read, as on the platform.
	std::string rsrc = scratch.path() + "/tail.rsrc";
	ASSERT_EQ(
		run_program({program_path("host-rc"), "-o", rsrc, definition_of("KeswoldCut")}).status, 0);
	std::string tailed = scratch.make_file("tailed.rsrc", read_file(rsrc) + "x");
	int status;
	EXPECT_EQ(run_listres(tailed, &status).rfind(tailed + ": 7 resources\n", 0), 0u);
	EXPECT_EQ(status, 0);
	// listres goes on past a file it cannot list, and ends with 1.
	program_result several = run_program(
		{program_path("listres"), rsrc, scratch.path() + "/missing", module_path("KeswoldCut")});
	EXPECT_EQ(several.status, 1);
	EXPECT_EQ(several.err, "listres: " + scratch.path() + "/missing: No such file or directory\n");
	EXPECT_EQ(several.out.rfind(rsrc + ": 7 resources\n", 0), 0u) << several.out;
	EXPECT_NE(several.out.find(module_path("KeswoldCut") + ": 7 resources\n"), std::string::npos)
		<< several.out;

	// Text that is no ELF file at all gets the plain message, without the reason in brackets that
	// a broken ELF header gets above.
	std::string plain = scratch.make_file("text", "not a program");
	EXPECT_EQ(run_listres(plain, &status),
		"listres: " + plain + ": it is not a program or add-on file\n");
	EXPECT_EQ(status, 1);
	// A program without resources has none, which is not a failure.
	std::string tool = program_path("listattr");
	EXPECT_EQ(run_listres(tool, &status), tool + ": 0 resources\n");
	EXPECT_EQ(status, 0);
	EXPECT_NE(run_program({program_path("listres"), "--help"})
				  .out.find("0 when every file was listed (a file without resources lists 0)"),
		std::string::npos);
	// Its path reaches the terminal with its controls escaped.
	std::string retitling = scratch.path() + "/tool\x1b]0;x\x07";
	// A link gives the program a name with ESC and BEL in it without copying it. Such a path is
	// listed in quotes with those bytes as \x1b and \x07, while the plain path above stands
	// without quotes.
	ASSERT_EQ(symlink(tool.c_str(), retitling.c_str()), 0);
	EXPECT_EQ(run_listres(retitling, &status),
		"\"" + scratch.path() + "/tool\\x1b]0;x\\x07\": 0 resources\n");
}

} // namespace
