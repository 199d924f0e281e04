/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Clipboard.h>
#include <HostFaults.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "TestSupport.h"

using namespace test_support;

namespace {

// source_of reads these by position and takes the source's id from the second, so the order
// matters. put_source_values also writes _trk/pinfo_le, which is left out here because a paste
// must not bring it along.
const char* const applied_names[] = {
	"_trk/windframe", "_trk/windwkspc", "_trk/columns_le", "_trk/viewstate_le"};

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> names_in(const std::string& folder, const std::string& prefix)
{
	std::vector<std::string> names;
	DIR* listing = opendir(folder.c_str());
	while (listing != NULL) {
		struct dirent* entry = readdir(listing);
		if (entry == NULL)
			break;
		if (std::string(entry->d_name).rfind(prefix, 0) == 0)
			names.push_back(entry->d_name);
	}
	if (listing != NULL)
		closedir(listing);
	return names;
}

// Settings whose four values all say which source they came from.
void put_source_values(const std::string& folder, int id)
{
	// Source 3 gets a frame of four 3s, workspace 3, 103 bytes of columns and 33 bytes of view
	// state seeded with 53. Lengths and contents both depend on the id, so a value from another
	// source shows up either way.
	put_raw_attribute(folder, "_trk/windframe", B_RECT_TYPE, rect_bytes(id, id, id, id));
	put_raw_attribute(folder, "_trk/windwkspc", B_INT32_TYPE, int32_bytes(id));
	put_raw_attribute(folder, "_trk/columns_le", B_RAW_TYPE, pattern_bytes(100 + id, id));
	put_raw_attribute(folder, "_trk/viewstate_le", B_RAW_TYPE, pattern_bytes(30 + id, id + 50));
	put_raw_attribute(folder, "_trk/pinfo_le", B_RAW_TYPE, pattern_bytes(12, id));
}

// -1 when the folder holds none of the four, the source's id when it holds all four from
// one source, -2 for anything else.
int source_of(const std::string& folder)
{
	raw_attribute values[4];
	int present = 0;
	for (int i = 0; i < 4; i++) {
		values[i] = get_raw_attribute(folder, applied_names[i]);
		present += values[i].present ? 1 : 0;
	}
	if (present == 0)
		return -1;
	if (present != 4 || values[1].bytes.size() != 4)
		return -2;
	// The workspace value names the source, and the other three are rebuilt from that id and
	// compared whole. One value from elsewhere is enough for -2.
	int32 id;
	memcpy(&id, values[1].bytes.data(), 4);
	bool whole = values[0].bytes == rect_bytes(id, id, id, id) &&
		values[2].bytes == pattern_bytes(size_t(100 + id), (unsigned char)id) &&
		values[3].bytes == pattern_bytes(size_t(30 + id), (unsigned char)(id + 50));
	return whole ? id : -2;
}

std::string silenced(const std::function<void()>& fn)
{
	return capture_stdout(fn);
}

// The record that the crash test's writer commits, round after round.
void put_counted_record(BMessage& data, int32 counter)
{
	// AddInt32 and AddData append to a field that exists, and a find without an index gives the
	// first item. Without the removals a reader would keep getting the oldest counter.
	data.RemoveName("counter");
	data.RemoveName("payload");
	data.AddInt32("counter", counter);
	// Counter 5001 gives 20001 bytes seeded with its low byte, so length and contents both tell an
	// old payload from a new one.
	std::string payload = pattern_bytes(size_t(20000 + counter % 5000), (unsigned char)counter);
	data.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
}

// Each round forks a writer that commits without end, kills it, and has a second child check that
// the counter, the foreign text and the payload still belong together. The record carries over
// from round to round, so the counter has to keep growing.
TEST(CrashSafety, AWriterKilledAtAnyMomentLeavesTheOldRecordOrTheNewOneWhole)
{
	scratch_folder scratch;
	private_clipboard clipboard(scratch);
	put_on_clipboard([](BMessage& data) {
		data.AddString("text/plain", "another program's text");
		put_counted_record(data, 0);
	});

	const int rounds = 300;
	std::mt19937 random(20261222);
	int32 last_counter = 0;
	for (int round = 0; round < rounds; round++) {
		// The writer says when its first commit is done; the kill falls at a random moment
		// of the commits after it.
		int started[2];
		ASSERT_EQ(pipe(started), 0);
		fflush(stdout);
		pid_t writer = fork();
		ASSERT_GE(writer, 0);
		if (writer == 0) {
			// The loop has no normal end: the writer goes on until SIGKILL, or exits with 1 or 2
			// when it cannot lock or cannot report.
			for (bool first = true;; first = false) {
				if (!be_clipboard->Lock() || be_clipboard->Data() == NULL)
					_exit(1);
				int32 counter = 0;
				be_clipboard->Data()->FindInt32("counter", &counter);
				put_counted_record(*be_clipboard->Data(), counter + 1);
				be_clipboard->Commit();
				be_clipboard->Unlock();
				if (first && write(started[1], "c", 1) != 1)
					_exit(2);
			}
		}
		// With this copy of the write end open, the read below would wait forever for a writer
		// that died before its first commit. Closed, the read returns 0 and the assertion fails.
		close(started[1]);
		char byte;
		ASSERT_EQ(read(started[0], &byte, 1), 1) << "round " << round;
		close(started[0]);
		usleep(useconds_t(random() % 3000));
		kill(writer, SIGKILL);
		waitpid(writer, NULL, 0);

		int report[2];
		ASSERT_EQ(pipe(report), 0);
		// The child exits with 1 for a record that is missing a part or does not match, and with 2
		// when the counter cannot be sent. FindInt32 comes first in the chain because the expected
		// payload is computed from the counter.
		int checked = run_in_child([&] {
			BMessage data = clipboard_snapshot();
			int32 counter = -1;
			const char* text = NULL;
			const void* payload;
			ssize_t size;
			if (data.FindInt32("counter", &counter) != B_OK ||
				data.FindString("text/plain", &text) != B_OK ||
				strcmp(text, "another program's text") != 0 ||
				data.FindData("payload", B_RAW_TYPE, &payload, &size) != B_OK ||
				bytes_of(payload, size_t(size)) !=
					pattern_bytes(size_t(20000 + counter % 5000), (unsigned char)counter))
				return 1;
			return write(report[1], &counter, sizeof(counter)) == sizeof(counter) ? 0 : 2;
		});
		int32 counter = -1;
		// Checked before the read: a child that failed may have sent nothing, and with report[1]
		// still open here the read would block.
		ASSERT_EQ(checked, 0) << "round " << round;
		ASSERT_EQ(read(report[0], &counter, sizeof(counter)), ssize_t(sizeof(counter)));
		close(report[0]);
		close(report[1]);
		// The byte from the writer proves at least one commit in this round. After a counter of 40
		// that commit holds 41, so finding 40 again means that a finished commit was lost.
		ASSERT_GT(counter, last_counter) << "round " << round;
		last_counter = counter;
	}
	EXPECT_TRUE(names_in(clipboard.path(), "system.clip.damaged").empty());
	RecordProperty("records_committed", last_counter);
	printf("%d writers killed, %d records committed\n", rounds, int(last_counter));
}

// Gives each test its own scratch folder and clipboard and the three add-ons loaded into the test
// process. TearDown resets the host faults so that none reaches the next test.
class LoadedAddOns : public ::testing::Test
{
protected:
	explicit LoadedAddOns(scratch_place place = scratch_place::build_tree) : scratch(place) {}
	void TearDown() override { host_faults::reset(); }

