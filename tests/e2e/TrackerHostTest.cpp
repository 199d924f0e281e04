/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

TEST_F(EndToEndTest, TrackerHostRefusesWhatIsNotAnAddOnWithStatusTwo)
{
	std::string text_file = scratch.make_file("notes.so", "just text");
	const std::pair<std::string, std::string> cases[] = {
		{"NoSuchAddOn", "cannot find the add-on NoSuchAddOn"},
		{text_file, "cannot load " + text_file},
		{KESWOLD_NO_PROCESS_REFS_MODULE, "has no process_refs"},
		{KESWOLD_DATA_PROCESS_REFS_MODULE, "its process_refs is not a function"},
	};
	for (const auto& [addon, message] : cases) {
		program_result result = run({"tracker-host", addon, a});
		EXPECT_EQ(result.status, 2) << addon;
		EXPECT_TRUE(result.out.empty()) << addon;
		EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
		EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
	}
	program_result help = run({"tracker-host", "--help"});
	EXPECT_EQ(help.status, 0);
	EXPECT_NE(help.out.find("usage: tracker-host"), std::string::npos);
}

TEST_F(EndToEndTest, TrackerHostReadsALongSelectionFromAFileOrStandardInput)
{
	std::string p = scratch.make_folder("P"), q = scratch.make_folder("Q");
	std::string r = scratch.make_folder("R with\nnewline");
	ASSERT_EQ(run({"tracker-host", "KeswoldCopy", a}).status, 0);
	program_result by_lines =
		run({"tracker-host", "--entries-from", "-", "KeswoldPaste"}, p + "\n" + q + "\n");
	EXPECT_NE(by_lines.out.find("BMessage contains 2 refs.\n"), std::string::npos);
	std::string list = scratch.make_file("list", p + '\0' + r + '\0');
	program_result by_nul = run({"tracker-host", "--entries-from", list, "-0", "KeswoldPaste", q});
	EXPECT_NE(by_nul.out.find("BMessage contains 3 refs.\n"), std::string::npos) << by_nul.out;
	for (const std::string& folder : {p, q, r})
		expect_holds_a(folder);
}

// A selection list that cannot be read whole is no selection: nothing is called, and above
// all Cut does not clear the window's folder, which nobody selected.
TEST_F(EndToEndTest, TrackerHostRefusesASelectionListItCannotReadAndCallsNoAddOn)
{
	std::string host = program_path("tracker-host");
	std::string nul_list = scratch.make_file("nul-list", a + std::string("\0x\n", 3));
	std::string long_line =
		scratch.make_file("long-line", a + "\n/" + std::string(5000, 'x') + "\n");
	const std::pair<std::vector<std::string>, std::string> cases[] = {
		// An unset variable in a script leaves the value empty: no selection, no add-on.
		{{host, "--window", a, "--entries-from", "", "KeswoldCut"},
			"--entries-from needs a file ('-' for standard input), not an empty value"},
		{{host, "--window", a, "--entries-from=", "KeswoldCut"}, "not an empty value"},
		// Lists without end: endless empty entries, and one endless line.
		{{host, "--window", a, "--entries-from", "/dev/zero", "-0", "KeswoldCut"},
			"/dev/zero holds more than 1000000 entries"},
		{{"/bin/sh", "-c",
			 "tr '\\0' x </dev/zero | " + shell_quoted(host) + " --window " + shell_quoted(a) +
				 " --entries-from - KeswoldCut"},
			"standard input, line 1: an entry longer than a path can be (4095 bytes)"},
		{{host, "--window", a, "--entries-from", long_line, "KeswoldCut"},
			"line 2: an entry longer than a path can be"},
		{{host, "--window", a, "--entries-from", scratch.path(), "KeswoldCut"}, "is a folder"},
		{{"/bin/sh", "-c",
			 shell_quoted(host) + " --window " + shell_quoted(a) +
				 " --entries-from - KeswoldCut <&-"},
			"cannot read standard input"},
		{{"/bin/sh", "-c",
			 shell_quoted(host) + " --window " + shell_quoted(a) +
				 " --entries-from - KeswoldCut < " + shell_quoted(scratch.path())},
			"is a folder"},
		{{host, "--window", a, "--entries-from", nul_list, "KeswoldCut"}, "NUL character"},
		{{host, "--window", a, "--entries-from"}, "--entries-from needs a value"},
		{{host, "--window"}, "--window needs a value"},
		{{host, "--bogus", "KeswoldCut"}, "unknown option --bogus"},
	};
	for (const auto& [args, message] : cases) {
		program_result result = run_program(args);
		EXPECT_EQ(result.status, 2) << args.back();
		EXPECT_TRUE(result.out.empty()) << result.out;
		EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
		EXPECT_EQ(applied_left(a), 4) << args.back();
	}
	std::string list = scratch.make_file("list", a + "\n");
	program_result long_form =
		run({"tracker-host", "--window=" + a, "--entries-from=" + list, "--", "KeswoldCopy"});
	EXPECT_EQ(long_form.status, 0) << long_form.err;
	EXPECT_NE(long_form.out.find("msg->FindRef()B_OK \n"), std::string::npos) << long_form.out;
}

