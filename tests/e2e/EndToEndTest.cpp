/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Clipboard.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

// be-clipboard hold, running in the background until it is stopped.
class clipboard_holder
{
public:
	explicit clipboard_holder(int seconds)
	{
		int out[2];
		if (pipe(out) != 0)
			return;
		fflush(stdout);
		pid_ = fork();
		if (pid_ == 0) {
			dup2(out[1], 1);
			close(out[0]);
			std::string path = program_path("be-clipboard"), time = std::to_string(seconds);
			execl(path.c_str(), path.c_str(), "hold", time.c_str(), (char*)NULL);
			_exit(127);
		}
		close(out[1]);
		char c;
		while (read(out[0], &c, 1) == 1 && c != '\n')
			first_line_ += c;
		close(out[0]);
	}
	~clipboard_holder()
	{
		if (pid_ > 0) {
			kill(pid_, SIGKILL);
			waitpid(pid_, NULL, 0);
		}
	}
	const std::string& first_line() const { return first_line_; }
	bool still_running() const { return pid_ > 0 && waitpid(pid_, NULL, WNOHANG) == 0; }

private:
	pid_t pid_ = -1;
	std::string first_line_;
};

TEST_F(EndToEndTest, CopyInOneProcessThenPasteInAnotherCarriesTheFourSettings)
{
	std::string p = scratch.make_folder("P"), q = scratch.make_folder("Q");
	program_result copied = run({"tracker-host", "KeswoldCopy", a});
	EXPECT_EQ(copied.status, 0) << copied.err;
	EXPECT_EQ(copied.out.rfind("\nKeswoldCopy -- process_refs()\nmsg->FindRef()B_OK \n", 0), 0u)
		<< copied.out;
	program_result pasted = run({"tracker-host", "--window", a, "KeswoldPaste", p, q});
	EXPECT_EQ(pasted.status, 0) << pasted.err;
	EXPECT_NE(
		pasted.out.find("BMessage contains 2 refs.\nwindframe written: 16\n"), std::string::npos)
		<< pasted.out;
	for (const std::string& folder : {p, q}) {
		expect_holds_a(folder);
		EXPECT_FALSE(get_raw_attribute(folder, "_trk/pinfo_le").present);
		EXPECT_FALSE(get_raw_attribute(folder, "_trk/xtpinfo_le").present);
	}
	program_result listed = run({"listattr", "-l", p});
	EXPECT_EQ(listed.status, 0);
	EXPECT_NE(listed.out.find("RECT             16  _trk/windframe  "
							  "BRect(l:120.0, t:80.0, r:860.0, b:620.0)\n"),
		std::string::npos)
		<< listed.out;
}

TEST_F(EndToEndTest, CutMovesTheSettingsThatAnotherProcessPastes)
{
	std::string b = scratch.make_folder("B"), c = scratch.make_folder("C");
	put_raw_attribute(b, "_trk/windframe", B_RECT_TYPE, rect_bytes(1, 1, 2, 2));
	EXPECT_EQ(run({"tracker-host", "KeswoldCut", a, b}).status, 0);
	EXPECT_EQ(applied_left(a), 0);
	EXPECT_EQ(applied_left(b), 0);
	EXPECT_TRUE(get_raw_attribute(a, "_trk/pinfo_le").present);
	EXPECT_EQ(run({"tracker-host", "KeswoldPaste", c}).status, 0);
	expect_holds_a(c);
}