	std::string run(const addon_module& addon, const std::vector<std::string>& selection,
		const std::string& window = "/")
	{
		BMessage msg = refs_message(selection);
		return addon.run(ref_for(window), &msg);
	}

	// Declared before clipboard, whose folder is made inside it, and so also destroyed after it.
	scratch_folder scratch;
	private_clipboard clipboard{scratch};
	addon_module copy{"KeswoldCopy"};
	addon_module paste{"KeswoldPaste"};
	addon_module cut{"KeswoldCut"};
};

using Concurrency = LoadedAddOns;

TEST_F(Concurrency, ManyProcessesAtOnceNeverTearTheRecordOrMixTwoSources)
{
	const int workers = 8, rounds = 12, sources = 4, targets_each = 3;
	std::vector<std::string> source_folders, cut_folders;
	for (int id = 0; id < sources; id++) {
		source_folders.push_back(scratch.make_folder("source-" + std::to_string(id)));
		put_source_values(source_folders.back(), id + 1);
	}
	std::vector<std::vector<std::string>> targets(workers);
	for (int w = 0; w < workers; w++) {
		cut_folders.push_back(scratch.make_folder("cut-" + std::to_string(w)));
		// Ids 10 to 17 are apart from the sources' 1 to 4, so every folder a bundle can come from
		// has its own id.
		put_source_values(cut_folders.back(), 10 + w);
		for (int t = 0; t < targets_each; t++)
			targets[w].push_back(
				scratch.make_folder("target-" + std::to_string(w) + "-" + std::to_string(t)));
	}
	std::string text_log = scratch.path() + "/texts";

	std::vector<pid_t> children;
	fflush(stdout);
	for (int w = 0; w < workers; w++) {
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child != 0) {
			children.push_back(child);
			continue;
		}
		int quiet = open("/dev/null", O_WRONLY);
		dup2(quiet, 1);
		for (int r = 0; r < rounds; r++) {
			// Worker and round are added so that in every round two of the eight workers do each
			// job, and over twelve rounds each worker does each job three times.
			switch ((w + r) % 4) {
			case 0:
				run(copy, {source_folders[size_t(r % sources)]});
				break;
			case 1:
				run(paste, targets[size_t(w)]);
				break;
			case 2: {
				// What be-clipboard set-text does, noting the text while the lock is held.
				if (!be_clipboard->Lock() || be_clipboard->Data() == NULL)
					_exit(3);
				std::string text = "text " + std::to_string(w) + "." + std::to_string(r);
				be_clipboard->Data()->RemoveName("text/plain");
				be_clipboard->Data()->AddData(
					"text/plain", B_MIME_TYPE, text.data(), ssize_t(text.size()));
				if (be_clipboard->Commit() != B_OK)
					_exit(4);
				// The temporary stream is closed at the end of this statement, before Unlock, so
				// the log's lines stand in the order of the commits. Logged after Unlock, another
				// worker's later text could come first.
				std::ofstream(text_log, std::ios::app) << text << "\n";
				be_clipboard->Unlock();
				break;
			}
			case 3:
				run(cut, {cut_folders[size_t(w)]});
				// The cut took the folder's values, so they are put back for this worker's next
				// cut.
				put_source_values(cut_folders[size_t(w)], 10 + w);
				break;
			}
		}
		_exit(0);
	}
	for (pid_t child : children) {
		int status = 0;
		waitpid(child, &status, 0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	}

	BMessage data(0xdead);
	std::string warnings = capture_stderr([&] { data = clipboard_snapshot(); });
	EXPECT_EQ(warnings, "");
	ASSERT_NE(data.what, 0xdeadu) << "the store could not be read";
	EXPECT_TRUE(names_in(clipboard.path(), "system.clip.damaged").empty());
	int32 bundles = 0;
	data.GetInfo("Tavernock-KeswoldCCP", NULL, &bundles);
	EXPECT_LE(bundles, 1);

	std::string log = read_file(text_log);
	ASSERT_FALSE(log.empty());
	// The search starts before the final newline: in "a\nb\n" it finds the one at 1 and leaves
	// "b\n". With a single line it finds none, and npos + 1 is 0, so the whole log is taken.
	std::string last_text = log.substr(log.rfind('\n', log.size() - 2) + 1);
	last_text.pop_back();
	const void* text;
	ssize_t size;
	ASSERT_EQ(data.FindData("text/plain", B_MIME_TYPE, &text, &size), B_OK);
	EXPECT_EQ(bytes_of(text, size_t(size)), last_text);

	int pasted = 0;
	for (const std::vector<std::string>& own : targets) {
		for (const std::string& target : own) {
			int source = source_of(target);
			// -1 is fine here, as a paste may have run before there was anything to paste; only a
			// partial or mixed folder is wrong.
			EXPECT_NE(source, -2) << target << " holds settings that are torn or mixed";
			pasted += source >= 0 ? 1 : 0;
			EXPECT_FALSE(get_raw_attribute(target, "_trk/pinfo_le").present);
		}
	}
	EXPECT_GT(pasted, 0);
}

using Faults = LoadedAddOns;

// Faults whose programs run as the unprivileged user, in folders where that user may go.
class FaultsAsAnotherUser : public LoadedAddOns
{
protected:
	FaultsAsAnotherUser() : LoadedAddOns(scratch_place::system_temp) {}
	void SetUp() override
	{
		if (!unprivileged_user_can_enter(scratch.path()))
			GTEST_SKIP() << "the unprivileged user may not enter " << scratch.path();
		// Sets and takes back a probe attribute, since the settings under test need a file system
		// with user attributes.
		if (setxattr(scratch.path().c_str(), "user.keswold-probe", "", 0, 0) != 0)
			GTEST_SKIP() << "the system's temporary folder keeps no user attributes: "
						 << strerror(errno);
		removexattr(scratch.path().c_str(), "user.keswold-probe");
	}
};

// The mount namespace is this test process's own; ctest runs every test in a process of
// its own.
TEST_F(Faults, AFullClipboardVolumeFailsTheCommitKeepsTheOldRecordAndCutRemovesNothing)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "mounting a small file system for the clipboard needs root";
	// Making every mount private keeps the tmpfs below from spreading to the namespace this
	// process came from.
	if (unshare(CLONE_NEWNS) != 0 || mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0)
		GTEST_SKIP() << "no private mount namespace here: " << strerror(errno);
	std::string small = scratch.make_folder("small");
	if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=128k,mode=0700") != 0)
		GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
	std::string folder = small + "/clipboard";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	setenv("BE_CLIPBOARD_DIR", folder.c_str(), 1);