// An entry or a window's folder that names nothing (a mistyped last part) is refused before
// any add-on runs: nothing is read, written or put on the clipboard.
TEST_F(EndToEndTest, TrackerHostRefusesAnEntryThatNamesNothingAndCallsNoAddOn)
{
	ASSERT_EQ(run({"be-clipboard", "set-text", "before"}).status, 0);
	std::string p = scratch.make_folder("P");
	std::string typo = scratch.path() + "/Projcts";
	std::string deep = "/" + std::string(254, 'd') + "/" + std::string(3839, 'e');
	ASSERT_EQ(deep.size(), 4095u);
	const struct
	{
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{{"tracker-host", "KeswoldCopy", typo},
			"tracker-host: no entry for " + typo + ": No such file or directory\n"},
		{{"tracker-host", "KeswoldCut", a, typo},
			"tracker-host: no entry for " + typo + ": No such file or directory\n"},
		{{"tracker-host", "KeswoldPaste", p, typo},
			"tracker-host: no entry for " + typo + ": No such file or directory\n"},
		{{"tracker-host", "--window", typo, "KeswoldCut"},
			"tracker-host: no entry for the window's folder " + typo +
				": No such file or directory\n"},
		{{"tracker-host", "KeswoldCut", a, std::string(4096, 'x')},
			"tracker-host: entry 2: an entry longer than a path can be (4095 bytes)\n"},
		// One byte shorter is a path, looked up as any other.
		{{"tracker-host", "KeswoldCut", a, deep},
			"tracker-host: no entry for " + deep + ": No such file or directory\n"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.args[1] + " " + item.args.back().substr(0, 60));
		program_result result = run(item.args);
		EXPECT_EQ(result.status, 2);
		EXPECT_EQ(result.err, item.err);
		EXPECT_TRUE(result.out.empty()) << result.out;
		EXPECT_EQ(applied_left(a), 4);
		EXPECT_EQ(applied_left(p), 0);
		EXPECT_EQ(clipboard_text(), "before");
		EXPECT_EQ(clipboard_snapshot().GetInfo("Tavernock-KeswoldCCP", NULL), B_NAME_NOT_FOUND);
	}

	// --allow-missing hands such entries on, as the Tracker does with one that went before the
	// add-on ran: Paste skips it where it stands, and Cut's pass ends at it.
	ASSERT_EQ(run({"tracker-host", "KeswoldCopy", a}).status, 0);
	std::string q = scratch.make_folder("Q");
	program_result pasted = run({"tracker-host", "--allow-missing", "KeswoldPaste", p, typo, q});
	EXPECT_EQ(pasted.status, 0) << pasted.err;
	EXPECT_NE(pasted.out.find("BMessage contains 3 refs.\n"), std::string::npos) << pasted.out;
	expect_holds_a(p);
	expect_holds_a(q);
	program_result cut = run({"tracker-host", "--allow-missing", "KeswoldCut", a, typo, q});
	EXPECT_EQ(cut.status, 0) << cut.err;
	EXPECT_EQ(applied_left(a), 0);
	EXPECT_EQ(applied_left(q), 4) << "the pass ends at the missing entry";
}

