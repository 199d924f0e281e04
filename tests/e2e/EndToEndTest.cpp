/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Clipboard.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"

using namespace test_support;

namespace {

std::string program_path(const std::string& name)
{
	return name.find('/') == std::string::npos ? std::string(KESWOLD_BIN_DIR) + "/" + name : name;
}

// Runs a program of the build, named by its name or its path.
program_result run(const std::vector<std::string>& args, const std::string& input = "")
{
	std::vector<std::string> located = args;
	located[0] = program_path(args[0]);
	return run_program(located, input);
}

int count_lines(const std::string& text)
{
	return int(std::count(text.begin(), text.end(), '\n'));
}

// Runs a program of the build in the folder given.
program_result run_in(const std::string& folder, const std::vector<std::string>& args)
{
	std::vector<std::string> command = {"/usr/bin/env", "-C", folder, program_path(args[0])};
	command.insert(command.end(), args.begin() + 1, args.end());
	return run_program(command);
}

// The clipboard's text/plain as be-clipboard set-text puts it, or "<none>" when it has none.
std::string clipboard_text()
{
	BMessage data = clipboard_snapshot();
	const void* text = NULL;
	ssize_t size = 0;
	if (data.FindData("text/plain", B_MIME_TYPE, &text, &size) != B_OK)
		return "<none>";
	return std::string(static_cast<const char*>(text), size_t(size));
}

// Runs a program of the build with a module preloaded, and with the environment given.
program_result run_preloaded(const char* module, const std::vector<std::string>& args,
	const std::vector<std::string>& environment = {})
{
	std::string asan_options = getenv("ASAN_OPTIONS") == NULL ? "" : getenv("ASAN_OPTIONS");
	std::vector<std::string> command = {"/usr/bin/env", std::string("LD_PRELOAD=") + module,
		// The module is loaded before the sanitizer's runtime in a sanitized build.
		"ASAN_OPTIONS=" + asan_options + ":verify_asan_link_order=0"};
	command.insert(command.end(), environment.begin(), environment.end());
	command.push_back(program_path(args[0]));
	command.insert(command.end(), args.begin() + 1, args.end());
	return run_program(command);
}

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

const char* const applied_names[] = {
	"_trk/windframe", "_trk/windwkspc", "_trk/columns_le", "_trk/viewstate_le"};

class EndToEndTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		put_raw_attribute(a, "_trk/windframe", B_RECT_TYPE, rect_bytes(120, 80, 860, 620));
		put_raw_attribute(a, "_trk/windwkspc", B_INT32_TYPE, int32_bytes(3));
		put_raw_attribute(a, "_trk/columns_le", B_RAW_TYPE, pattern_bytes(312, 1));
		put_raw_attribute(a, "_trk/viewstate_le", B_RAW_TYPE, pattern_bytes(84, 2));
		put_raw_attribute(a, "_trk/pinfo_le", B_RAW_TYPE, pattern_bytes(40, 3));
		put_raw_attribute(a, "_trk/xtpinfo_le", B_RAW_TYPE, pattern_bytes(64, 4));
		for (const char* name : applied_names)
			a_values.push_back(get_raw_attribute(a, name));
	}
	void TearDown() override { unsetenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS"); }

	void expect_holds_a(const std::string& folder) const
	{
		for (size_t i = 0; i < 4; i++) {
			raw_attribute value = get_raw_attribute(folder, applied_names[i]);
			ASSERT_TRUE(value.present) << folder << " " << applied_names[i];
			EXPECT_EQ(value.type, a_values[i].type) << folder << " " << applied_names[i];
			EXPECT_EQ(value.bytes, a_values[i].bytes) << folder << " " << applied_names[i];
		}
	}
	static int applied_left(const std::string& folder)
	{
		int left = 0;
		for (const char* name : applied_names)
			left += get_raw_attribute(folder, name).present ? 1 : 0;
		return left;
	}

	scratch_folder scratch;
	private_clipboard clipboard{scratch};
	std::string a = scratch.make_folder("A");
	std::vector<raw_attribute> a_values;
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

// A window frame that another program writes to the source while Cut commits is not the one
// on the clipboard: Cut leaves it and removes the rest, whether the source is the window's
// folder or selected.
TEST_F(EndToEndTest, CutLeavesAValueWrittenToTheSourceAfterItsCapture)
{
	for (bool selected : {false, true}) {
		SCOPED_TRACE(selected ? "the source selected" : "the window's folder as the source");
		a_values.clear();
		SetUp();
		std::vector<std::string> command = {"tracker-host", "--window", a, "KeswoldCut"};
		if (selected)
			command = {"tracker-host", "KeswoldCut", a, a};
		program_result cut = run_preloaded(KESWOLD_RACING_WRITER_MODULE, command,
			{"KESWOLD_RACE=reframe", "KESWOLD_RACE_FOLDER=" + a});
		EXPECT_EQ(cut.status, 0) << cut.err;
		raw_attribute frame = get_raw_attribute(a, "_trk/windframe");
		ASSERT_TRUE(frame.present);
		EXPECT_EQ(frame.bytes, rect_bytes(1, 2, 301, 202));
		EXPECT_EQ(applied_left(a), 1);
		BMessage bundle;
		ASSERT_EQ(clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle), B_OK);
		BRect carried;
		ASSERT_EQ(bundle.FindRect("windframe", &carried), B_OK);
		EXPECT_EQ(carried, BRect(120, 80, 860, 620));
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

// Showing the clipboard makes nothing where there is nothing to show; a clipboard folder that
// is refused is said once, in one line.
TEST_F(EndToEndTest, BeClipboardShowMakesNothingAndARefusalIsOneLine)
{
	std::string unmade = scratch.path() + "/unmade-clipboard";
	program_result shown =
		run({"/usr/bin/env", "BE_CLIPBOARD_DIR=" + unmade, program_path("be-clipboard"), "show"});
	EXPECT_EQ(shown.status, 0) << shown.err;
	EXPECT_EQ(shown.out, "BMessage(0x00000000) {\n}\n");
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
			"be_clipboard: refusing the clipboard folder " + open_folder +
				": others may use it (mode 0755); it must be 0700\n");
	}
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
	EXPECT_NE(shown.out.find("text/plain ('MIME', 1 item): \"keep me\""), std::string::npos)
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
	const std::string damaged("HMSG\1\0\0\0garbage", 15);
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

TEST_F(EndToEndTest, AddattrWritesValuesAndRefusesBadOnesWithoutWriting)
{
	std::string folder = scratch.make_folder("hand");
	EXPECT_EQ(run({"addattr", "-t", "rect", "_trk/windframe", "1,2,3.5,4", folder}).status, 0);
	EXPECT_EQ(get_raw_attribute(folder, "_trk/windframe").bytes, rect_bytes(1, 2, 3.5, 4));
	EXPECT_EQ(run({"addattr", "-t", "raw", "_trk/columns_le", "00ff10", folder}).status, 0);
	EXPECT_EQ(get_raw_attribute(folder, "_trk/columns_le").bytes, std::string("\0\xff\x10", 3));

	const std::vector<std::vector<std::string>> bad = {
		{"-t", "rect", "bad", "1,2,3"},
		{"-t", "rect", "bad", "1,2,3,x"},
		{"-t", "int32", "bad", "12x"},
		{"-t", "int32", "bad", "99999999999"},
		{"-t", "raw", "bad", "abc"},
		{"-t", "raw", "bad", "zz"},
		{"-t", "raw", "bad", "@/no/such/file"},
		{"-t", "float", "bad", "1"},
	};
	for (std::vector<std::string> args : bad) {
		args.insert(args.begin(), "addattr");
		args.push_back(folder);
		program_result result = run(args);
		EXPECT_EQ(result.status, 2) << args[3];
		EXPECT_FALSE(result.err.empty()) << args[3];
		EXPECT_FALSE(get_raw_attribute(folder, "bad").present) << args[3];
	}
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
			 "tr '\\0' x </dev/zero | " + host + " --window '" + a +
				 "' --entries-from - KeswoldCut"},
			"standard input, line 1: an entry longer than a path can be (4095 bytes)"},
		{{host, "--window", a, "--entries-from", long_line, "KeswoldCut"},
			"line 2: an entry longer than a path can be"},
		{{host, "--window", a, "--entries-from", scratch.path(), "KeswoldCut"}, "is a folder"},
		{{"/bin/sh", "-c", host + " --window '" + a + "' --entries-from - KeswoldCut <&-"},
			"cannot read standard input"},
		{{"/bin/sh", "-c",
			 host + " --window '" + a + "' --entries-from - KeswoldCut < '" + scratch.path() + "'"},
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

// A refused permission reads "Permission denied" in every tool's message. As root, where no
// permission is refused, the tools run as the unprivileged user.
TEST(ErrorWords, ARefusedPermissionReadsPermissionDenied)
{
	scratch_folder scratch(scratch_place::system_temp);
	if (geteuid() == 0 &&
		(!unprivileged_user_can_enter(scratch.path()) ||
			!unprivileged_user_can_enter(KESWOLD_BIN_DIR)))
		GTEST_SKIP() << "the unprivileged user may not enter " << scratch.path() << " or "
					 << KESWOLD_BIN_DIR;
	std::string closed = scratch.make_folder("closed");
	ASSERT_EQ(chmod(closed.c_str(), 0), 0);
	std::string bin = KESWOLD_BIN_DIR;
	const std::pair<std::vector<std::string>, std::string> cases[] = {
		{{bin + "/listattr", closed}, "listattr: " + closed + ": Permission denied\n"},
		{{bin + "/catattr", "x", closed}, "catattr: " + closed + ": x: Permission denied\n"},
		{{bin + "/rmattr", "x", closed}, "rmattr: " + closed + ": Permission denied\n"},
	};
	// The tool's message is written where the unprivileged user may write.
	std::string said = scratch.make_file("said");
	ASSERT_EQ(chmod(said.c_str(), 0666), 0);
	for (const auto& [args, err] : cases) {
		SCOPED_TRACE(args[0]);
		int status = run_in_child(
			[&] {
				int out = open(said.c_str(), O_WRONLY | O_TRUNC);
				int null = open("/dev/null", O_WRONLY);
				if (out < 0 || null < 0 || dup2(out, 2) < 0 || dup2(null, 1) < 0)
					return 126;
				std::vector<char*> argv;
				for (const std::string& arg : args)
					argv.push_back(const_cast<char*>(arg.c_str()));
				argv.push_back(NULL);
				execv(argv[0], argv.data());
				return 127;
			},
			true);
		EXPECT_EQ(status, 1);
		EXPECT_EQ(read_file(said), err);
	}
	chmod(closed.c_str(), 0755);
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

TEST_F(EndToEndTest, AddattrParsesNumbersAsItsHelpSaysAndRefusesWhatItCannotWrite)
{
	std::string folder = scratch.make_folder("numbers");
	// Blanks around a number are taken, as between a rectangle's numbers.
	const std::pair<std::string, int32> numbers[] = {{"010", 10}, {"-5", -5}, {" 5", 5}, {"7 ", 7},
		{"0x80000000", int32(0x80000000u)}, {"0xFFFFFFFF", -1}, {"-2147483648", INT32_MIN},
		{"2147483647", INT32_MAX}};
	for (const auto& [text, value] : numbers) {
		SCOPED_TRACE(text);
		EXPECT_EQ(run({"addattr", "-t", "int32", "n", text, folder}).status, 0);
		EXPECT_EQ(get_raw_attribute(folder, "n").bytes, int32_bytes(value));
	}
	put_raw_attribute(folder, "kept", B_RAW_TYPE, "real value");
	// A name that fits in 255 bytes only before its "/" and "%" are escaped.
	std::string escaped_too_long = "kept/" + std::string(240, 'n');
	ASSERT_LT(escaped_too_long.size(), 255u);
	const std::pair<std::vector<std::string>, std::string> refused[] = {
		{{"addattr", "-t", "raw", "kept", "@" + scratch.path(), folder}, "not a plain file"},
		{{"addattr", "-t", "int32", "kept", "0x", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "int32", "kept", "4294967295", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "int32", "kept", "2147483648", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "int32", "kept", "5 5", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "int32", "kept", "-2147483649", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "raw", "kept", "-1", folder}, "is not hexadecimal"},
		{{"addattr", "-t", "raw", "kept", "+f", folder}, "is not hexadecimal"},
		{{"addattr", "-t", "raw", "kept", " f", folder}, "is not hexadecimal"},
		{{"addattr", escaped_too_long, "v", folder}, "an attribute name has 1 to"},
		{{"addattr", std::string(250, 'n'), "v", folder}, "an attribute name has 1 to"},
	};
	for (const auto& [args, reason] : refused) {
		program_result result = run(args);
		EXPECT_EQ(result.status, 2) << args[args.size() - 2];
		EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
		EXPECT_NE(result.err.find("nothing written"), std::string::npos) << result.err;
		EXPECT_EQ(count_lines(result.err), 1) << result.err;
	}
	EXPECT_EQ(get_raw_attribute(folder, "kept").bytes, "real value");
	EXPECT_EQ(raw_xattr_names(folder).size(), 2u);
	ASSERT_EQ(run({"addattr", "-t", "rect", "r", " 1, 2 ,3,4 ", folder}).status, 0);
	EXPECT_EQ(get_raw_attribute(folder, "r").bytes, rect_bytes(1, 2, 3, 4));
}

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

// An empty text is refused and leaves the text there as it was.
TEST_F(EndToEndTest, AnEmptyTextLeavesTheClipboardsTextAsItWas)
{
	ASSERT_EQ(run({"be-clipboard", "set-text", "kept"}).status, 0);
	EXPECT_EQ(run({"be-clipboard", "set-text", ""}).status, 2);
	EXPECT_EQ(clipboard_text(), "kept");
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

// The hex of a raw value is cut at 32 bytes, and " ..." says so only when it was; one path
// is listed without a header, several each under theirs.
TEST_F(EndToEndTest, ListattrPrintsWholeListsWithAHeaderOnlyForSeveralPaths)
{
	std::string whole = scratch.make_folder("whole"), cut = scratch.make_folder("cut");
	std::string bytes;
	for (int i = 0; i < 33; i++)
		bytes += char(i);
	put_raw_attribute(whole, "w", B_RAW_TYPE, bytes.substr(0, 32));
	put_raw_attribute(cut, "c", B_RAW_TYPE, bytes);
	std::string hex_of_32 = "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 "
							"16 17 18 19 1a 1b 1c 1d 1e 1f";
	std::string whole_line = "RAWT             32  w  " + hex_of_32 + "\n";
	std::string cut_line = "RAWT             33  c  " + hex_of_32 + " ...\n";

	program_result one = run({"listattr", "-l", whole});
	EXPECT_EQ(one.status, 0) << one.err;
	EXPECT_EQ(one.out, whole_line);
	program_result several = run({"listattr", "-l", whole, cut});
	EXPECT_EQ(several.status, 0) << several.err;
	EXPECT_EQ(several.out, whole + ":\n" + whole_line + cut + ":\n" + cut_line);
	program_result short_form = run({"listattr", cut});
	EXPECT_EQ(short_form.out, "RAWT             33  c\n");
}

// Text is shown as text: valid UTF-8 as it is, other bytes escaped, a long text cut at a
// character's end; an empty value is listed too.
TEST_F(EndToEndTest, ListattrShowsTextAsTextAndEscapesWhatIsNot)
{
	std::string folder = scratch.make_folder("texts");
	const struct
	{
		std::string bytes;
		std::string shown;
	} cases[] = {
		{"caf\xc3\xa9", "\"caf\xc3\xa9\""},
		{"\xe2\x82\xac 5", "\"\xe2\x82\xac 5\""},
		{"bad \xff \xc3 end", "\"bad \\xff \\xc3 end\""},
		{"overlong \xc0\xaf", "\"overlong \\xc0\\xaf\""},
		{"a \"quote\" \x1b", "\"a \\x22quote\\x22 \\x1b\""},
		{std::string(63, 'x') + "\xc3\xa9" + "tail", "\"" + std::string(63, 'x') + "\xc3\xa9\"..."},
		{"", "\"\""},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.shown);
		put_raw_attribute(folder, "t", B_STRING_TYPE, item.bytes);
		program_result listed = run({"listattr", "-l", folder});
		EXPECT_EQ(listed.status, 0) << listed.err;
		char size[16];
		snprintf(size, sizeof(size), "%8zu", item.bytes.size());
		EXPECT_EQ(listed.out, std::string("CSTR       ") + size + "  t  " + item.shown + "\n");
	}
}

// rmattr and catattr, as the platform's: a link is followed unless -P, -p takes a pattern,
// -r prints the raw bytes; a file without the attribute is reported and the others done.
TEST_F(EndToEndTest, RmattrAndCatattrWorkAsThePlatformsTools)
{
	std::string link = scratch.path() + "/link-to-A";
	ASSERT_EQ(symlink("A", link.c_str()), 0);
	std::string b = scratch.make_folder("B");
	put_raw_attribute(a, "note", B_STRING_TYPE, std::string("caf\xc3\xa9", 5) + '\0');

	const struct
	{
		std::vector<std::string> args;
		int status;
		std::string out, err;
	} cases[] = {
		{{"catattr", "_trk/windframe", link}, 0,
			link + " : RECT : BRect(l:120.0, t:80.0, r:860.0, b:620.0)\n", ""},
		{{"catattr", "-r", "note", a}, 0, std::string("caf\xc3\xa9", 5) + '\0', ""},
		{{"catattr", "note", a, b}, 1, a + " : CSTR : \"caf\xc3\xa9\"\n",
			"catattr: " + b + ": note: No such file or directory\n"},
		{{"catattr", "-P", "note", link}, 1, "",
			"catattr: " + link + ": note: No such file or directory\n"},
		// Linux keeps no user attributes on a link, and refuses to remove one.
		{{"rmattr", "-P", "note", link}, 1, "",
			"rmattr: " + link + ": note: Operation not permitted\n"},
		{{"rmattr", "note", b, link}, 1, "",
			"rmattr: " + b + ": note: No such file or directory\n"},
		{{"rmattr", "-p", "_trk/*_le", link}, 0, "", ""},
	};
	for (const auto& item : cases) {
		std::string line;
		for (const std::string& arg : item.args)
			line += arg + " ";
		SCOPED_TRACE(line);
		program_result result = run(item.args);
		EXPECT_EQ(result.status, item.status);
		EXPECT_EQ(result.out, item.out);
		EXPECT_EQ(result.err, item.err);
	}
	EXPECT_FALSE(get_raw_attribute(a, "note").present) << "removed through the link";
	EXPECT_FALSE(get_raw_attribute(a, "_trk/columns_le").present);
	EXPECT_FALSE(get_raw_attribute(a, "_trk/viewstate_le").present);
	EXPECT_TRUE(get_raw_attribute(a, "_trk/windframe").present) << "not matched by the pattern";
	EXPECT_TRUE(get_raw_attribute(a, "_trk/windwkspc").present);
}

TEST_F(EndToEndTest, ListattrReportsAnAttributeListItCannotReadAndExitsOne)
{
	program_result result =
		run_preloaded(KESWOLD_FAILING_LISTXATTR_MODULE, {"listattr", a, scratch.path()});
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.out, a + ":\n" + scratch.path() + ":\n");
	EXPECT_EQ(result.err,
		"listattr: " + a + ": cannot list its attributes: Input/output error\n" +
			"listattr: " + scratch.path() + ": cannot list its attributes: Input/output error\n");
}

// Empty lines (or empty NUL-separated entries) of a selection list select nothing: the
// entries around them are the whole selection.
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
		std::string line = program_path(args[0]);
		for (size_t i = 1; i < args.size(); i++)
			line += " '" + args[i] + "'";
		program_result result = run_program({"/bin/sh", "-c", line + " >/dev/full"});
		EXPECT_EQ(result.status, 1) << line;
		EXPECT_EQ(result.err, args[0] + ": cannot write the output: No space left on device\n")
			<< line;
	}
	EXPECT_EQ(applied_left(a), 4);
}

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

} // namespace
