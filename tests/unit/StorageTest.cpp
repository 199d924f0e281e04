/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <File.h>
#include <Node.h>
#include <Resources.h>
#include <StorageDefs.h>
#include <fs_attr.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "TestSupport.h"

using namespace test_support;

namespace {

class StorageTest : public ::testing::Test
{
protected:
	scratch_folder scratch;
	std::string folder = scratch.make_folder("folder");
};

TEST_F(StorageTest, TypedWritesLieOnDiskAsTypeCodeThenBytes)
{
	BNode node(folder.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	BRect frame(10, 20, 610, 420);
	int32 workspaces = 1;
	std::string raw = pattern_bytes(300, 3);
	EXPECT_EQ(node.WriteAttr("_trk/windframe", B_RECT_TYPE, 0, &frame, 16), 16);
	EXPECT_EQ(node.WriteAttr("_trk/windwkspc", B_INT32_TYPE, 0, &workspaces, 4), 4);
	EXPECT_EQ(node.WriteAttr("_trk/columns_le", B_RAW_TYPE, 0, raw.data(), raw.size()), 300);

	raw_attribute on_disk = get_raw_attribute(folder, "_trk/windframe");
	ASSERT_TRUE(on_disk.present);
	EXPECT_EQ(on_disk.type, uint32(B_RECT_TYPE));
	EXPECT_EQ(on_disk.bytes, rect_bytes(10, 20, 610, 420));
	EXPECT_EQ(get_raw_attribute(folder, "_trk/windwkspc").bytes, int32_bytes(1));
	EXPECT_EQ(get_raw_attribute(folder, "_trk/columns_le").bytes, raw);

	attr_info info;
	ASSERT_EQ(node.GetAttrInfo("_trk/columns_le", &info), B_OK);
	EXPECT_EQ(info.type, uint32(B_RAW_TYPE));
	EXPECT_EQ(info.size, 300);
	std::string back(300, '\0');
	EXPECT_EQ(node.ReadAttr("_trk/columns_le", B_RAW_TYPE, 0, back.data(), 300), 300);
	EXPECT_EQ(back, raw);
	char part[10];
	EXPECT_EQ(node.ReadAttr("_trk/columns_le", B_RAW_TYPE, 295, part, sizeof(part)), 5);
	EXPECT_EQ(std::string(part, 5), raw.substr(295));
}

// A value is read in one call when it fits the room for usual values and through a size
// query when it does not; every size on either side of that room reads back whole. On a
// tmpfs, which takes values larger than an ext4 block.
TEST_F(StorageTest, ValuesOfEverySizeReadBackWhole)
{
	struct stat st;
	if (stat("/dev/shm", &st) != 0 || !S_ISDIR(st.st_mode))
		GTEST_SKIP() << "needs /dev/shm, a tmpfs, for values larger than an ext4 block";
	scratch_folder memory(scratch_place::shared_memory);
	std::string large_folder = memory.make_folder("folder");
	BNode node(large_folder.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	if (setxattr(large_folder.c_str(), "user.probe", "x", 1, 0) != 0)
		GTEST_SKIP() << "/dev/shm takes no user extended attributes here (Linux before 6.6)";
	for (size_t size : {size_t(0), size_t(1), size_t(4091), size_t(4092), size_t(4093),
			 size_t(4096), size_t(9000), size_t(60000)}) {
		SCOPED_TRACE(size);
		std::string value = pattern_bytes(size, int(size % 7));
		ASSERT_EQ(
			node.WriteAttr("_trk/columns_le", B_RAW_TYPE, 0, value.data(), size), ssize_t(size));
		attr_info info;
		ASSERT_EQ(node.GetAttrInfo("_trk/columns_le", &info), B_OK);
		EXPECT_EQ(info.type, uint32(B_RAW_TYPE));
		EXPECT_EQ(info.size, off_t(size));
		std::string back(size + 1, '\0');
		EXPECT_EQ(node.ReadAttr("_trk/columns_le", B_RAW_TYPE, 0, back.data(), back.size()),
			ssize_t(size));
		back.resize(size);
		EXPECT_EQ(back, value);
	}
}

TEST_F(StorageTest, NamesAreEscapedInTheExtendedAttributeName)
{
	BNode node(folder.c_str());
	EXPECT_EQ(node.WriteAttr("a/b%c", B_RAW_TYPE, 0, "x", 1), 1);
	std::vector<std::string> names = raw_xattr_names(folder);
	ASSERT_EQ(names.size(), 1u);
	EXPECT_EQ(names[0], "user.haiku.a%\\b%%c");
	char name[B_ATTR_NAME_LENGTH];
	ASSERT_EQ(node.GetNextAttrName(name), B_OK);
	EXPECT_STREQ(name, "a/b%c");
	EXPECT_EQ(node.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
}

// RewindAttrs starts the walk of GetNextAttrName again, over the names the node holds then, a
// name added since included.
TEST_F(StorageTest, RewindAttrsWalksTheNamesAgainAsTheyAreNow)
{
	put_raw_attribute(folder, "first", B_RAW_TYPE, "1");
	BNode node(folder.c_str());
	auto walk = [&node] {
		std::set<std::string> names;
		char name[B_ATTR_NAME_LENGTH];
		status_t status;
		while ((status = node.GetNextAttrName(name)) == B_OK)
			names.insert(name);
		EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
		return names;
	};
	EXPECT_EQ(walk(), (std::set<std::string>{"first"}));
	put_raw_attribute(folder, "second", B_RAW_TYPE, "2");
	EXPECT_EQ(node.RewindAttrs(), B_OK);
	EXPECT_EQ(walk(), (std::set<std::string>{"first", "second"}));
	EXPECT_EQ(node.RewindAttrs(), B_OK);
	EXPECT_EQ(node.RewindAttrs(), B_OK) << "twice in a row";
	EXPECT_EQ(walk(), (std::set<std::string>{"first", "second"}));

	BNode unset;
	EXPECT_EQ(unset.RewindAttrs(), B_FILE_ERROR);
}

// Another program may write names under our prefix that no escaping of ours gives.
TEST_F(StorageTest, ForeignNamesUnderThePrefixListApartAndReadBack)
{
	// A long foreign name that would be too long for an extended attribute once escaped.
	std::string long_foreign = "user.haiku.";
	for (int i = 0; i < 100; i++)
		long_foreign += "%x";
	std::map<std::string, std::string> stored = {
		{"user.haiku.odd%x", "foreign"},
		{"user.haiku.odd%%x", "ours"},
		{"user.haiku.tr%", "trailing"},
		{"user.haiku.a/b", "a raw slash"},
		{"user.haiku.a%\\b", "ours with a slash"},
		{long_foreign, "long"},
	};
	for (const auto& [xattr, bytes] : stored) {
		std::string value = int32_bytes(int32(B_RAW_TYPE)) + bytes;
		ASSERT_EQ(setxattr(folder.c_str(), xattr.c_str(), value.data(), value.size(), 0), 0);
	}
	std::map<std::string, std::string> expected = {
		{"user.haiku.odd%x", "foreign"},
		{"odd%x", "ours"},
		{"user.haiku.tr%", "trailing"},
		{"user.haiku.a/b", "a raw slash"},
		{"a/b", "ours with a slash"},
		{long_foreign, "long"},
	};

	BNode node(folder.c_str());
	std::map<std::string, std::string> listed;
	char name[B_ATTR_NAME_LENGTH];
	while (node.GetNextAttrName(name) == B_OK) {
		attr_info info;
		ASSERT_EQ(node.GetAttrInfo(name, &info), B_OK) << name;
		std::string value(size_t(info.size), '\0');
		ASSERT_EQ(node.ReadAttr(name, info.type, 0, value.data(), value.size()), info.size);
		EXPECT_TRUE(listed.emplace(name, value).second) << name << " listed twice";
	}
	EXPECT_EQ(listed, expected);

	EXPECT_EQ(node.RemoveAttr("user.haiku.odd%x"), B_OK);
	std::vector<std::string> left = raw_xattr_names(folder);
	std::sort(left.begin(), left.end());
	EXPECT_EQ(node.RemoveAttr(long_foreign.c_str()), B_OK);
	EXPECT_EQ(left.size(), 5u);
	left = raw_xattr_names(folder);
	std::sort(left.begin(), left.end());
	EXPECT_EQ(left,
		(std::vector<std::string>{
			"user.haiku.a%\\b", "user.haiku.a/b", "user.haiku.odd%%x", "user.haiku.tr%"}));
}

TEST_F(StorageTest, AWriteAtOffsetZeroReplacesALongerValueAndItsType)
{
	put_raw_attribute(folder, "_trk/columns_le", B_STRING_TYPE, pattern_bytes(500, 9));
	BNode node(folder.c_str());
	EXPECT_EQ(node.WriteAttr("_trk/columns_le", B_RAW_TYPE, 0, "abc", 3), 3);
	raw_attribute on_disk = get_raw_attribute(folder, "_trk/columns_le");
	EXPECT_EQ(on_disk.type, uint32(B_RAW_TYPE));
	EXPECT_EQ(on_disk.bytes, "abc");
	EXPECT_EQ(node.WriteAttr("_trk/columns_le", B_RAW_TYPE, 0, "", 0), 0);
	on_disk = get_raw_attribute(folder, "_trk/columns_le");
	EXPECT_TRUE(on_disk.present);
	EXPECT_EQ(on_disk.bytes, "");
}

// The platform's statuses for attribute and file data calls given no buffer, and for
// attribute names past its limit.
TEST_F(StorageTest, AttributeAndDataCallsAtTheirEdgesGiveThePlatformsStatuses)
{
	put_raw_attribute(folder, "kept", B_RAW_TYPE, "value");
	const std::string data_path = scratch.make_file("data", "bytes");
	BFile file(data_path.c_str(), B_READ_WRITE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BNode node(folder.c_str());
	BNode unset;
	char buffer[8];
	attr_info info;
	// The longest name that Linux stores under "user.haiku."; the platform's limit is longer.
	const std::string longest(255 - strlen("user.haiku."), 'n');
	const std::string too_long(B_ATTR_NAME_LENGTH, 'n');
	const struct
	{
		const char* what;
		std::function<ssize_t()> call;
		ssize_t result;
	} cases[] = {
		{"ReadAttr into NULL, 0 bytes",
			[&] { return node.ReadAttr("kept", B_RAW_TYPE, 0, NULL, 0); }, B_BAD_ADDRESS},
		{"ReadAttr into NULL, 5 bytes",
			[&] { return node.ReadAttr("kept", B_RAW_TYPE, 0, NULL, 5); }, B_BAD_ADDRESS},
		{"ReadAttr into NULL at a negative offset",
			[&] { return node.ReadAttr("kept", B_RAW_TYPE, -1, NULL, 5); }, B_BAD_ADDRESS},
		{"ReadAttr at a negative offset",
			[&] { return node.ReadAttr("kept", B_RAW_TYPE, -1, buffer, 5); }, B_BAD_VALUE},
		{"WriteAttr from NULL, 0 bytes",
			[&] { return node.WriteAttr("kept", B_RAW_TYPE, 0, NULL, 0); }, B_BAD_ADDRESS},
		{"WriteAttr from NULL, 5 bytes",
			[&] { return node.WriteAttr("kept", B_RAW_TYPE, 0, NULL, 5); }, B_BAD_ADDRESS},
		{"WriteAttr from NULL at an offset",
			[&] { return node.WriteAttr("kept", B_RAW_TYPE, 3, NULL, 5); }, B_BAD_ADDRESS},
		{"ReadAt into NULL, 5 bytes", [&] { return file.ReadAt(0, NULL, 5); }, B_BAD_ADDRESS},
		{"WriteAt from NULL, 5 bytes", [&] { return file.WriteAt(0, NULL, 5); }, B_BAD_ADDRESS},
		// No byte to read or write touches no buffer.
		{"ReadAt into NULL, 0 bytes", [&] { return file.ReadAt(0, NULL, 0); }, 0},
		{"WriteAt from NULL, 0 bytes", [&] { return file.WriteAt(0, NULL, 0); }, 0},
		{"ReadAt at a negative offset", [&] { return file.ReadAt(-1, buffer, 1); }, B_BAD_VALUE},
		{"GetNextAttrName into NULL", [&] { return ssize_t(node.GetNextAttrName(NULL)); },
			B_BAD_VALUE},
		{"GetNextAttrName into NULL on an unset node",
			[&] { return ssize_t(unset.GetNextAttrName(NULL)); }, B_BAD_VALUE},
		{"the longest name the host stores",
			[&] { return node.WriteAttr(longest.c_str(), B_RAW_TYPE, 0, "x", 1); }, 1},
		{"WriteAttr of a name of 255 bytes",
			[&] { return node.WriteAttr(too_long.c_str(), B_RAW_TYPE, 0, "x", 1); },
			B_NAME_TOO_LONG},
		{"ReadAttr of a name of 255 bytes",
			[&] { return node.ReadAttr(too_long.c_str(), B_RAW_TYPE, 0, buffer, 1); },
			B_NAME_TOO_LONG},
		{"GetAttrInfo of a name of 255 bytes",
			[&] { return ssize_t(node.GetAttrInfo(too_long.c_str(), &info)); }, B_NAME_TOO_LONG},
		{"RemoveAttr of a name of 255 bytes",
			[&] { return ssize_t(node.RemoveAttr(too_long.c_str())); }, B_NAME_TOO_LONG},
		{"an empty name", [&] { return node.WriteAttr("", B_RAW_TYPE, 0, "x", 1); }, B_BAD_VALUE},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		EXPECT_EQ(item.call(), item.result);
	}
	EXPECT_EQ(get_raw_attribute(folder, "kept").bytes, "value");
	EXPECT_EQ(read_file(data_path), "bytes");
}

// Takes, once the address space is capped, every piece of memory of 64 bytes or more that the
// cap leaves, all but spare bytes, so that an allocation larger than those fails; gives it all
// back when it goes. The pieces hold the list of themselves.
class memory_taker
{
public:
	explicit memory_taker(size_t spare)
	{
		void* kept = spare > 0 ? malloc(spare) : NULL;
		for (size_t piece = size_t(1) << 20; piece >= 64; piece /= 2) {
			while (void* taken = malloc(piece)) {
				*static_cast<void**>(taken) = taken_;
				taken_ = taken;
			}
		}
		free(kept);
	}
	~memory_taker()
	{
		while (taken_ != NULL) {
			void* next = *static_cast<void**>(taken_);
			free(taken_);
			taken_ = next;
		}
	}
	memory_taker(const memory_taker&) = delete;
	memory_taker& operator=(const memory_taker&) = delete;

private:
	void* taken_ = NULL;
};

// Makes the stack as deep as a call below may need while there is still room for it.
void grow_stack()
{
	volatile char room[256 * 1024];
	for (size_t at = 0; at < sizeof(room); at += 1024)
		room[at] = 0;
}

// Each attribute call that allocates gives B_NO_MEMORY when no memory is left and changes
// nothing; with the memory back the same call does its work. Each runs in a child whose
// address space is capped at what it has. The sanitizers reserve far more address space than
// any such cap, so the run is skipped under them.
TEST_F(StorageTest, AttributeCallsOutOfMemoryGiveNoMemoryAndChangeNothing)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
	// Values larger than the room for a usual one need a tmpfs, where they may be as large as
	// 64 KiB.
	struct stat st;
	scratch_folder memory(scratch_place::shared_memory);
	std::string large_folder;
	if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) {
		large_folder = memory.make_folder("large");
		if (setxattr(large_folder.c_str(), "user.probe", "x", 1, 0) != 0)
			large_folder.clear();
	}
	const std::string frame = rect_bytes(1, 2, 3, 4);
	const std::string columns = pattern_bytes(60000, 5);
	const std::string value_600 = pattern_bytes(600, 7);
	put_raw_attribute(folder, "_trk/windframe", B_RECT_TYPE, frame);
	put_raw_attribute(folder, "_trk/columns_le", B_RAW_TYPE, "short");
	// Names that need a list larger than any small piece of memory left.
	for (int i = 0; i < 10; i++)
		put_raw_attribute(folder, std::to_string(i) + std::string(150, 'n'), B_RAW_TYPE, "v");
	if (!large_folder.empty())
		put_raw_attribute(large_folder, "_trk/columns_le", B_RAW_TYPE, columns);

	// The values the calls could change, as they lie on disk.
	struct stored_value
	{
		std::string path, xattr, bytes;
	};
	std::vector<stored_value> values = {
		{folder, raw_xattr_name("_trk/columns_le"), int32_bytes(int32(B_RAW_TYPE)) + "short"}};
	if (!large_folder.empty())
		values.push_back({large_folder, raw_xattr_name("_trk/columns_le"),
			int32_bytes(int32(B_RAW_TYPE)) + columns});

	BNode node(folder.c_str());
	BNode large_node(large_folder.empty() ? folder.c_str() : large_folder.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	static char buffer[65536];
	attr_info info;
	char name[B_ATTR_NAME_LENGTH];
	const size_t usual_room = 2 * 4096;
	const struct
	{
		const char* what;
		bool large;
		// What the cap leaves to allocate.
		size_t spare;
		std::function<ssize_t()> call;
		// What the call gives once the memory is back.
		ssize_t with_memory;
	} cases[] = {
		{"GetAttrInfo", false, 0,
			[&] { return ssize_t(node.GetAttrInfo("_trk/windframe", &info)); }, B_OK},
		{"ReadAttr", false, 0,
			[&] { return node.ReadAttr("_trk/windframe", B_RECT_TYPE, 0, buffer, 16); }, 16},
		{"GetAttrInfo of a value larger than the room for a usual one", true, usual_room,
			[&] { return ssize_t(large_node.GetAttrInfo("_trk/columns_le", &info)); }, B_OK},
		{"ReadAttr of a value larger than the room for a usual one", true, usual_room,
			[&] { return large_node.ReadAttr("_trk/columns_le", B_RAW_TYPE, 0, buffer, 60000); },
			60000},
		{"WriteAttr of 600 bytes", false, 0,
			[&] {
				return node.WriteAttr(
					"_trk/columns_le", B_RAW_TYPE, 0, value_600.data(), value_600.size());
			},
			600},
		{"WriteAttr at an offset, which reads the value first", false, 0,
			[&] { return node.WriteAttr("_trk/columns_le", B_RAW_TYPE, 2, "xy", 2); }, 2},
		{"WriteAttr at an offset past the room for a usual value", true, usual_room,
			[&] { return large_node.WriteAttr("_trk/columns_le", B_RAW_TYPE, 60000, "xy", 2); }, 2},
		{"GetNextAttrName", false, 0, [&] { return ssize_t(node.GetNextAttrName(name)); }, B_OK},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		if (item.large && large_folder.empty()) {
			printf("skipped \"%s\": /dev/shm takes no user extended attributes here\n", item.what);
			continue;
		}
		int result = run_in_child([&] {
			memset(buffer, 'u', sizeof(buffer));
			grow_stack();
			// Room for the calls once the memory is back.
			if (!cap_address_space(8 << 20))
				return 3;
			try {
				memory_taker taken(item.spare);
				if (item.call() != B_NO_MEMORY)
					return 1;
				if (buffer[0] != 'u')
					return 2;
				for (const stored_value& value : values) {
					static char stored[65536];
					ssize_t size =
						getxattr(value.path.c_str(), value.xattr.c_str(), stored, sizeof(stored));
					if (size != ssize_t(value.bytes.size()) ||
						memcmp(stored, value.bytes.data(), value.bytes.size()) != 0)
						return 5;
				}
			} catch (...) {
				return 6;
			}
			ssize_t with_memory = item.call();
			return with_memory == item.with_memory ? 0 : 4;
		});
		EXPECT_EQ(result, 0) << "1: not B_NO_MEMORY; 2: the buffer was written; 3: no cap; "
								"4: another result with the memory back; 5: a value changed; "
								"6: an exception left the call";
		for (const stored_value& value : values)
			ASSERT_EQ(setxattr(value.path.c_str(), value.xattr.c_str(), value.bytes.data(),
						  value.bytes.size(), 0),
				0);
	}
}

TEST_F(StorageTest, AnAbsentAttributeIsNotFoundWhateverLengthIsAsked)
{
	BNode node(folder.c_str());
	attr_info info = {0, 77};
	EXPECT_EQ(node.GetAttrInfo("_trk/windframe", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(info.size, 77);
	char buffer[16];
	EXPECT_EQ(node.ReadAttr("_trk/windframe", B_RECT_TYPE, 0, buffer, 16), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.ReadAttr("_trk/windframe", B_RECT_TYPE, 0, buffer, 0), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.RemoveAttr("_trk/windframe"), B_ENTRY_NOT_FOUND);
}

TEST_F(StorageTest, RemoveAttrRemovesOnlyTheNamedAttribute)
{
	put_raw_attribute(folder, "_trk/windframe", B_RECT_TYPE, rect_bytes(1, 2, 3, 4));
	put_raw_attribute(folder, "_trk/pinfo_le", B_RAW_TYPE, "p");
	BNode node(folder.c_str());
	EXPECT_EQ(node.RemoveAttr("_trk/windframe"), B_OK);
	EXPECT_FALSE(get_raw_attribute(folder, "_trk/windframe").present);
	EXPECT_TRUE(get_raw_attribute(folder, "_trk/pinfo_le").present);
}

TEST_F(StorageTest, AnUnopenedNodeFailsEveryAttributeCall)
{
	BNode node;
	attr_info info;
	char buffer[4];
	EXPECT_EQ(node.InitCheck(), B_NO_INIT);
	EXPECT_LT(node.GetAttrInfo("a", &info), 0);
	EXPECT_LT(node.ReadAttr("a", B_RAW_TYPE, 0, buffer, 4), 0);
	EXPECT_LT(node.WriteAttr("a", B_RAW_TYPE, 0, buffer, 4), 0);
	EXPECT_LT(node.RemoveAttr("a"), 0);
	entry_ref gone = ref_for(folder + "/gone");
	EXPECT_EQ(node.SetTo(&gone), B_ENTRY_NOT_FOUND);
	EXPECT_LT(node.GetAttrInfo("a", &info), 0);
}

// As on the platform, a node on a link is the link itself: its attribute calls fail (Linux
// keeps no user attributes on links) and the folder it points at is neither read nor
// changed. A node set to the traversed entry is the folder.
TEST_F(StorageTest, ANodeOnASymbolicLinkIsTheLinkAndAnEntryTraversedToItIsTheFolder)
{
	std::string link = scratch.path() + "/link";
	ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
	put_raw_attribute(folder, "kept", B_RAW_TYPE, "k");
	entry_ref ref = ref_for(link);
	BNode node(&ref);
	ASSERT_EQ(node.InitCheck(), B_OK);
	struct stat st;
	ASSERT_EQ(node.GetStat(&st), B_OK);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	attr_info info;
	EXPECT_EQ(node.GetAttrInfo("kept", &info), B_ENTRY_NOT_FOUND);
	char byte;
	EXPECT_EQ(node.ReadAttr("kept", B_RAW_TYPE, 0, &byte, 1), B_ENTRY_NOT_FOUND);
	EXPECT_LT(node.WriteAttr("name", B_RAW_TYPE, 0, "v", 1), 0);
	EXPECT_LT(node.RemoveAttr("kept"), 0);
	EXPECT_FALSE(get_raw_attribute(folder, "name").present);
	EXPECT_TRUE(get_raw_attribute(folder, "kept").present);

	BEntry entry(&ref, true);
	EXPECT_EQ(entry.InitCheck(), B_OK);
	EXPECT_TRUE(entry.IsDirectory());
	BNode target;
	ASSERT_EQ(target.SetTo(&entry), B_OK);
	EXPECT_EQ(target.WriteAttr("name", B_RAW_TYPE, 0, "v", 1), 1);
	EXPECT_TRUE(get_raw_attribute(folder, "name").present);
	BEntry untraversed(&ref, false);
	EXPECT_FALSE(untraversed.IsDirectory());
	EXPECT_TRUE(untraversed.IsSymLink());
	EXPECT_EQ(target.SetTo(static_cast<const BEntry*>(NULL)), B_BAD_VALUE);
}

// The statuses the platform's kits give for entries that are not there.
TEST_F(StorageTest, UnsetAndMissingEntriesGiveThePlatformsStatuses)
{
	entry_ref unset;
	BNode node;
	BEntry entry;
	EXPECT_EQ(node.SetTo(&unset), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.SetTo(""), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.SetTo(&unset), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.SetTo(""), B_BAD_VALUE);
	entry_ref ref;
	EXPECT_EQ(get_ref_for_path((folder + "/no-folder/entry").c_str(), &ref), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_ref_for_path("relative-no-folder/entry", &ref), B_ENTRY_NOT_FOUND);
	entry_ref gone = ref_for(folder + "/gone");
	for (bool traverse : {false, true}) {
		EXPECT_EQ(entry.SetTo(&gone, traverse), B_OK) << traverse;
		EXPECT_FALSE(entry.Exists()) << traverse;
	}

	BFile on_folder(folder.c_str(), B_READ_ONLY);
	EXPECT_EQ(on_folder.InitCheck(), B_OK);
}

TEST_F(StorageTest, EntriesTellFoldersFromFilesAndMissingOnes)
{
	std::string file = scratch.make_file("file", "x");
	std::string dangling = scratch.path() + "/dangling";
	ASSERT_EQ(symlink("/nonexistent/target", dangling.c_str()), 0);
	entry_ref folder_ref = ref_for(folder), file_ref = ref_for(file);
	entry_ref gone_ref = ref_for(folder + "/gone"), dangling_ref = ref_for(dangling);
	BEntry entry;
	EXPECT_EQ(entry.SetTo(&folder_ref, true), B_OK);
	EXPECT_TRUE(entry.IsDirectory());
	EXPECT_EQ(entry.SetTo(&file_ref, true), B_OK);
	EXPECT_FALSE(entry.IsDirectory());
	EXPECT_TRUE(entry.IsFile());
	EXPECT_EQ(entry.SetTo(&gone_ref, true), B_OK);
	EXPECT_FALSE(entry.IsDirectory());
	EXPECT_FALSE(entry.Exists());
	EXPECT_EQ(entry.SetTo(&dangling_ref, true), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.SetTo(&gone_ref, false), B_OK);
	EXPECT_FALSE(entry.Exists());
}

// An entry_ref is the folder the kernel reaches and the entry's own name: the folder part is
// resolved (links and ".." as the kernel follows them), a trailing "/" or "." names the
// folder a link points at, and the last component otherwise stays as it is, a link included.
TEST_F(StorageTest, EntryRefsNameTheKernelsParentFolderAndTheEntrysOwnName)
{
	const std::string root = scratch.path();
	scratch.make_folder("real");
	scratch.make_folder("real/sub");
	scratch.make_folder("real/c");
	scratch.make_folder("c");
	ASSERT_EQ(symlink("real/sub", (root + "/l").c_str()), 0);
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	const std::pair<std::string, std::string> cases[] = {
		{root + "/l/../c", root + "/real/c"},
		{root + "/l", root + "/l"},
		{root + "/l/", root + "/real/sub"},
		{root + "/l//", root + "/real/sub"},
		{root + "/l/.", root + "/real/sub"},
		{root + "/l/..", root + "/real"},
		{root + "/real/sub/../c", root + "/real/c"},
		{root + "//real/./c", root + "/real/c"},
		{root + "/l/missing", root + "/real/sub/missing"},
		{root + "/l/../l", root + "/real/l"},
		{"/../..", "/"},
		{"/", "/"},
		{root + "/real/.hidden/..x/...", root + "/real/.hidden/..x/..."},
		{"tmp-relative-x", std::string(cwd) + "/tmp-relative-x"},
	};
	scratch.make_folder("real/.hidden");
	scratch.make_folder("real/.hidden/..x");
	for (const auto& [path, expected] : cases) {
		SCOPED_TRACE(path);
		entry_ref ref;
		EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
		EXPECT_EQ(ref.path, expected);
	}
	entry_ref ref;
	EXPECT_EQ(get_ref_for_path("/no/such/../entry", &ref), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_ref_for_path("/no/such/entry", &ref), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_ref_for_path("no-such-relative/x", &ref), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_ref_for_path("", &ref), B_BAD_VALUE);
	EXPECT_EQ(get_ref_for_path(NULL, &ref), B_BAD_VALUE);
}

// Refs of one entry are equal however the path to it was spelt, through a linked folder
// included; refs of two entries are not, a link and what it points at included.
TEST_F(StorageTest, RefsOfOneEntryAreEqualAndRefsOfTwoAreNot)
{
	const std::string root = scratch.path();
	scratch.make_folder("d");
	scratch.make_file("d/g");
	ASSERT_EQ(symlink("d", (root + "/ld").c_str()), 0);
	ASSERT_EQ(symlink(".", (root + "/d/self").c_str()), 0);
	const struct
	{
		std::string a, b;
		bool equal;
	} cases[] = {
		{root + "/d/g", root + "/ld/g", true},
		{root + "/d/g", root + "/d/self/g", true},
		{root + "/d/g", root + "/d/x/../g", true},
		{root + "/d/g", root + "/d/./g", true},
		{root + "/d/missing", root + "/ld/missing", true},
		{root + "/d", root + "/ld", false},
		{root + "/d", root + "/ld/", true},
		{root + "/d/g", root + "/d/G", false},
	};
	scratch.make_folder("d/x");
	for (const auto& item : cases) {
		SCOPED_TRACE(item.a + " and " + item.b);
		entry_ref a, b;
		EXPECT_EQ(get_ref_for_path(item.a.c_str(), &a), B_OK);
		EXPECT_EQ(get_ref_for_path(item.b.c_str(), &b), B_OK);
		EXPECT_EQ(a == b, item.equal);
		EXPECT_EQ(a != b, !item.equal);
	}
}

// A ref names its entry by its folder's path, resolved when the ref was made: once the folder
// is renamed the ref names nothing, and a folder made at the old path later is what it names.
TEST_F(StorageTest, ARefWhoseFolderIsRenamedNamesWhatItsPathNames)
{
	const std::string old_folder = scratch.make_folder("old");
	const std::string entry_path = scratch.make_file("old/entry", "kept");
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(entry_path.c_str(), &ref), B_OK);
	put_raw_attribute(entry_path, "mark", B_RAW_TYPE, "first");
	ASSERT_EQ(rename(old_folder.c_str(), (scratch.path() + "/new").c_str()), 0);
	const struct
	{
		const char* what;
		std::function<void()> change;
		status_t status;
	} steps[] = {
		{"the folder renamed", [] {}, B_ENTRY_NOT_FOUND},
		{"another folder and entry made at the old path",
			[&] {
				scratch.make_folder("old");
				scratch.make_file("old/entry");
				put_raw_attribute(entry_path, "mark", B_RAW_TYPE, "second");
			},
			B_OK},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.what);
		step.change();
		BEntry entry;
		EXPECT_EQ(entry.SetTo(&ref), step.status);
		BNode node;
		EXPECT_EQ(node.SetTo(&ref), step.status);
		BFile file(&ref, B_READ_ONLY);
		EXPECT_EQ(file.InitCheck(), step.status);
		if (step.status != B_OK)
			continue;
		char mark[8];
		EXPECT_EQ(node.ReadAttr("mark", B_RAW_TYPE, 0, mark, sizeof(mark)), 6);
		EXPECT_EQ(std::string(mark, 6), "second");
	}
	EXPECT_EQ(get_raw_attribute(scratch.path() + "/new/entry", "mark").bytes, "first");
}

// A BEntry looks at the file system at each call, never at what SetTo saw.
TEST_F(StorageTest, AnEntryAnswersFromTheFileSystemAtEachCall)
{
	const std::string path = folder + "/later";
	BEntry entry(path.c_str());
	ASSERT_EQ(entry.InitCheck(), B_OK);
	struct stat st;
	const struct
	{
		const char* now;
		void (*make)(const std::string&);
		status_t stat_status;
		bool exists, file, directory, link;
	} steps[] = {
		{"missing at SetTo", [](const std::string&) {}, B_ENTRY_NOT_FOUND, false, false, false,
			false},
		{"a file made after SetTo",
			[](const std::string& p) { ASSERT_EQ(close(creat(p.c_str(), 0644)), 0); }, B_OK, true,
			true, false, false},
		{"the file replaced by a folder",
			[](const std::string& p) {
				ASSERT_EQ(unlink(p.c_str()), 0);
				ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
			},
			B_OK, true, false, true, false},
		{"the folder replaced by a link",
			[](const std::string& p) {
				ASSERT_EQ(rmdir(p.c_str()), 0);
				ASSERT_EQ(symlink(".", p.c_str()), 0);
			},
			B_OK, true, false, false, true},
		{"the link removed", [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); },
			B_ENTRY_NOT_FOUND, false, false, false, false},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.now);
		step.make(path);
		EXPECT_EQ(entry.GetStat(&st), step.stat_status);
		EXPECT_EQ(entry.Exists(), step.exists);
		EXPECT_EQ(entry.IsFile(), step.file);
		EXPECT_EQ(entry.IsDirectory(), step.directory);
		EXPECT_EQ(entry.IsSymLink(), step.link);
	}
}

// What the platform's kits give for paths that cannot name an entry.
// A file of any kind opens as on the platform, and the open never waits: a FIFO with no
// writer, or with no reader, and a device. Resources are looked for only in a plain file.
// Erasing a file opened only for reading is refused and leaves the file whole.
TEST_F(StorageTest, FilesThatAreNoPlainFilesOpenWithoutWaiting)
{
	const std::string fifo = folder + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string text = scratch.make_file("text", "kept");
	const struct
	{
		const char* what;
		std::string path;
		uint32 mode;
		status_t status;
	} cases[] = {
		{"/dev/null read-write", "/dev/null", B_READ_WRITE, B_OK},
		{"/dev/null read-only", "/dev/null", B_READ_ONLY, B_OK},
		{"a FIFO read-write", fifo, B_READ_WRITE, B_OK},
		{"a FIFO read-only, no writer", fifo, B_READ_ONLY, B_OK},
		{"a plain file read-only and erased", text, B_READ_ONLY | B_ERASE_FILE, B_BAD_VALUE},
		{"a plain file read-write and erased", text, B_READ_WRITE | B_ERASE_FILE, B_OK},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		const std::string before = read_file(text);
		// In a child with an alarm, so that an open that waits fails the case, not the run.
		int status = run_in_child([&] {
			alarm(5);
			BFile file(item.path.c_str(), item.mode);
			return file.InitCheck() == item.status ? 0 : 1;
		});
		EXPECT_EQ(status, 0) << (status == 128 + SIGALRM ? "the open waited" : "another status");
		if (item.status != B_OK) {
			EXPECT_EQ(read_file(text), before) << "a refused open changed the file";
		}
	}
	EXPECT_EQ(read_file(text), "") << "an erasing open that is allowed empties the file";

	for (const std::string& path : {std::string("/dev/null"), fifo}) {
		SCOPED_TRACE(path);
		int status = run_in_child([&] {
			alarm(5);
			BResources resources;
			return resources.SetTo(path.c_str()) == B_BAD_VALUE ? 0 : 1;
		});
		EXPECT_EQ(status, 0) << (status == 128 + SIGALRM ? "the read waited" : "another status");
	}
}

TEST_F(StorageTest, PathsThatNameNoEntryGiveThePlatformsStatuses)
{
	const std::string root = scratch.path();
	scratch.make_file("f");
	ASSERT_EQ(symlink("f", (root + "/lf").c_str()), 0);
	// A chain of links: link0 -> link1 -> ... -> linkN -> folder.
	for (int i = 0; i <= 17; i++) {
		std::string next = i == 17 ? "folder" : "link" + std::to_string(i + 1);
		ASSERT_EQ(symlink(next.c_str(), (root + "/link" + std::to_string(i)).c_str()), 0);
	}
	const std::string long_name(256, 'n');
	// Paths of the file f as long as a path can be, terminating NUL included, and one byte
	// longer.
	const std::string longest_path = root + std::string(PATH_MAX - 1 - root.size() - 1, '/') + "f";
	const std::string too_long_path = "/" + longest_path;
	const struct
	{
		const char* what;
		std::string path;
		bool traverse;
		status_t status;
	} cases[] = {
		{"a path as long as a path can be", longest_path, false, B_OK},
		{"a path one byte longer", too_long_path, false, B_NAME_TOO_LONG},
		{"a path one byte longer, traversed", too_long_path, true, B_NAME_TOO_LONG},
		{"a path past the limit in a folder that does not exist", "/no-such-folder" + too_long_path,
			false, B_NAME_TOO_LONG},
		{"a file used as a folder", root + "/f/x", false, B_NOT_A_DIRECTORY},
		{"a link to a file used as a folder", root + "/lf/x", false, B_NOT_A_DIRECTORY},
		{"a name of 256 bytes", root + "/" + long_name, false, B_NAME_TOO_LONG},
		{"a name of 255 bytes", root + "/" + long_name.substr(1), false, B_OK},
		{"a chain of 17 links traversed", root + "/link1", true, B_LINK_LIMIT},
		{"a chain of 16 links traversed", root + "/link2", true, B_OK},
		{"a chain of 17 links not traversed", root + "/link1", false, B_OK},
		{"an empty path", "", false, B_BAD_VALUE},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		BEntry entry;
		EXPECT_EQ(entry.SetTo(item.path.c_str(), item.traverse), item.status);
		if (item.status != B_OK)
			continue;
		EXPECT_EQ(entry.IsDirectory(), item.traverse);
	}
	entry_ref ref;
	EXPECT_EQ(get_ref_for_path((root + "/" + long_name).c_str(), &ref), B_NAME_TOO_LONG);
	EXPECT_EQ(get_ref_for_path((root + "/f/x").c_str(), &ref), B_NOT_A_DIRECTORY);
	EXPECT_EQ(get_ref_for_path(too_long_path.c_str(), &ref), B_NAME_TOO_LONG);
	EXPECT_EQ(BNode(too_long_path.c_str()).InitCheck(), B_NAME_TOO_LONG);
	EXPECT_EQ(BNode(longest_path.c_str()).InitCheck(), B_OK);
	EXPECT_EQ(BFile(too_long_path.c_str(), B_READ_ONLY).InitCheck(), B_NAME_TOO_LONG);
	BFile file("", B_READ_ONLY);
	EXPECT_EQ(file.InitCheck(), B_ENTRY_NOT_FOUND);
}

// What the platform's kits give for calls on entries, nodes and files that were never set or
// whose SetTo failed.
TEST_F(StorageTest, CallsOnUnsetAndFailedObjectsGiveThePlatformsStatuses)
{
	const std::string missing_folder = folder + "/no-folder/entry";
	BEntry unset_entry;
	BEntry failed_entry(missing_folder.c_str());
	ASSERT_EQ(failed_entry.InitCheck(), B_ENTRY_NOT_FOUND);
	for (const BEntry* entry : {&unset_entry, &failed_entry}) {
		SCOPED_TRACE(entry == &unset_entry ? "unset entry" : "failed entry");
		entry_ref ref;
		struct stat st;
		EXPECT_EQ(entry->GetRef(&ref), B_NO_INIT);
		EXPECT_EQ(entry->GetStat(&st), B_NO_INIT);
		BNode node;
		EXPECT_EQ(node.SetTo(entry), B_BAD_VALUE);
	}

	BNode unset_node;
	BNode failed_node(missing_folder.c_str());
	ASSERT_EQ(failed_node.InitCheck(), B_ENTRY_NOT_FOUND);
	for (BNode* node : {&unset_node, &failed_node}) {
		SCOPED_TRACE(node == &unset_node ? "unset node" : "failed node");
		EXPECT_EQ(node->Dup(), -1);
		BNode copied(*node);
		EXPECT_EQ(copied.InitCheck(), B_NO_INIT);
		BNode assigned(folder.c_str());
		assigned = *node;
		EXPECT_EQ(assigned.InitCheck(), B_NO_INIT);
	}

	BFile unset_file;
	BFile failed_file(missing_folder.c_str(), B_READ_ONLY);
	for (BFile* file : {&unset_file, &failed_file}) {
		SCOPED_TRACE(file == &unset_file ? "unset file" : "failed file");
		status_t init = file->InitCheck();
		EXPECT_NE(init, B_OK);
		char byte;
		off_t size;
		EXPECT_EQ(file->ReadAt(0, &byte, 1), init);
		EXPECT_EQ(file->WriteAt(0, &byte, 1), init);
		EXPECT_EQ(file->SetSize(0), init);
		EXPECT_EQ(file->GetSize(&size), init);
	}
	EXPECT_EQ(unset_file.InitCheck(), B_NO_INIT);
	EXPECT_EQ(failed_file.InitCheck(), B_ENTRY_NOT_FOUND);
}

// A copy of a node opened on a symbolic link, made or assigned, is the link too: it answers
// each call as the original does.
TEST_F(StorageTest, ACopiedOrAssignedNodeOnALinkAnswersAsTheOriginal)
{
	put_raw_attribute(folder, "kept", B_RAW_TYPE, "value");
	std::string link = scratch.path() + "/link";
	ASSERT_EQ(symlink("folder", link.c_str()), 0);
	BNode original(link.c_str());
	ASSERT_EQ(original.InitCheck(), B_OK);
	BNode copied(original);
	BNode assigned(folder.c_str());
	assigned = original;
	for (BNode* node : {&original, &copied, &assigned}) {
		SCOPED_TRACE(node == &original ? "original" : node == &copied ? "copied" : "assigned");
		EXPECT_EQ(node->InitCheck(), B_OK);
		EXPECT_TRUE(node->IsSymLink());
		EXPECT_FALSE(node->IsDirectory());
		char buffer[8];
		attr_info info;
		EXPECT_EQ(node->ReadAttr("kept", B_RAW_TYPE, 0, buffer, sizeof(buffer)),
			original.ReadAttr("kept", B_RAW_TYPE, 0, buffer, sizeof(buffer)));
		EXPECT_EQ(node->GetAttrInfo("kept", &info), original.GetAttrInfo("kept", &info));
		EXPECT_EQ(node->WriteAttr("new", B_RAW_TYPE, 0, "x", 1),
			original.WriteAttr("new", B_RAW_TYPE, 0, "x", 1));
		EXPECT_LT(node->WriteAttr("new", B_RAW_TYPE, 0, "x", 1), 0) << "a link keeps none";
	}
	EXPECT_FALSE(get_raw_attribute(folder, "new").present) << "written through the link";
	EXPECT_EQ(get_raw_attribute(folder, "kept").bytes, "value");
}

// BResources as the platform's kits answer: the file, the call, the status and what is left.
TEST_F(StorageTest, ResourcesAnswerAsThePlatformsKits)
{
	const std::string text = scratch.make_file("notes.txt", "my notes\n");
	{
		BResources in_memory;
		EXPECT_EQ(in_memory.InitCheck(), B_OK) << "from construction";
		EXPECT_EQ(in_memory.SetTo(static_cast<const BFile*>(NULL)), B_OK);
		EXPECT_EQ(in_memory.AddResource(B_RAW_TYPE, 1, "ab", 2, "kept"), B_OK);
		size_t size = 0;
		EXPECT_NE(in_memory.LoadResource(B_RAW_TYPE, 1, &size), nullptr);
		EXPECT_EQ(size, 2u);
		EXPECT_EQ(in_memory.AddResource(B_RAW_TYPE, 2, NULL, 0), B_BAD_VALUE);
		EXPECT_EQ(in_memory.AddResource(B_RAW_TYPE, 2, "", 0), B_OK);
		const void* empty = in_memory.LoadResource(B_RAW_TYPE, 2, &size);
		EXPECT_NE(empty, nullptr) << "a resource of no bytes is there";
		EXPECT_EQ(size, 0u);
		EXPECT_EQ(in_memory.LoadResource(B_RAW_TYPE, 3, &size), nullptr);
	}
	const struct
	{
		const char* what;
		std::string path;
		bool clobber;
		status_t status;
	} files[] = {
		{"this test program, which has no resources", "/proc/self/exe", false, B_OK},
		{"a file that is no resource file", text, false, B_IO_ERROR},
		{"a missing file", folder + "/missing", false, B_ENTRY_NOT_FOUND},
	};
	for (const auto& item : files) {
		SCOPED_TRACE(item.what);
		BResources resources;
		EXPECT_EQ(resources.SetTo(item.path.c_str(), item.clobber), item.status);
		EXPECT_FALSE(resources.GetResourceInfo(0, NULL, NULL, NULL, NULL));
	}
	{
		// With clobber, a file that is no resource file becomes an empty one, and written
		// resources replace one of the same type and id; the destructor writes what was not
		// synced.
		BFile file(text.c_str(), B_READ_WRITE);
		BResources resources(&file, true);
		EXPECT_EQ(resources.InitCheck(), B_OK);
		EXPECT_EQ(resources.AddResource(B_RAW_TYPE, 1, "old", 3), B_OK);
		EXPECT_EQ(resources.AddResource(B_RAW_TYPE, 1, "new", 3, "named"), B_OK);
	}
	{
		BResources reread;
		ASSERT_EQ(reread.SetTo(text.c_str()), B_OK);
		size_t size = 0;
		const void* data = reread.LoadResource(B_RAW_TYPE, 1, &size);
		ASSERT_NE(data, nullptr);
		EXPECT_EQ(std::string(static_cast<const char*>(data), size), "new");
		EXPECT_FALSE(reread.GetResourceInfo(1, NULL, NULL, NULL, NULL)) << "replaced, not added";
	}
	{
		BFile read_only(text.c_str(), B_READ_ONLY);
		BResources resources(&read_only);
		EXPECT_EQ(resources.AddResource(B_RAW_TYPE, 2, "x", 1), B_NOT_ALLOWED);
	}
}

} // namespace