// A selection list whose read fails (here tracker-host's own memory, which no read can take
// at its start) is no shorter selection: tracker-host stops with a usage error, and Cut does
// not take the window's folder for the source and clear it.
TEST_F(EndToEndTest, TrackerHostRefusesAListWhoseReadFails)
{
	program_result result =
		run({"tracker-host", "--window", a, "--entries-from", "/proc/self/mem", "KeswoldCut"});
	EXPECT_EQ(result.status, 2);
	EXPECT_EQ(result.err, "tracker-host: cannot read /proc/self/mem: Input/output error\n");
	EXPECT_TRUE(result.out.empty()) << result.out;
	EXPECT_EQ(applied_left(a), 4);
}

// The limits of a selection list at their edges: a million entries (empty ones count) are
// taken and one more refused; an entry of 4,095 bytes is a path and 4,096 is none.
TEST_F(EndToEndTest, TrackerHostTakesASelectionListUpToItsLimitsAndNoFurther)
{
	std::string million(999999, '\n');
	million += a + "\n";
	program_result taken = run({"tracker-host", "--entries-from", "-", "KeswoldCopy"}, million);
	EXPECT_EQ(taken.status, 0) << taken.err;
	EXPECT_NE(taken.out.find("msg->FindRef()B_OK \n"), std::string::npos);
	program_result refused =
		run({"tracker-host", "--window", a, "--entries-from", "-", "KeswoldCut"}, "\n" + million);
	EXPECT_EQ(refused.status, 2);
	EXPECT_EQ(refused.err, "tracker-host: standard input holds more than 1000000 entries\n");
	EXPECT_EQ(applied_left(a), 4);

	// A folder whose path is 4,095 bytes long, made a component at a time.
	std::string deep = scratch.path();
	while (deep.size() + 1 + 200 < 4095) {
		deep += "/" + std::string(200, 'd');
		ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
	}
	deep += "/" + std::string(4095 - deep.size() - 1, 'e');
	ASSERT_EQ(deep.size(), 4095u);
	ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
	program_result longest =
		run({"tracker-host", "--entries-from", "-", "KeswoldCopy"}, deep + "\n");
	EXPECT_EQ(longest.status, 0) << longest.err;
	program_result too_long =
		run({"tracker-host", "--entries-from", "-", "KeswoldCopy"}, deep + "e\n");
	EXPECT_EQ(too_long.status, 2);
	EXPECT_EQ(too_long.err,
		"tracker-host: standard input, line 1: an entry longer than a path can be (4095 bytes)\n");
}

// A list written with CRLF line ends selects the paths without the CR.
TEST_F(EndToEndTest, TrackerHostTakesACarriageReturnBeforeTheLineEndAsPartOfIt)
{
	ASSERT_EQ(run({"tracker-host", "KeswoldCopy", a}).status, 0);
	std::string p = scratch.make_folder("P"), q = scratch.make_folder("Q");
	program_result pasted =
		run({"tracker-host", "--entries-from", "-", "KeswoldPaste"}, p + "\r\n" + q + "\r\n");
	EXPECT_EQ(pasted.status, 0) << pasted.err;
	EXPECT_NE(pasted.out.find("BMessage contains 2 refs.\n"), std::string::npos) << pasted.out;
	expect_holds_a(p);
	expect_holds_a(q);
}

