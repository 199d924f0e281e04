/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Clipboard.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ClipboardFolder.h"
#include "TestSupport.h"

using namespace test_support;

namespace {

std::string file_contents(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream contents;
	contents << in.rdbuf();
	return contents.str();
}

std::string flattened(const BMessage& message)
{
	std::string flat(size_t(message.FlattenedSize()), '\0');
	EXPECT_EQ(message.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
	return flat;
}

std::vector<std::string> folder_names(const std::string& path)
{
	std::vector<std::string> names;
	DIR* folder = opendir(path.c_str());
	if (folder == NULL)
		return names;
	while (struct dirent* entry = readdir(folder)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(name);
	}
	closedir(folder);
	std::sort(names.begin(), names.end());
	return names;
}

int count_lines(const std::string& text)
{
	return int(std::count(text.begin(), text.end(), '\n'));
}

class ClipboardTest : public ::testing::Test
{
protected:
	void TearDown() override { unsetenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS"); }

	scratch_folder scratch;
	private_clipboard clipboard{scratch};
};

// For tests whose child gives up root for the unprivileged user: their folders lie where
// that user may go.
class ClipboardAsAnotherUser : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!unprivileged_user_can_enter(scratch.path()))
			GTEST_SKIP() << "the unprivileged user may not enter " << scratch.path();
	}

	// Gives the clipboard's folder and files to the unprivileged user when running as root,
	// for whom permissions would not count.
	void give_clipboard_away() const
	{
		if (geteuid() != 0)
			return;
		for (const std::string& path :
			{clipboard.path(), clipboard.store_path(), clipboard.path() + "/system.lock"})
			ASSERT_EQ(chown(path.c_str(), nobody_uid, nobody_uid), 0) << path;
	}

	scratch_folder scratch{scratch_place::system_temp};
	private_clipboard clipboard{scratch};
};