	std::string a = scratch.make_folder("A"), b = scratch.make_folder("B");
	put_source_values(a, 1);
	put_source_values(b, 2);
	run(copy, {a});
	std::string old_record = read_file(folder + "/system.clip");
	ASSERT_FALSE(old_record.empty());

	{
		std::ofstream filler(small + "/filler", std::ios::binary);
		std::string block(4096, 'x');
		// Each block is flushed at once so that the loop ends when the volume is full, and the
		// file stays to keep it full.
		while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
		}
	}
	put_source_values(a, 3);
	std::string copied = run(copy, {a});
	EXPECT_TRUE(ends_with(copied,
		"xtpinfo_le attribute B_ENTRY_NOT_FOUND \nbe_clipboard->Commit(): B_DEVICE_FULL \n\n"))
		<< copied;

	// Built here and not through run(), because the refs left in the message are counted
	// afterwards.
	BMessage msg = refs_message({a, b});
	std::string cut_out = cut.run(ref_for("/"), &msg);
	EXPECT_TRUE(ends_with(cut_out,
		"xtpinfo_le attribute B_ENTRY_NOT_FOUND \nbe_clipboard->Commit(): B_DEVICE_FULL \n\n"))
		<< cut_out;
	EXPECT_EQ(source_of(a), 3);
	EXPECT_EQ(source_of(b), 2);
	int32 entries = 0;
	msg.GetInfo("refs", NULL, &entries);
	EXPECT_EQ(entries, 2);
	EXPECT_EQ(read_file(folder + "/system.clip"), old_record);
	EXPECT_TRUE(names_in(folder, "system.clip.new").empty());
	umount2(small.c_str(), MNT_DETACH);
}

