/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <gtest/gtest.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

// Every tool takes its options as getopt does: "--" ends them, long ones take "=VALUE",
// short ones combine, and a refused one is named as it was written.
// A usage error is one line that names the problem, then the pointer to --help; nothing is
// done and nothing goes to standard output.
TEST_F(EndToEndTest, TheToolsRefuseWhatTheyDoNotTakeWithAUsageError)
{
	std::string folder = scratch.make_folder("options");
	const std::pair<std::vector<std::string>, std::string> refused[] = {
		{{"listattr", "-x", folder}, "listattr: unknown option -x"},
		{{"listattr", "-lx", folder}, "listattr: unknown option -x"},
		{{"listattr", "--values", folder}, "listattr: unknown option --values"},
		{{"listattr", "-l"}, "listattr: no PATH given"},
		{{"addattr", "-t"}, "addattr: -t needs a value"},
		{{"addattr", "--type"}, "addattr: --type needs a value"},
		{{"addattr", "--colour=red", "n", "v", folder}, "addattr: unknown option --colour"},
		{{"addattr", "n", "v"}, "addattr: no PATH given"},
		{{"addattr", "-t", "colour", "n", "v", folder},
			"addattr: unknown type colour (rect, int32, raw or string)"},
		{{"be-clipboard", "--bogus", "show"}, "be-clipboard: unknown option --bogus"},
		{{"be-clipboard", "set-text"}, "be-clipboard: set-text needs a value"},
		{{"be-clipboard", "set-text", ""}, "be-clipboard: set-text needs a text that is not empty"},
		{{"be-clipboard", "paint"}, "be-clipboard: unknown command paint"},
		{{"be-clipboard"}, "be-clipboard: no command given"},
		{{"tracker-host", "-x", "KeswoldCopy"}, "tracker-host: unknown option -x"},
		{{"tracker-host", "-0", "KeswoldCopy"}, "tracker-host: -0 goes with --entries-from"},
		{{"tracker-host"}, "tracker-host: no add-on named (such as KeswoldCopy)"},
		{{"listres", "--bogus"}, "listres: unknown option --bogus"},
		{{"rmattr", "-x", "n", folder}, "rmattr: unknown option -x"},
		{{"rmattr", "n"}, "rmattr: no FILE given"},
		{{"rmattr"}, "rmattr: no ATTR given"},
		{{"catattr", "-Pz", "n", folder}, "catattr: unknown option -z"},
		{{"catattr", "", folder}, "catattr: ATTR is empty"},
		{{"host-rc", "--bogus"}, "host-rc: unknown option --bogus"},
		{{"host-rc", "-o"}, "host-rc: -o needs a value"},
		{{"host-rc", "x.rdef"}, "host-rc: -o OUTPUT is needed"},
		{{"host-rc", "-o", folder + "/out.rsrc"}, "host-rc: no .rdef file given"},
		{{"be-clipboard", "show", "x"}, "be-clipboard: show takes no value"},
		{{"be-clipboard", "hold", "1", "2"}, "be-clipboard: hold takes one value"},
		{{"listres"}, "listres: no FILE given"},
	};
	for (const auto& [args, message] : refused) {
		program_result result = run(args);
		std::string tool = args[0];
		EXPECT_EQ(result.status, 2) << message;
		EXPECT_EQ(result.err, message + "\nTry '" + tool + " --help'.\n");
		EXPECT_TRUE(result.out.empty()) << result.out;
	}
	EXPECT_TRUE(raw_xattr_names(folder).empty());
	EXPECT_EQ(clipboard_text(), "<none>");
}