TEST_F(ClipboardTest, ACommitIsSeenByAnotherProcess)
{
	int written = run_in_child([] {
		BClipboard writer("system");
		if (!writer.Lock() || writer.Data() == NULL)
			return 1;
		writer.Data()->AddString("text/plain", "from the child");
		status_t status = writer.Commit();
		writer.Unlock();
		return status == B_OK ? 0 : 2;
	});
	ASSERT_EQ(written, 0);

	BMessage data = clipboard_snapshot();
	const char* text = NULL;
	ASSERT_EQ(data.FindString("text/plain", &text), B_OK);
	EXPECT_STREQ(text, "from the child");
	EXPECT_EQ(
		folder_names(clipboard.path()), (std::vector<std::string>{"system.clip", "system.lock"}));
	struct stat st;
	ASSERT_EQ(stat(clipboard.store_path().c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ClipboardTest, UnlockWithoutCommitDropsTheChanges)
{
	put_on_clipboard([](BMessage& data) { data.AddInt32("kept", 1); });
	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Data()->AddInt32("dropped", 2);
	be_clipboard->Unlock();
	BMessage data = clipboard_snapshot();
	EXPECT_EQ(data.GetInfo("kept", NULL), B_OK);
	EXPECT_EQ(data.GetInfo("dropped", NULL), B_NAME_NOT_FOUND);
	EXPECT_EQ(be_clipboard->Data(), nullptr);
	EXPECT_EQ(be_clipboard->Commit(), B_NOT_ALLOWED);
}

TEST_F(ClipboardTest, TheLockKeepsOtherProcessesOutUntilItsTimeOut)
{
	int to_child[2], to_parent[2];
	ASSERT_EQ(pipe(to_child), 0);
	ASSERT_EQ(pipe(to_parent), 0);
	fflush(stdout);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		// Only the parent writes to the child, so that the child's read ends when it does.
		close(to_child[1]);
		BClipboard holder("system");
		char byte = holder.Lock() ? 'l' : 'x';
		if (write(to_parent[1], &byte, 1) != 1 || read(to_child[0], &byte, 1) != 1)
			_exit(1);
		holder.Unlock();
		_exit(0);
	}
	char byte = 0;
	ASSERT_EQ(read(to_parent[0], &byte, 1), 1);
	ASSERT_EQ(byte, 'l');

	setenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS", "300", 1);
	bool locked = true;
	auto start = std::chrono::steady_clock::now();
	std::string warning = capture_stderr([&] { locked = be_clipboard->Lock(); });
	auto waited = std::chrono::steady_clock::now() - start;
	EXPECT_FALSE(locked);
	EXPECT_GE(waited, std::chrono::milliseconds(300));
	EXPECT_NE(warning.find("held by another program"), std::string::npos) << warning;
	EXPECT_EQ(count_lines(warning), 1);

	// A setting that is no number is said once and the default wait is taken, not none.
	setenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS", "abc", 1);
	start = std::chrono::steady_clock::now();
	warning = capture_stderr([&] { locked = be_clipboard->Lock(); });
	waited = std::chrono::steady_clock::now() - start;
	EXPECT_FALSE(locked);
	EXPECT_GE(waited, std::chrono::milliseconds(4000)) << "not the default wait of 5000 ms";
	// The warnings name the program that gives them.
	std::string program = std::string(program_invocation_short_name) + ": ";
	EXPECT_EQ(warning,
		program +
			"BE_CLIPBOARD_LOCK_TIMEOUT_MS=abc is not a number of milliseconds; waiting 5000 ms\n" +
			program + clipboard.path() +
			"/system.lock is held by another program; gave "
			"up after 5000 ms\n");

	ASSERT_EQ(write(to_child[1], "u", 1), 1);
	int status;
	waitpid(child, &status, 0);
	EXPECT_TRUE(be_clipboard->Lock());
	be_clipboard->Unlock();
}

// Each setting of the wait that is no number of milliseconds gives one warning line and the
// default wait.
TEST_F(ClipboardTest, AWaitThatIsNoNumberIsSaidOnceAndTheDefaultTaken)
{
	for (const char* setting : {"abc", "5s", "-1", "1e3"}) {
		SCOPED_TRACE(setting);
		setenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS", setting, 1);
		std::string warning;
		warning = capture_stderr([&] {
			ASSERT_TRUE(be_clipboard->Lock());
			be_clipboard->Unlock();
		});
		EXPECT_EQ(warning,
			std::string(program_invocation_short_name) + ": BE_CLIPBOARD_LOCK_TIMEOUT_MS=" +
				setting + " is not a number of milliseconds; waiting 5000 ms\n");
	}
	setenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS", "250", 1);
	EXPECT_EQ(capture_stderr([&] {
		ASSERT_TRUE(be_clipboard->Lock());
		be_clipboard->Unlock();
	}),
		"");
}

// A store that is damaged, or larger than a clipboard holds, is kept aside under a name of its
// own, with one warning, and the clipboard starts empty and takes new data. A store that large
// is never read: sparse, it costs no disk, and reading it whole would take all memory.
TEST_F(ClipboardTest, AStoreThatIsDamagedOrTooLargeIsKeptAsideAndTheClipboardStartsEmpty)
{
	const off_t too_large = off_t(200) * 1024 * 1024 * 1024;
	BMessage sound;
	sound.AddString("text/plain", "sound");
	const std::string sound_store = flattened(sound);
	const struct
	{
		const char* what;
		std::string bytes;
		off_t size;
		const char* said;
	} cases[] = {
		{"no message", "not a message", 0, "is damaged"},
		{"a message cut short", sound_store.substr(0, sound_store.size() - 1), 0, "is damaged"},
		{"a sound message followed by more bytes", sound_store + "more", 0, "is damaged"},
		{"a message of the older format cut short", "HMSG\1", 0, "is damaged"},
		{"a sparse store of 200 GB", "HMF1", too_large, "is larger than the 256 MiB"},
	};
	std::vector<std::string> kept;
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		{
			std::ofstream(clipboard.store_path(), std::ios::binary) << item.bytes;
		}
		if (item.size > 0) {
			ASSERT_EQ(truncate(clipboard.store_path().c_str(), item.size), 0);
		}
		BMessage* data = NULL;
		std::string warning = capture_stderr([&] {
			ASSERT_TRUE(be_clipboard->Lock());
			data = be_clipboard->Data();
		});
		ASSERT_NE(data, nullptr);
		EXPECT_TRUE(data->IsEmpty());
		be_clipboard->Unlock();
		EXPECT_EQ(count_lines(warning), 1);
		EXPECT_NE(warning.find(item.said), std::string::npos) << warning;

		std::string this_one;
		for (const std::string& name : folder_names(clipboard.path())) {
			if (name.rfind("system.clip.damaged-", 0) == 0 &&
				std::find(kept.begin(), kept.end(), name) == kept.end())
				this_one = name;
		}
		ASSERT_FALSE(this_one.empty()) << "nothing kept aside";
		kept.push_back(this_one);
		EXPECT_NE(warning.find(this_one), std::string::npos) << warning;
		struct stat st;
		ASSERT_EQ(stat((clipboard.path() + "/" + this_one).c_str(), &st), 0);
		if (item.size > 0) {
			EXPECT_EQ(st.st_size, item.size);
		} else {
			EXPECT_EQ(file_contents(clipboard.path() + "/" + this_one), item.bytes);
		}
		put_on_clipboard([](BMessage& data) { data.AddInt32("fresh", 1); });
		EXPECT_EQ(clipboard_snapshot().GetInfo("fresh", NULL), B_OK);
		unlink(clipboard.store_path().c_str());
	}
	EXPECT_EQ(kept.size(), std::size(cases));
}