TEST_F(Faults, AValueLargerThanTheFileSystemTakesFailsOnlyItsOwnWrite)
{
	std::string p = scratch.make_folder("P"), q = scratch.make_folder("Q");
	put_on_clipboard([](BMessage& data) {
		BMessage bundle;
		bundle.AddRect("windframe", BRect(1, 2, 3, 4));
		bundle.AddInt32("windwkspc", 1);
		// Linux takes at most 65536 bytes for one extended attribute value, so only this one is
		// refused.
		std::string huge(70000, 'c');
		bundle.AddData("columns_le", B_RAW_TYPE, huge.data(), ssize_t(huge.size()));
		bundle.AddData("viewstate_le", B_RAW_TYPE, "vs", 2);
		data.AddMessage("Tavernock-KeswoldCCP", &bundle);
	});
	std::string out = run(paste, {p, q});
	// -2147459065 is B_DEVICE_FULL itself, 0x80006007 read as a signed number.
	const std::string per_folder = "windframe written: 16\nwindwkspc written: 4\n"
								   "columns_le not saved. Written: -2147459065 Length: 70000\n"
								   "error-code: B_DEVICE_FULL \n"
								   "viewstate_le written: 2\n";
	EXPECT_TRUE(ends_with(out, "BMessage contains 2 refs.\n" + per_folder + per_folder + "\n"))
		<< out;
	for (const std::string& folder : {p, q}) {
		EXPECT_FALSE(get_raw_attribute(folder, "_trk/columns_le").present);
		EXPECT_EQ(get_raw_attribute(folder, "_trk/viewstate_le").bytes, "vs");
	}
}