// Another program rewrites the column layout while Cut reads it. A value that grows between
// its size query and its read is read again whole; one that is not there at its query is
// reported as not read, stays out of the bundle and stays on the selected source.
TEST_F(EndToEndTest, CutCapturesAValueBeingRewrittenWholeOrNotAtAll)
{
	program_result grown = run_preloaded(
		KESWOLD_RACING_WRITER_MODULE, {"tracker-host", "KeswoldCut", a}, {"KESWOLD_RACE=grow"});
	EXPECT_EQ(grown.status, 0) << grown.err;
	EXPECT_NE(grown.out.find("Attr size:  3000\t\tRead bytes: 3000\n"), std::string::npos)
		<< grown.out;
	const void* data = NULL;
	ssize_t size = 0;
	BMessage bundle;
	ASSERT_EQ(clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle), B_OK);
	ASSERT_EQ(bundle.FindData("columns_le", B_RAW_TYPE, &data, &size), B_OK);
	EXPECT_EQ(bytes_of(data, size_t(size)), std::string(3000, 'g'));
	EXPECT_EQ(applied_left(a), 0);

	a_values.clear();
	SetUp();
	program_result vanished = run_preloaded(
		KESWOLD_RACING_WRITER_MODULE, {"tracker-host", "KeswoldCut", a}, {"KESWOLD_RACE=vanish"});
	EXPECT_EQ(vanished.status, 0) << vanished.err;
	EXPECT_NE(vanished.out.find("Read bytes: 4\n\nGetAttrInfo() B_ENTRY_NOT_FOUND \n"
								"Could not read columns_le attribute B_ENTRY_NOT_FOUND \n"),
		std::string::npos)
		<< vanished.out;
	ASSERT_EQ(clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle), B_OK);
	EXPECT_EQ(bundle.FindData("columns_le", B_RAW_TYPE, &data, &size), B_NAME_NOT_FOUND);
	raw_attribute columns = get_raw_attribute(a, "_trk/columns_le");
	EXPECT_TRUE(columns.present);
	EXPECT_EQ(columns.bytes, a_values[2].bytes);
	EXPECT_EQ(applied_left(a), 1);
}

// A value grown between the size query and the read and then written back before the next
// query reads as the same size both times; the read, with room for one byte more, sees that
// it was another value and reads again, so the bundle holds the whole value, never a piece.
TEST_F(EndToEndTest, CutNeverTakesAPieceOfAValueResizedAndResizedBackWhileItIsRead)
{
	program_result cut = run_preloaded(KESWOLD_RACING_WRITER_MODULE,
		{"tracker-host", "KeswoldCut", a}, {"KESWOLD_RACE=grow-back"});
	EXPECT_EQ(cut.status, 0) << cut.err;
	EXPECT_NE(cut.out.find("Attr size:  312\t\tRead bytes: 312\n"), std::string::npos) << cut.out;
	BMessage bundle;
	ASSERT_EQ(clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle), B_OK);
	const void* data = NULL;
	ssize_t size = 0;
	ASSERT_EQ(bundle.FindData("columns_le", B_RAW_TYPE, &data, &size), B_OK);
	EXPECT_EQ(bytes_of(data, size_t(size)), a_values[2].bytes);
	EXPECT_EQ(applied_left(a), 0);
}

// A value rewritten after every read, to another size each time, is never read whole: its
// row is reported busy, it stays out of the bundle and stays on the source.
TEST_F(EndToEndTest, CutLeavesAValueThatNeverSettlesWhereItIs)
{
	program_result cut = run_preloaded(
		KESWOLD_RACING_WRITER_MODULE, {"tracker-host", "KeswoldCut", a}, {"KESWOLD_RACE=churn"});
	EXPECT_EQ(cut.status, 0) << cut.err;
	EXPECT_NE(cut.out.find("Read bytes: 4\n\nCould not read columns_le attribute B_BUSY \n"),
		std::string::npos)
		<< cut.out;
	BMessage bundle;
	ASSERT_EQ(clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle), B_OK);
	EXPECT_EQ(bundle.GetInfo("columns_le", NULL), B_NAME_NOT_FOUND);
	EXPECT_TRUE(get_raw_attribute(a, "_trk/columns_le").present);
	EXPECT_EQ(applied_left(a), 1);
}