// Long options with their values, combined short options and "--" are taken as getopt takes
// them, and options end at the first operand, so that "-n" or "-x" can be a text or an entry.
TEST_F(EndToEndTest, TheToolsTakeLongAndCombinedOptionsAndEndOptionsAtTheFirstOperand)
{
	std::string folder = scratch.make_folder("options");
	ASSERT_EQ(run({"addattr", "--type=int32", "n", "0x10", folder}).status, 0);
	EXPECT_EQ(get_raw_attribute(folder, "n").bytes, int32_bytes(16));
	ASSERT_EQ(run({"addattr", "-tint32", "--", "-dash", "-3", folder}).status, 0);
	EXPECT_EQ(get_raw_attribute(folder, "-dash").bytes, int32_bytes(-3));

	program_result listed = run({"listattr", "-l", "--", folder});
	EXPECT_EQ(listed.status, 0) << listed.err;
	EXPECT_NE(listed.out.find("-dash"), std::string::npos) << listed.out;

	// Options end at the first operand.
	ASSERT_EQ(run({"be-clipboard", "--", "set-text", "-n"}).status, 0);
	EXPECT_EQ(clipboard_text(), "-n");
	ASSERT_EQ(run({"be-clipboard", "set-text", "-n"}).status, 0);
	EXPECT_EQ(clipboard_text(), "-n") << "the text -n was taken for an option";
	ASSERT_EQ(run({"be-clipboard", "set-text", "-x"}).status, 0);
	EXPECT_EQ(clipboard_text(), "-x");
	std::string dash_folder = scratch.make_folder("options/-x");
	put_raw_attribute(dash_folder, "_trk/windframe", B_RECT_TYPE, rect_bytes(7, 7, 9, 9));
	program_result copied = run_in(folder, {"tracker-host", "KeswoldCopy", "-x"});
	EXPECT_EQ(copied.status, 0) << copied.err;
	EXPECT_NE(copied.out.find("BRect(l:7.0, t:7.0, r:9.0, b:9.0)"), std::string::npos)
		<< "the entry ./-x was not the source: " << copied.out;
	std::string resources =
		scratch.make_file("--", read_file(std::string(KESWOLD_BIN_DIR) + "/KeswoldCut"));
	program_result dashes = run_in(scratch.path(), {"listres", "--", "--"});
	EXPECT_EQ(dashes.status, 0) << dashes.err;
	EXPECT_EQ(dashes.out.rfind("--: 7 resources\n", 0), 0u) << dashes.out;
}

TEST_F(EndToEndTest, EveryToolPrintsItsUsageWithHelp)
{
	for (const char* tool : {"tracker-host", "be-clipboard", "listattr", "addattr", "rmattr",
			 "catattr", "listres", "host-rc"}) {
		SCOPED_TRACE(tool);
		program_result help = run({tool, "--help"});
		EXPECT_EQ(help.status, 0) << tool;
		EXPECT_TRUE(help.err.empty()) << tool;
		EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos) << tool << help.out;
		EXPECT_NE(help.out.find("2 for "), std::string::npos) << tool << help.out;
	}
}

// A tool whose output cannot be written says so and exits 1, however little it writes.
TEST_F(EndToEndTest, EveryToolReportsOutputItCouldNotWrite)
{
	ASSERT_EQ(run({"be-clipboard", "set-text", "hello"}).status, 0);
	const std::vector<std::string> commands[] = {
		{"listattr", "-l", a},
		{"be-clipboard", "show"},
		{"listres", program_path("KeswoldCopy")},
		{"tracker-host", "KeswoldCopy", a},
		{"addattr", "--help"},
		{"host-rc", "--help"},
		{"catattr", "_trk/windframe", a},
	};
	for (const std::vector<std::string>& args : commands) {
		std::string line = shell_quoted(program_path(args[0]));
		for (size_t i = 1; i < args.size(); i++)
			line += " " + shell_quoted(args[i]);
		program_result result = run_program({"/bin/sh", "-c", line + " >/dev/full"});
		EXPECT_EQ(result.status, 1) << line;
		EXPECT_EQ(result.err, args[0] + ": cannot write the output: No space left on device\n")
			<< line;
	}
	EXPECT_EQ(applied_left(a), 4);
}

} // namespace