TEST_F(FaultsAsAnotherUser, AStoreTheUserCannotReadIsNotLockedAndStaysAsItIs)
{
	std::string a = scratch.make_folder("A"), p = scratch.make_folder("P");
	put_source_values(a, 1);
	run(copy, {a});
	std::string store = clipboard.store_path();
	std::string before = read_file(store);
	ASSERT_EQ(chmod(store.c_str(), 0), 0);
	if (geteuid() == 0) {
		// As root every file is readable: the copy and the paste run as "nobody", who owns
		// the clipboard but may not read its store.
		for (const std::string& path : {clipboard.path(), store, clipboard.path() + "/system.lock"})
			ASSERT_EQ(chown(path.c_str(), nobody_uid, nobody_uid), 0);
		// Given to nobody as well, so that a paste that got past the lock could really write here
		// and the check for no values means something.
		ASSERT_EQ(chown(p.c_str(), nobody_uid, nobody_uid), 0);
	}
	int result = run_in_child(
		[&] {
			std::string copied = run(copy, {a});
			std::string pasted = run(paste, {p});
			bool copy_ok = ends_with(copied,
				"Could not read xtpinfo_le attribute B_ENTRY_NOT_FOUND \nCould not lock "
				"clipboard,\n"
				"and thus could not copy folder attributes.\n\n");
			bool paste_ok =
				pasted == "\nKeswoldPaste -- process_refs()\nCould not lock clipboard.\n";
			return copy_ok && paste_ok ? 0 : 1;
		},
		true);
	EXPECT_EQ(result, 0);
	chmod(store.c_str(), 0600);
	EXPECT_EQ(read_file(store), before);
	EXPECT_EQ(source_of(p), -1);
}