// What lies at the store's name but is no plain file cannot be read: the clipboard does not
// lock, says why in one line at once (a FIFO is never waited on), and leaves it as it is; the
// lock is free for the next program.
TEST_F(ClipboardTest, AStoreThatIsNoPlainFileIsNotLockedAndIsLeftAlone)
{
	const struct
	{
		const char* what;
		std::function<int(const std::string&)> make;
		mode_t kind;
	} cases[] = {
		{"a folder", [](const std::string& path) { return mkdir(path.c_str(), 0700); }, S_IFDIR},
		{"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600); }, S_IFIFO},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		ASSERT_EQ(item.make(clipboard.store_path()), 0);
		std::string warning;
		int result = run_in_child([&] {
			// A wait on the FIFO would end here, not in a hang of the suite.
			alarm(60);
			bool locked = true;
			warning = capture_stderr([&] { locked = be_clipboard->Lock(); });
			if (locked || be_clipboard->IsLocked() || be_clipboard->Data() != NULL)
				return 1;
			int lock = open((clipboard.path() + "/system.lock").c_str(), O_RDWR | O_CLOEXEC);
			bool lock_is_free = lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0;
			close(lock);
			if (!lock_is_free)
				return 2;
			// One line, after the program's name.
			return count_lines(warning) == 1 &&
					ends_with(warning,
						": cannot read " + clipboard.store_path() + ": it is not a plain file\n")
				? 0
				: 3;
		});
		EXPECT_EQ(result, 0) << "1: locked; 2: the lock was kept; 3: another warning";
		struct stat st;
		ASSERT_EQ(lstat(clipboard.store_path().c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & S_IFMT, item.kind);
		ASSERT_EQ(remove(clipboard.store_path().c_str()), 0);
	}
}

TEST_F(ClipboardAsAnotherUser, AStoreWithoutReadPermissionIsNotLocked)
{
	put_on_clipboard([](BMessage& data) { data.AddInt32("secret", 1); });
	std::string before = file_contents(clipboard.store_path());
	ASSERT_EQ(chmod(clipboard.store_path().c_str(), 0), 0);
	give_clipboard_away();
	int result = run_in_child(
		[] {
			if (!be_clipboard->Lock())
				return 0;
			be_clipboard->Unlock();
			return 1;
		},
		true);
	EXPECT_EQ(result, 0) << "the clipboard locked";
	chmod(clipboard.store_path().c_str(), 0600);
	EXPECT_EQ(file_contents(clipboard.store_path()), before);
}

// A damaged store that stays where it is must not be locked: an empty message would let the
// next commit replace it.
TEST_F(ClipboardAsAnotherUser, ADamagedStoreThatCannotBeKeptAsideIsNotLockedAndStays)
{
	const std::string damaged("HMF1\0\0\0\0garbage", 15);
	std::ofstream(clipboard.store_path(), std::ios::binary) << damaged;
	std::ofstream(clipboard.path() + "/system.lock");
	give_clipboard_away();
	// Without write permission on the folder the store cannot be renamed aside.
	ASSERT_EQ(chmod(clipboard.path().c_str(), 0500), 0);
	int result = -1;
	std::string warning = capture_stderr([&] {
		result = run_in_child(
			[] {
				if (!be_clipboard->Lock())
					return be_clipboard->Commit() == B_NOT_ALLOWED ? 0 : 2;
				be_clipboard->Unlock();
				return 1;
			},
			true);
	});
	chmod(clipboard.path().c_str(), 0700);
	EXPECT_EQ(result, 0) << warning << "1: the clipboard locked; 2: a commit was let through";
	EXPECT_NE(warning.find("is damaged and could not be kept aside"), std::string::npos) << warning;
	EXPECT_EQ(file_contents(clipboard.store_path()), damaged);
	EXPECT_EQ(
		folder_names(clipboard.path()), (std::vector<std::string>{"system.clip", "system.lock"}));
}

TEST_F(ClipboardTest, AFolderThatIsNotPrivateIsRefused)
{
	std::string open_folder = scratch.make_folder("open");
	chmod(open_folder.c_str(), 0755);
	std::string link = scratch.path() + "/link";
	ASSERT_EQ(symlink(clipboard.path().c_str(), link.c_str()), 0);
	std::string file = scratch.make_file("file");
	std::string foreign = scratch.make_folder("foreign");
	chmod(foreign.c_str(), 0700);
	std::string writable_parent = scratch.make_folder("writable");
	chmod(writable_parent.c_str(), 0777);
	std::string group_writable_parent = scratch.make_folder("group-writable");
	chmod(group_writable_parent.c_str(), 0775);
	std::string foreign_parent = scratch.make_folder("foreign-parent");
	std::string group_folder = scratch.make_folder("group"),
				group_writable_folder = scratch.make_folder("group-writable-folder");
	chmod(group_folder.c_str(), 0750);
	chmod(group_writable_folder.c_str(), 0770);
	// Folders further up than the parent: reached through a link, owned by another user, or
	// writable by others without the sticky bit.
	std::string real_ancestor = scratch.make_folder("real-ancestor");
	scratch.make_folder("real-ancestor/mine");
	std::string ancestor_link = scratch.path() + "/ancestor-link";
	ASSERT_EQ(symlink(real_ancestor.c_str(), ancestor_link.c_str()), 0);
	std::string writable_ancestor = scratch.make_folder("writable-ancestor");
	scratch.make_folder("writable-ancestor/mine");
	chmod(writable_ancestor.c_str(), 0777);
	std::string foreign_ancestor = scratch.make_folder("foreign-ancestor");
	scratch.make_folder("foreign-ancestor/mine");

	std::vector<std::pair<std::string, std::string>> cases = {
		{open_folder, "mode 0755"},
		{group_folder, "mode 0750"},
		{group_writable_folder, "mode 0770"},
		{ancestor_link + "/mine/clipboard", ancestor_link + ", on its way, is a symbolic link"},
		{writable_ancestor + "/mine/clipboard",
			"others may write " + writable_ancestor + " (mode 0777)"},
		{link, "symbolic link"},
		{link + "/", "symbolic link"},
		{link + "//", "symbolic link"},
		{link + "/.", "symbolic link"},
		{link + "/./", "symbolic link"},
		{file, "not a folder"},
		{"relative/folder", "absolute"},
		{"/", "own name"},
		{scratch.path() + "/..", "own name"},
		{writable_parent + "/clipboard", "others may write its parent (mode 0777)"},
		{group_writable_parent + "/clipboard", "others may write its parent (mode 0775)"},
	};
	if (geteuid() == 0) {
		ASSERT_EQ(chown(foreign.c_str(), nobody_uid, nobody_uid), 0);
		cases.push_back({foreign, "another user"});
		ASSERT_EQ(chown(foreign_parent.c_str(), nobody_uid, nobody_uid), 0);
		cases.push_back({foreign_parent + "/clipboard", "its parent belongs to another user"});
		ASSERT_EQ(chown(foreign_ancestor.c_str(), nobody_uid, nobody_uid), 0);
		cases.push_back({foreign_ancestor + "/mine/clipboard",
			foreign_ancestor + ", on its way, belongs to another user"});
	}
	for (const auto& [folder, reason] : cases) {
		setenv("BE_CLIPBOARD_DIR", folder.c_str(), 1);
		bool locked = true;
		std::string warning = capture_stderr([&] { locked = be_clipboard->Lock(); });
		EXPECT_FALSE(locked) << folder;
		EXPECT_NE(warning.find("refusing"), std::string::npos) << warning;
		EXPECT_NE(warning.find(reason), std::string::npos) << warning;
		EXPECT_EQ(count_lines(warning), 1) << warning;
	}
	// A refused parent gets nothing made in it.
	for (const std::string& parent : {writable_parent, group_writable_parent, foreign_parent,
			 real_ancestor + "/mine", writable_ancestor + "/mine", foreign_ancestor + "/mine"}) {
		struct stat st;
		EXPECT_NE(lstat((parent + "/clipboard").c_str(), &st), 0) << parent;
	}
	EXPECT_TRUE(folder_names(clipboard.path()).empty()) << "a link was followed";
}

TEST_F(ClipboardTest, AStickyParentAndTrailingSlashesAreAccepted)
{
	std::string sticky = scratch.make_folder("sticky");
	ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
	for (const std::string& folder : {sticky + "/clipboard", sticky + "/clipboard/",
			 clipboard.path() + "//", clipboard.path() + "/."}) {
		setenv("BE_CLIPBOARD_DIR", folder.c_str(), 1);
		std::string warning;
		bool locked = false;
		warning = capture_stderr([&] { locked = be_clipboard->Lock(); });
		ASSERT_TRUE(locked) << folder << ": " << warning;
		be_clipboard->Unlock();
		EXPECT_EQ(warning, "") << folder;
	}
	struct stat st;
	ASSERT_EQ(lstat((sticky + "/clipboard").c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Whatever another program left at the new store's name (a FIFO that would stall the commit
// with the lock held, a hard link or a link whose other file would take the store's bytes)
// is removed and the new store made anew.
TEST_F(ClipboardTest, ACommitMakesItsNewFileAnewWhateverLiesAtItsName)
{
	std::string outside = scratch.make_file("outside", "kept");
	std::string new_path = clipboard.path() + "/system.clip.new";
	const std::pair<const char*, std::function<int()>> leftovers[] = {
		{"a FIFO", [&] { return mkfifo(new_path.c_str(), 0600); }},
		{"a hard link", [&] { return link(outside.c_str(), new_path.c_str()); }},
		{"a symbolic link", [&] { return symlink(outside.c_str(), new_path.c_str()); }},
	};
	for (const auto& [what, leave] : leftovers) {
		ASSERT_EQ(leave(), 0) << what;
		ASSERT_TRUE(be_clipboard->Lock());
		be_clipboard->Data()->AddString(what, "text");
		EXPECT_EQ(be_clipboard->Commit(), B_OK) << what;
		be_clipboard->Unlock();
		EXPECT_EQ(file_contents(outside), "kept") << what;
		EXPECT_EQ(clipboard_snapshot().GetInfo(what, NULL), B_OK) << what;
		EXPECT_EQ(folder_names(clipboard.path()),
			(std::vector<std::string>{"system.clip", "system.lock"}))
			<< what;
	}
}

// The largest store a reader takes, 256 MiB, is the largest a commit writes: a store of
// exactly that size commits and reads back whole; one byte more is refused as a full
// clipboard, and the stored record stays as it was.
TEST_F(ClipboardTest, AStoreOfTheLimitCommitsAndOneByteMoreIsRefused)
{
	const size_t limit = 256 * 1024 * 1024;
	// What a message of one such field takes beyond its bytes.
	BMessage small;
	ASSERT_EQ(small.AddData("other/large", B_RAW_TYPE, "0123456789", 10), B_OK);
	const size_t overhead = size_t(small.FlattenedSize()) - 10;
	const struct
	{
		const char* what;
		size_t store_size;
		status_t status;
	} cases[] = {
		{"a store of exactly the limit", limit, B_OK},
		{"a store one byte larger", limit + 1, B_DEVICE_FULL},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		put_on_clipboard([](BMessage& data) {
			data.MakeEmpty();
			data.AddString("text/plain", "before");
		});
		struct stat before;
		ASSERT_EQ(stat(clipboard.store_path().c_str(), &before), 0);

		std::vector<char> large(item.store_size - overhead, 'l');
		large.back() = 'e';
		ASSERT_TRUE(be_clipboard->Lock());
		be_clipboard->Data()->MakeEmpty();
		ASSERT_EQ(be_clipboard->Data()->AddData(
					  "other/large", B_RAW_TYPE, large.data(), ssize_t(large.size())),
			B_OK);
		ASSERT_EQ(size_t(be_clipboard->Data()->FlattenedSize()), item.store_size);
		EXPECT_EQ(be_clipboard->Commit(), item.status);
		be_clipboard->Unlock();

		struct stat after;
		ASSERT_EQ(stat(clipboard.store_path().c_str(), &after), 0);
		ASSERT_TRUE(be_clipboard->Lock());
		const void* data = NULL;
		ssize_t size = 0;
		status_t found = be_clipboard->Data()->FindData("other/large", B_RAW_TYPE, &data, &size);
		if (item.status == B_OK) {
			EXPECT_EQ(size_t(after.st_size), limit);
			ASSERT_EQ(found, B_OK);
			ASSERT_EQ(size_t(size), large.size());
			EXPECT_EQ(memcmp(data, large.data(), large.size()), 0);
		} else {
			EXPECT_EQ(after.st_ino, before.st_ino);
			EXPECT_EQ(after.st_size, before.st_size);
			EXPECT_EQ(found, B_NAME_NOT_FOUND);
			EXPECT_EQ(be_clipboard->Data()->GetInfo("text/plain", NULL), B_OK);
		}
		be_clipboard->Unlock();
		EXPECT_EQ(folder_names(clipboard.path()),
			(std::vector<std::string>{"system.clip", "system.lock"}));
	}
}

// Running out of memory while reading is no damage: the store is read in a child whose
// address space is capped, once below what the store's bytes take, and once just above the
// bytes of a store of many small fields, so that making the message of them fails. Each time
// the clipboard does not lock and says memory ran out, and the store stays where it is, nothing set
// aside. The sanitizers reserve far more address space than any such cap, so the run is
// skipped under them.
TEST_F(ClipboardTest, RunningOutOfMemoryWhileReadingASoundStoreIsNotDamage)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
	// One field of 64 MiB, and 1,500,000 fields of an int32 each (55 MB).
	BMessage large_message;
	ASSERT_EQ(large_message.AddData(
				  "other/large", B_RAW_TYPE, std::string(64 << 20, 'v').data(), 64 << 20),
		B_OK);
	std::string large = flattened(large_message);
	large_message.MakeEmpty();
	const uint32 many_fields = 1500000;
	BMessage many_message;
	for (uint32 i = 0; i < many_fields; i++) {
		char name[9];
		snprintf(name, sizeof(name), "f%07u", unsigned(i));
		ASSERT_EQ(many_message.AddInt32(name, int32(i)), B_OK);
	}
	std::string many = flattened(many_message);
	many_message.MakeEmpty();
	const struct
	{
		const char* what;
		const std::string& store;
		// The room left past what the child has, as a share of the store's size.
		double room;
	} cases[] = {
		{"the store's bytes", large, 0.5},
		{"the message made of a store of many fields", many, 1.25},
	};
	for (const auto& store_case : cases) {
		SCOPED_TRACE(store_case.what);
		std::ofstream(clipboard.store_path(), std::ios::binary) << store_case.store;
		struct stat before;
		ASSERT_EQ(stat(clipboard.store_path().c_str(), &before), 0);
		int result = run_in_child([&] {
			if (!cap_address_space(size_t(double(store_case.store.size()) * store_case.room)))
				return 3;
			bool locked = true;
			std::string warning = capture_stderr([&] { locked = be_clipboard->Lock(); });
			if (locked)
				return 1;
			return warning.find("not enough memory") != std::string::npos ||
					warning.find("Cannot allocate memory") != std::string::npos
				? 0
				: 2;
		});
		EXPECT_EQ(result, 0) << "1: the clipboard locked; 2: no word of memory; 3: no cap";
		struct stat after;
		ASSERT_EQ(stat(clipboard.store_path().c_str(), &after), 0);
		EXPECT_EQ(after.st_ino, before.st_ino);
		EXPECT_EQ(after.st_size, before.st_size);
		EXPECT_EQ(folder_names(clipboard.path()),
			(std::vector<std::string>{"system.clip", "system.lock"}));
	}
}

// A store written in the host's older format, before the clipboard took the platform's, is
// read with all it holds, and the next commit writes it in the platform's format.
TEST_F(ClipboardTest, AStoreOfTheOlderFormatIsReadAndTheNextCommitWritesThePlatformsFormat)
{
	auto u32 = [](uint32 value) { return std::string(reinterpret_cast<char*>(&value), 4); };
	auto field = [&u32](uint32 type, uint32 flags, const std::string& name,
					 const std::vector<std::string>& items) {
		std::string bytes =
			u32(type) + u32(flags) + u32(uint32(name.size())) + name + u32(uint32(items.size()));
		for (const std::string& item : items)
			bytes += u32(uint32(item.size())) + item;
		return bytes;
	};
	const std::string frame = rect_bytes(1, 2, 3, 4);
	std::string store = "HMSG" + u32(1) + u32(0x434c4950) + u32(3) +
		field(B_RECT_TYPE, 1, "windframe", {frame}) +
		field(B_STRING_TYPE, 0, "text/plain", {std::string("hi\0", 3), std::string("", 0)}) +
		field(B_RAW_TYPE, 0, "empty", {""});
	std::ofstream(clipboard.store_path(), std::ios::binary) << store;

	ASSERT_TRUE(be_clipboard->Lock());
	BMessage* data = be_clipboard->Data();
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->what, uint32(0x434c4950));
	BRect rect;
	EXPECT_EQ(data->FindRect("windframe", &rect), B_OK);
	EXPECT_EQ(rect, BRect(1, 2, 3, 4));
	const char* text = NULL;
	EXPECT_EQ(data->FindString("text/plain", &text), B_OK);
	EXPECT_STREQ(text, "hi");
	int32 count = 0;
	EXPECT_EQ(data->GetInfo("text/plain", NULL, &count), B_OK);
	EXPECT_EQ(count, 2);
	const void* empty = NULL;
	ssize_t size = -1;
	EXPECT_EQ(data->FindData("empty", B_RAW_TYPE, &empty, &size), B_OK);
	EXPECT_EQ(size, 0);
	BMessage read_from_old(*data);
	EXPECT_EQ(be_clipboard->Commit(), B_OK);
	be_clipboard->Unlock();

	std::string written = file_contents(clipboard.store_path());
	EXPECT_EQ(written.substr(0, 4), "HMF1");
	EXPECT_EQ(written, flattened(read_from_old));
	EXPECT_EQ(folder_names(clipboard.path()).size(), 2u) << "nothing kept aside";
}

// BE_CLIPBOARD_DIR names the folder; else it lies in XDG_RUNTIME_DIR when that is an absolute
// path; an empty or relative one, which names no folder of the user's session, falls back to
// the private folder under /tmp.
TEST(ClipboardFolder, LiesWhereTheSettingsSayAndFallsBackUnderTmp)
{
	const std::string fallback = "/tmp/be-clipboard-" + std::to_string(geteuid());
	const char* unset = NULL;
	const struct
	{
		const char* clipboard_dir;
		const char* runtime_dir;
		std::string folder;
	} cases[] = {
		{"/chosen/clipboard", "/run/user/1000", "/chosen/clipboard"},
		{"", "/run/user/1000", "/run/user/1000/be-clipboard"},
		{unset, "/run/user/1000", "/run/user/1000/be-clipboard"},
		{unset, "", fallback},
		{unset, "run/user/1000", fallback},
		{unset, "./run", fallback},
		{unset, unset, fallback},
	};
	const char* saved_names[] = {"BE_CLIPBOARD_DIR", "XDG_RUNTIME_DIR"};
	std::vector<std::pair<bool, std::string>> saved;
	for (const char* name : saved_names)
		saved.emplace_back(getenv(name) != NULL, getenv(name) != NULL ? getenv(name) : "");
	for (const auto& item : cases) {
		SCOPED_TRACE(std::string(item.clipboard_dir ? item.clipboard_dir : "(unset)") + ", " +
			(item.runtime_dir ? item.runtime_dir : "(unset)"));
		const char* values[] = {item.clipboard_dir, item.runtime_dir};
		for (int i = 0; i < 2; i++) {
			if (values[i] == NULL)
				unsetenv(saved_names[i]);
			else
				setenv(saved_names[i], values[i], 1);
		}
		EXPECT_EQ(clipboard_folder_path(), item.folder);
	}
	for (int i = 0; i < 2; i++) {
		if (saved[i].first)
			setenv(saved_names[i], saved[i].second.c_str(), 1);
		else
			unsetenv(saved_names[i]);
	}
}

TEST_F(ClipboardTest, AMissingFolderIsMadePrivate)
{
	std::string folder = scratch.path() + "/new-clipboard";
	setenv("BE_CLIPBOARD_DIR", folder.c_str(), 1);
	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Unlock();
	struct stat st;
	ASSERT_EQ(lstat(folder.c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
