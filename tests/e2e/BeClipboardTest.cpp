/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

// Showing the clipboard makes nothing where there is nothing to show; a clipboard folder that
// is refused is said once, in one line.
TEST_F(EndToEndTest, BeClipboardShowMakesNothingAndARefusalIsOneLine)
{
	std::string unmade = scratch.path() + "/unmade-clipboard";
	program_result shown =
		run({"/usr/bin/env", "BE_CLIPBOARD_DIR=" + unmade, program_path("be-clipboard"), "show"});
	EXPECT_EQ(shown.status, 0) << shown.err;
	EXPECT_EQ(shown.out, "BMessage(0x0) {\n}\n");
	EXPECT_NE(access(unmade.c_str(), F_OK), 0) << "the folder was made";

	std::string open_folder = scratch.make_folder("open-clipboard");
	ASSERT_EQ(chmod(open_folder.c_str(), 0755), 0);
	for (const char* command : {"set-text", "clear"}) {
		SCOPED_TRACE(command);
		std::vector<std::string> args = {"/usr/bin/env", "BE_CLIPBOARD_DIR=" + open_folder,
			program_path("be-clipboard"), command};
		if (std::string(command) == "set-text")
			args.push_back("x");
		program_result refused = run(args);
		EXPECT_EQ(refused.status, 1);
		EXPECT_EQ(refused.err,
			"be-clipboard: refusing the clipboard folder " + open_folder +
				": others may use it (mode 0755); it must be 0700\n");
	}
}

// An empty text is refused and leaves the text there as it was.
TEST_F(EndToEndTest, AnEmptyTextLeavesTheClipboardsTextAsItWas)
{
	ASSERT_EQ(run({"be-clipboard", "set-text", "kept"}).status, 0);
	EXPECT_EQ(run({"be-clipboard", "set-text", ""}).status, 2);
	EXPECT_EQ(clipboard_text(), "kept");
}

// A clipboard folder that the clipboard refuses is refused by every command and every add-on
// alike, with one line that names the program, whether or not a store lies there: showing
// one never passes for an empty clipboard.
TEST_F(EndToEndTest, EveryCommandAndAddOnRefusesAClipboardFolderTheClipboardRefuses)
{
	std::string p = scratch.make_folder("P");
	std::string real = scratch.make_folder("real-clipboard");
	ASSERT_EQ(chmod(real.c_str(), 0700), 0);
	std::string link = scratch.path() + "/linked-clipboard";
	ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
	std::string open_folder = scratch.make_folder("open-clipboard");
	ASSERT_EQ(chmod(open_folder.c_str(), 0755), 0);
	std::string shared_parent = scratch.make_folder("shared");
	ASSERT_EQ(chmod(shared_parent.c_str(), 0777), 0);
	std::string in_shared = scratch.make_folder("shared/clipboard");
	ASSERT_EQ(chmod(in_shared.c_str(), 0700), 0);
	const struct
	{
		std::string folder;
		std::string reason;
	} folders[] = {
		{link, "it is a symbolic link"},
		{open_folder, "others may use it (mode 0755); it must be 0700"},
		{in_shared, "others may write its parent (mode 0777) and it is not sticky"},
		{"relative/clipboard", "it must be an absolute path"},
	};
	const struct
	{
		std::vector<std::string> args;
		int status;
		std::string out;
	} commands[] = {
		{{"be-clipboard", "show"}, 1, ""},
		{{"be-clipboard", "set-text", "x"}, 1, ""},
		{{"be-clipboard", "clear"}, 1, ""},
		{{"be-clipboard", "hold", "0"}, 1, ""},
		{{"tracker-host", "KeswoldCopy", a}, 0, "Could not lock clipboard,\n"},
		{{"tracker-host", "KeswoldCut", a}, 0, "Could not lock clipboard,\n"},
		{{"tracker-host", "KeswoldPaste", p}, 0, "Could not lock clipboard.\n"},
	};
	for (const auto& folder : folders) {
		for (const auto& command : commands) {
			SCOPED_TRACE(folder.folder + " " + command.args[0] + " " + command.args[1]);
			std::vector<std::string> args = {"/usr/bin/env", "-C", scratch.path(),
				"BE_CLIPBOARD_DIR=" + folder.folder, program_path(command.args[0])};
			args.insert(args.end(), command.args.begin() + 1, command.args.end());
			program_result result = run_program(args);
			EXPECT_EQ(result.status, command.status);
			if (command.out.empty()) {
				EXPECT_EQ(result.out, "");
			} else {
				EXPECT_NE(result.out.find(command.out), std::string::npos) << result.out;
			}
			EXPECT_EQ(result.err,
				command.args[0] + ": refusing the clipboard folder " + folder.folder + ": " +
					folder.reason + "\n");
		}
	}
	EXPECT_EQ(applied_left(a), 4);
	EXPECT_EQ(applied_left(p), 0);
	for (const char* file : {"/system.clip", "/system.lock"})
		EXPECT_NE(access((real + file).c_str(), F_OK), 0) << file << " made behind the link";
	EXPECT_NE(access((scratch.path() + "/relative").c_str(), F_OK), 0);
}