// A value that another program writes to the source while Cut commits is not the one on the
// clipboard: Cut leaves it and removes the rest, whether the source is the window's folder or
// selected. A value made longer with its first bytes kept is another value too.
TEST_F(EndToEndTest, CutLeavesAValueWrittenToTheSourceAfterItsCapture)
{
	const struct
	{
		const char* race;
		const char* attribute;
		std::string on_disk;
		std::function<void(const BMessage&)> expect_carried;
	} cases[] = {
		{"reframe", "_trk/windframe", rect_bytes(1, 2, 301, 202),
			[](const BMessage& bundle) {
				BRect carried;
				ASSERT_EQ(bundle.FindRect("windframe", &carried), B_OK);
				EXPECT_EQ(carried, BRect(120, 80, 860, 620));
			}},
		{"lengthen", "_trk/columns_le", pattern_bytes(312, 1) + std::string(16, 'l'),
			[](const BMessage& bundle) {
				const void* data = NULL;
				ssize_t size = 0;
				ASSERT_EQ(bundle.FindData("columns_le", B_RAW_TYPE, &data, &size), B_OK);
				EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)),
					pattern_bytes(312, 1));
			}},
	};
	for (const auto& item : cases) {
		for (bool selected : {false, true}) {
			SCOPED_TRACE(std::string(item.race) +
				(selected ? ", the source selected" : ", the window's folder as the source"));
			a_values.clear();
			SetUp();
			std::vector<std::string> command = {"tracker-host", "--window", a, "KeswoldCut"};
			if (selected)
				command = {"tracker-host", "KeswoldCut", a, a};
			program_result cut = run_preloaded(KESWOLD_RACING_WRITER_MODULE, command,
				{std::string("KESWOLD_RACE=") + item.race, "KESWOLD_RACE_FOLDER=" + a});
			EXPECT_EQ(cut.status, 0) << cut.err;
			raw_attribute written = get_raw_attribute(a, item.attribute);
			ASSERT_TRUE(written.present);
			EXPECT_EQ(written.bytes, item.on_disk);
			EXPECT_EQ(applied_left(a), 1);
			BMessage bundle;
			ASSERT_EQ(clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle), B_OK);
			item.expect_carried(bundle);
		}
	}
}

// The source selected again through a linked parent (A and L/A, with L a link to A's folder)
// is the same entry: it loses only what the capture took.
TEST_F(EndToEndTest, CutKnowsItsSourceSelectedThroughALinkedParent)
{
	std::string link = scratch.path() + "/L";
	ASSERT_EQ(symlink(".", link.c_str()), 0);
	program_result cut = run_preloaded(KESWOLD_RACING_WRITER_MODULE,
		{"tracker-host", "KeswoldCut", a, link + "/A"}, {"KESWOLD_RACE=vanish"});
	EXPECT_EQ(cut.status, 0) << cut.err;
	// The column layout was not captured, so it stays, through either spelling.
	EXPECT_TRUE(get_raw_attribute(a, "_trk/columns_le").present);
	EXPECT_EQ(applied_left(a), 1);
}

// A FIFO given where a file is read is refused at once, never waited on.
TEST_F(EndToEndTest, AFifoIsRefusedNotWaitedOn)
{
	std::string fifo = scratch.path() + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const struct
	{
		std::vector<std::string> command;
		int status;
		std::string err;
	} cases[] = {
		{{"listres", fifo}, 1, "listres: " + fifo + ": it is not a plain file\n"},
		{{"addattr", "-t", "raw", "_trk/columns_le", "@" + fifo, a}, 2,
			"addattr: cannot read " + fifo + ": it is not a plain file; nothing written\n"},
		// A FIFO selected is a node like any other: the add-ons run through it at once.
		{{"tracker-host", "KeswoldCopy", fifo}, 0, ""},
		{{"tracker-host", "KeswoldCut", fifo, a}, 0, ""},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.command[0]);
		std::vector<std::string> bounded = {
			"/usr/bin/timeout", "20", program_path(item.command[0])};
		bounded.insert(bounded.end(), item.command.begin() + 1, item.command.end());
		program_result result = run(bounded);
		EXPECT_EQ(result.status, item.status);
		EXPECT_EQ(result.err, item.err);
	}
	// Cut cleared the entry after its source, the FIFO.
	EXPECT_EQ(applied_left(a), 0);
}