// Empty lines (or empty NUL-separated entries) of a selection list select nothing: the
// entries around them are the whole selection.
TEST_F(EndToEndTest, TrackerHostSkipsEmptyEntriesOfASelectionList)
{
	ASSERT_EQ(run({"tracker-host", "KeswoldCopy", a}).status, 0);
	for (bool nul_separated : {false, true}) {
		std::string p = scratch.make_folder(nul_separated ? "P0" : "P");
		std::string q = scratch.make_folder(nul_separated ? "Q0" : "Q");
		std::string end(1, nul_separated ? '\0' : '\n');
		std::string list = end + p + end + end + end + q + end + end;
		std::vector<std::string> args = {"tracker-host", "--entries-from", "-"};
		if (nul_separated)
			args.push_back("-0");
		args.push_back("KeswoldPaste");
		program_result pasted = run(args, list);
		EXPECT_EQ(pasted.status, 0) << pasted.err;
		EXPECT_NE(pasted.out.find("BMessage contains 2 refs.\n"), std::string::npos) << pasted.out;
		expect_holds_a(p);
		expect_holds_a(q);
	}
}

// A dangling symbolic link is an entry that exists: it is handed on as the link. Copy reads
// nothing from it and puts an empty bundle on the clipboard; Cut takes it, not the window's
// folder, for its source and so removes nothing from the window's folder.
TEST_F(EndToEndTest, TrackerHostHandsOnADanglingLinkAsTheEntryItIs)
{
	std::string dangling = scratch.path() + "/dangling";
	ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
	for (const char* addon : {"KeswoldCopy", "KeswoldCut"}) {
		SCOPED_TRACE(addon);
		ASSERT_EQ(run({"be-clipboard", "clear"}).status, 0);
		program_result result = run({"tracker-host", "--window", a, addon, dangling});
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_EQ(result.err, "");
		BMessage bundle;
		ASSERT_EQ(clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle), B_OK);
		EXPECT_TRUE(bundle.IsEmpty()) << result.out;
		EXPECT_EQ(applied_left(a), 4) << "the window's folder lost settings";
	}
}

// The window's folder must be a folder; with --allow-missing a missing entry is handed on
// only within a folder that exists, and the refusal says which folder is missing.
TEST_F(EndToEndTest, TrackerHostRefusesAWindowThatIsNoFolderAndAnEntryWithoutItsFolder)
{
	std::string file = scratch.make_file("file");
	std::string link = scratch.path() + "/link-to-A";
	ASSERT_EQ(symlink("A", link.c_str()), 0);
	std::string gone = scratch.path() + "/gone/";
	const struct
	{
		std::vector<std::string> args;
		std::string err;
	} cases[] = {
		{{"tracker-host", "--window", file, "KeswoldCopy"},
			"tracker-host: the window's folder " + file + " is not a folder\n"},
		{{"tracker-host", "--window", link, "KeswoldCut"},
			"tracker-host: the window's folder " + link +
				" is a symbolic link; give the folder "
				"itself (" +
				link + "/)\n"},
		{{"tracker-host", "--allow-missing", "KeswoldPaste", gone + "entry"},
			"tracker-host: no entry for " + gone + "entry: its folder " + gone +
				" does not exist\n"},
		{{"tracker-host", "--allow-missing", "--window", gone, "KeswoldCopy"},
			"tracker-host: no entry for the window's folder " + gone +
				": No such file or directory\n"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.args[1] + " " + item.args[2]);
		program_result result = run(item.args);
		EXPECT_EQ(result.status, 2);
		EXPECT_EQ(result.out, "");
		EXPECT_EQ(result.err, item.err);
	}
	EXPECT_EQ(clipboard_snapshot().GetInfo("Tavernock-KeswoldCCP", NULL), B_NAME_NOT_FOUND);
	EXPECT_EQ(applied_left(a), 4);
	program_result help = run({"tracker-host", "--help"});
	EXPECT_NE(help.out.find("only in a folder that exists"), std::string::npos) << help.out;
	// The link's folder itself is taken.
	program_result through = run({"tracker-host", "--window", link + "/", "KeswoldCopy"});
	EXPECT_EQ(through.status, 0) << through.err;
	BMessage bundle;
	ASSERT_EQ(clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle), B_OK);
	EXPECT_FALSE(bundle.IsEmpty());
}

} // namespace