// show prints a copy of the clipboard once it has unlocked it: a reader that stops reading
// its output keeps no other program from the clipboard.
TEST_F(EndToEndTest, BeClipboardShowHoldsNoLockWhileItPrints)
{
	{
		ASSERT_TRUE(be_clipboard->Lock());
		BMessage* data = be_clipboard->Data();
		ASSERT_NE(data, nullptr);
		// Far more output than a pipe holds.
		for (int32 i = 0; i < 100000; i++)
			data->AddInt32("n", i);
		ASSERT_EQ(be_clipboard->Commit(), B_OK);
		be_clipboard->Unlock();
	}
	int out[2];
	ASSERT_EQ(pipe(out), 0);
	fflush(stdout);
	pid_t shower = fork();
	if (shower == 0) {
		dup2(out[1], 1);
		close(out[0]);
		close(out[1]);
		std::string path = program_path("be-clipboard");
		execl(path.c_str(), path.c_str(), "show", (char*)NULL);
		_exit(127);
	}
	close(out[1]);
	// Its first bytes show that it has begun to print; the rest is never read.
	char first[16];
	ASSERT_EQ(read(out[0], first, sizeof(first)), ssize_t(sizeof(first)));
	program_result set = run({"/usr/bin/env", "BE_CLIPBOARD_LOCK_TIMEOUT_MS=2000",
		program_path("be-clipboard"), "set-text", "while shown"});
	EXPECT_EQ(set.status, 0) << set.err;
	EXPECT_EQ(clipboard_text(), "while shown");
	kill(shower, SIGKILL);
	waitpid(shower, NULL, 0);
	close(out[0]);
}

// What other programs put on the clipboard reaches the terminal with its control bytes
// escaped: names and texts keep the dump's layout and their UTF-8, however long the dump.
TEST_F(EndToEndTest, BeClipboardShowEscapesControlBytesFromOtherPrograms)
{
	const std::string text = "red \x1b[31m csi \xc2\x9b"
							 "2J caf\xc3\xa9 \"q\" \\";
	{
		ASSERT_TRUE(be_clipboard->Lock());
		BMessage* data = be_clipboard->Data();
		ASSERT_NE(data, nullptr);
		ASSERT_EQ(data->AddData(
					  "\x1b]0;owned\x07", B_STRING_TYPE, text.c_str(), ssize_t(text.size() + 1)),
			B_OK);
		// Enough to cross many of the writes the dump is made of, at every offset.
		for (int i = 0; i < 3000; i++)
			data->AddData("caf\xc3\xa9", B_STRING_TYPE, "\xc3\xa9\xe2\x82\xac", 6);
		ASSERT_EQ(be_clipboard->Commit(), B_OK);
		be_clipboard->Unlock();
	}
	program_result shown = run({"be-clipboard", "show"});
	EXPECT_EQ(shown.status, 0) << shown.err;
	for (char control : {'\x1b', '\x07', '\x9b'})
		EXPECT_EQ(shown.out.find(control), std::string::npos) << int(control);
	EXPECT_NE(shown.out.find("\\x1b]0;owned\\x07 = string(\"red \\x1b[31m csi \\xc2\\x9b2J "
							 "caf\xc3\xa9 \"q\" \\\", 31 bytes)\n"),
		std::string::npos)
		<< shown.out.substr(0, 400);
	EXPECT_EQ(shown.out.find("\\xc3"), std::string::npos) << "a character cut in two";
	EXPECT_EQ(shown.out.find("\\xe2"), std::string::npos) << "a character cut in two";
	size_t lines = 0;
	for (size_t at = shown.out.find("caf\xc3\xa9["); at != std::string::npos;
		 at = shown.out.find("caf\xc3\xa9[", at + 1))
		lines++;
	EXPECT_EQ(lines, 3000u) << "a line for each item, each with its index";
}

} // namespace