TEST_F(EndToEndTest, AnotherProgramsTextSurvivesCopyAndCut)
{
	ASSERT_EQ(run({"be-clipboard", "set-text", "keep me"}).status, 0);
	for (const char* addon : {"KeswoldCopy", "KeswoldCut"}) {
		SCOPED_TRACE(addon);
		EXPECT_EQ(run({"tracker-host", addon, a}).status, 0);
		BMessage data = clipboard_snapshot();
		const void* text;
		ssize_t size;
		ASSERT_EQ(data.FindData("text/plain", B_MIME_TYPE, &text, &size), B_OK) << addon;
		EXPECT_EQ(bytes_of(text, size_t(size)), "keep me") << addon;
		EXPECT_EQ(data.GetInfo("Tavernock-KeswoldCCP", NULL), B_OK) << addon;
	}
	program_result shown = run({"be-clipboard", "show"});
	EXPECT_NE(
		shown.out.find("\n        text/plain = (type = 'MIME')(size = 7)\n"), std::string::npos)
		<< shown.out;
}

TEST_F(EndToEndTest, WhileAnotherProgramHoldsTheClipboardTheAddOnsGiveUpAndChangeNothing)
{
	std::string p = scratch.make_folder("P");
	ASSERT_EQ(run({"be-clipboard", "set-text", "before"}).status, 0);
	clipboard_holder holder(60);
	ASSERT_EQ(holder.first_line(), "locked");
	setenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS", "300", 1);

	program_result copied = run({"tracker-host", "KeswoldCopy", a});
	const std::string lock_ending = "Read bytes: 64\n\nCould not lock clipboard,\n"
									"and thus could not copy folder attributes.\n\n";
	ASSERT_GE(copied.out.size(), lock_ending.size());
	EXPECT_EQ(copied.out.substr(copied.out.size() - lock_ending.size()), lock_ending) << copied.out;
	program_result pasted = run({"tracker-host", "KeswoldPaste", p});
	EXPECT_EQ(pasted.out, "\nKeswoldPaste -- process_refs()\nCould not lock clipboard.\n");
	program_result cut = run({"tracker-host", "KeswoldCut", a, p});
	EXPECT_NE(cut.out.find("Could not lock clipboard,\nand thus could not copy folder "
						   "attributes.\n\n"),
		std::string::npos)
		<< cut.out;
	EXPECT_TRUE(holder.still_running());
	EXPECT_EQ(applied_left(a), 4);
	EXPECT_TRUE(raw_xattr_names(p).empty());
	for (const program_result* result : {&copied, &pasted, &cut})
		EXPECT_EQ(result->status, 0);
}

// Programs that find the clipboard locked wait for it, five seconds when nothing says
// otherwise, and each reads the store only once it holds the lock, so neither of two
// programs changing different fields meanwhile loses the other's change.
TEST_F(EndToEndTest, ProgramsWaitingForTheLockByDefaultEachKeepTheOthersChange)
{
	unsetenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS");
	ASSERT_EQ(run({"be-clipboard", "set-text", "before"}).status, 0);
	clipboard_holder holder(1);
	ASSERT_EQ(holder.first_line(), "locked");
	auto locked_at = std::chrono::steady_clock::now();
	auto copying = std::async(std::launch::async, [&] {
		return run({"tracker-host", "KeswoldCopy", a});
	});
	auto texting = std::async(std::launch::async, [] {
		return run({"be-clipboard", "set-text", "after"});
	});
	program_result copied = copying.get(), texted = texting.get();
	long waited_ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
		std::chrono::steady_clock::now() - locked_at)
							  .count());

	EXPECT_GE(waited_ms, 900);
	EXPECT_EQ(copied.status, 0) << copied.err;
	EXPECT_EQ(copied.out.find("Could not lock"), std::string::npos) << copied.out;
	EXPECT_EQ(texted.status, 0) << texted.err;
	EXPECT_EQ(clipboard_snapshot().GetInfo("Tavernock-KeswoldCCP", NULL), B_OK);
	EXPECT_EQ(clipboard_text(), "after");
}