// Removes every step-th of the folders, from the first on, while the add-on runs.
pid_t start_removing(const std::vector<std::string>& folders, size_t step)
{
	fflush(stdout);
	pid_t remover = fork();
	if (remover == 0) {
		// With 10000 folders and a step of 7 this takes 0, 7, 14 and so on, 1429 in all.
		for (size_t i = 0; i < folders.size(); i += step)
			rmdir(folders[i].c_str());
		_exit(0);
	}
	return remover;
}

class Vanishing : public LoadedAddOns
{
protected:
	void SetUp() override
	{
		put_source_values(source, 7);
		for (int i = 0; i < count; i++)
			folders.push_back(scratch.make_folder("f" + std::to_string(i)));
	}

	static int count_lines(const std::string& text, const std::string& start)
	{
		// Lines are found by the newline before them, so a match on the very first line does not
		// count.
		int lines = 0;
		for (size_t at = 0; (at = text.find("\n" + start, at)) != std::string::npos; at++)
			lines++;
		return lines;
	}

	const int count = 10000;
	std::string source = scratch.make_folder("source");
	std::vector<std::string> folders;
};

TEST_F(Vanishing, PasteOntoTenThousandFoldersOfWhichSomeGoMeanwhile)
{
	run(copy, {source});
	BMessage msg = refs_message(folders);
	pid_t remover = start_removing(folders, 7);
	std::string out = paste.run(ref_for("/"), &msg);
	waitpid(remover, NULL, 0);

	int visited = count_lines(out, "windframe ");
	int skipped = count_lines(out, "FindRef(\"refs\") and node.SetTo failed. index: ");
	EXPECT_EQ(visited + skipped, count);
	// A folder pasted onto before the remover reached it counts as visited, so 1429 is only the
	// upper bound.
	EXPECT_LE(skipped, (count + 6) / 7);
	EXPECT_TRUE(ends_with(out, "\n\n"));
	int survivors = 0;
	for (const std::string& folder : folders) {
		struct stat st;
		if (stat(folder.c_str(), &st) != 0)
			continue;
		survivors++;
		ASSERT_EQ(source_of(folder), 7) << folder;
	}
	EXPECT_EQ(survivors, count - (count + 6) / 7);
}

TEST_F(Vanishing, CutOverTenThousandEntriesOfWhichSomeGoMeanwhile)
{
	for (const std::string& folder : folders)
		put_source_values(folder, 9);
	std::vector<std::string> selection = {source};
	selection.insert(selection.end(), folders.begin(), folders.end());
	BMessage msg = refs_message(selection);
	// Takes eleven folders, 0 to 9970; the first of them is entry 1 of the selection, right behind
	// source.
	pid_t remover = start_removing(folders, 997);
	silenced([&] { cut.run(ref_for("/"), &msg); });
	waitpid(remover, NULL, 0);

	int32 left = 0;
	msg.GetInfo("refs", NULL, &left);
	// Cut is expected to take the entries it has dealt with out of the message from the front, so
	// the number missing is the index where it stopped.
	size_t cleared = selection.size() - size_t(left);
	EXPECT_EQ(source_of(source), -1);
	for (size_t i = 1; i < selection.size(); i++) {
		struct stat st;
		bool exists = stat(selection[i].c_str(), &st) == 0;
		if (i < cleared) {
			if (exists) {
				EXPECT_EQ(source_of(selection[i]), -1) << selection[i];
			}
		} else if (i == cleared) {
			EXPECT_FALSE(exists) << "the pass ended at an entry that could be opened";
		} else if (exists) {
			EXPECT_EQ(source_of(selection[i]), 9) << selection[i];
		}
		entry_ref ref;
		if (i >= cleared) {
			// The refs left keep their order, so the first one left is selection[cleared].
			ASSERT_EQ(msg.FindRef("refs", int32(i - cleared), &ref), B_OK);
			EXPECT_EQ(ref.path, selection[i]);
		}
	}
}

} // namespace