// A commit is done only once it survives a power cut: the new file is written and flushed,
// renamed over the store, and then the folder holding the rename is flushed.
TEST_F(EndToEndTest, ACommitWritesAndFlushesTheNewFileThenRenamesItThenFlushesTheFolder)
{
	std::string trace = scratch.path() + "/trace";
	program_result texted = run_preloaded(KESWOLD_COMMIT_TRACE_MODULE,
		{"be-clipboard", "set-text", "traced"}, {"KESWOLD_TRACE=" + trace});
	ASSERT_EQ(texted.status, 0) << texted.err;
	char* resolved = realpath(clipboard.path().c_str(), NULL);
	ASSERT_NE(resolved, nullptr);
	std::string folder = resolved;
	free(resolved);
	struct stat st;
	ASSERT_EQ(stat(clipboard.store_path().c_str(), &st), 0);
	EXPECT_EQ(read_file(trace),
		"fsync " + folder + "/system.clip.new " + std::to_string(st.st_size) + "\n" +
			"rename system.clip.new system.clip\n" + "fsync " + folder + "/\n");
}

TEST_F(EndToEndTest, ADamagedStoreIsKeptAndWarnedAboutOnce)
{
	const std::string damaged("HMF1\0\0\0\0garbage", 15);
	std::ofstream(clipboard.store_path(), std::ios::binary) << damaged;
	program_result copied = run({"tracker-host", "KeswoldCopy", a});
	EXPECT_EQ(copied.status, 0);
	EXPECT_EQ(std::count(copied.err.begin(), copied.err.end(), '\n'), 1) << copied.err;
	EXPECT_NE(copied.err.find("damaged"), std::string::npos) << copied.err;
	size_t kept = copied.err.find("system.clip.damaged-");
	ASSERT_NE(kept, std::string::npos);
	std::string kept_name = copied.err.substr(kept, copied.err.find(' ', kept) - kept);
	EXPECT_EQ(read_file(clipboard.path() + "/" + kept_name), damaged);
	EXPECT_EQ(clipboard_snapshot().GetInfo("Tavernock-KeswoldCCP", NULL), B_OK);
}

// With l a link to real/sub, l/../c is real/c for the kernel: Paste writes there and Cut
// clears there, never the c beside l.
TEST_F(EndToEndTest, AParentThroughALinkIsTheKernelsAndTheAddOnsWriteAndClearThere)
{
	scratch.make_folder("real");
	std::string real_c = scratch.make_folder("real/c");
	scratch.make_folder("real/sub");
	std::string beside_c = scratch.make_folder("c");
	ASSERT_EQ(symlink("real/sub", (scratch.path() + "/l").c_str()), 0);
	std::string through_link = scratch.path() + "/l/../c";
	ASSERT_EQ(run({"tracker-host", "KeswoldCopy", a}).status, 0);
	ASSERT_EQ(run({"tracker-host", "KeswoldPaste", through_link}).status, 0);
	expect_holds_a(real_c);
	EXPECT_EQ(applied_left(beside_c), 0);

	ASSERT_EQ(run({"addattr", "-t", "int32", "_trk/windwkspc", "7", beside_c}).status, 0);
	ASSERT_EQ(run({"tracker-host", "KeswoldCut", through_link}).status, 0);
	EXPECT_EQ(applied_left(real_c), 0);
	EXPECT_EQ(applied_left(beside_c), 1);
}

} // namespace
