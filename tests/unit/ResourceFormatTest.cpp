/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// BResources against files that the platform's own code wrote and read: every vector reads
// as the platform read it, and what BResources writes is byte for byte what the platform's
// writers wrote.

#include <File.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "HostResources.h"
#include "TestSupport.h"

using namespace test_support;

namespace {

// Runs BResources in both directions over a folder of vectors fixed at build time. For reading,
// read_as_dump renders a file in the dump's words, platform_dump cuts the stored dump down to the
// same lines, and the two strings are compared. For writing, resources go into a file in a scratch
// folder, are synced, and the whole file is compared with a stored one. The tests that use vectors
// skip themselves when the folder is absent; the lookup and out-of-memory tests need none and run
// without it.
const std::string vectors_folder = KESWOLD_PLATFORM_FORMATS "/vectors";

// The vectors count as present when index.txt can be found. The length check comes first because
// an unset folder would leave "/vectors/index.txt", an absolute path that has nothing to do with
// the configuration.
bool have_vectors()
{
	struct stat st;
	return std::string(KESWOLD_PLATFORM_FORMATS).size() > 0 &&
		stat((vectors_folder + "/index.txt").c_str(), &st) == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and so has
// to stand in the test body itself. KESWOLD_PLATFORM_FORMATS must be a string literal, as it is
// joined here to the literals on both sides.
#define SKIP_WITHOUT_VECTORS()                                                                     \
	if (!have_vectors())                                                                           \
	GTEST_SKIP() << "no platform resource vectors at '" KESWOLD_PLATFORM_FORMATS                   \
					"'; configure with -DKESWOLD_PLATFORM_FORMATS=FOLDER to run this test"

std::string vector_path(const std::string& name)
{
	return vectors_folder + "/" + name;
}

// Packs four characters with the first in the highest byte: "LONG" gives 0x4c4f4e47. The casts to
// uint8 keep a character above 0x7f from being sign-extended over the bytes before it. The string
// must have at least four characters.
type_code code(const char* four)
{
	return type_code(uint8(four[0])) << 24 | type_code(uint8(four[1])) << 16 |
		type_code(uint8(four[2])) << 8 | type_code(uint8(four[3]));
}

// The names have to be spelt as the dumps spell them, since read_as_dump puts them into text that
// is compared whole. A status without a case here reads as "another status", so a vector that
// expects a further one needs a case of its own.
const char* status_name(status_t status)
{
	switch (status) {
	case B_OK:
		return "B_OK";
	case B_ERROR:
		return "B_ERROR";
	case B_IO_ERROR:
		return "B_IO_ERROR";
	case B_UNSUPPORTED:
		return "B_UNSUPPORTED";
	case B_NO_MEMORY:
		return "B_NO_MEMORY";
	default:
		return "another status";
	}
}

std::string hex_of(const std::string& bytes)
{
	std::string hex;
	char pair[3];
	// The bytes are taken as unsigned: a negative char would be widened to an int and print as
	// more than two digits.
	for (unsigned char c : bytes) {
		snprintf(pair, sizeof(pair), "%02x", c);
		hex += pair;
	}
	return hex;
}

// The data as the platform's resource dump shows it: whole up to 64 bytes, else the first
// 64, the count of the others and the FNV-1a hash of all; "(none)" for no bytes.
std::string dumped_data(const std::string& bytes)
{
	if (bytes.empty())
		return "(none)";
	if (bytes.size() <= 64)
		return hex_of(bytes);
	// FNV-1a starts from this offset basis and, for each byte, does the xor before the
	// multiplication; the other order is a different hash. The product wraps at 64 bits, as the
	// hash requires.
	uint64 hash = 0xcbf29ce484222325ull;
	for (unsigned char c : bytes)
		hash = (hash ^ c) * 0x100000001b3ull;
	// The room is exact for the longest tail: 27 fixed characters, up to 20 digits of count, 16 of
	// hash and the NUL make 64. A value of 100 bytes shows 128 hex digits and then " ... (36 more
	// bytes)" with its hash.
	char tail[64];
	snprintf(tail, sizeof(tail), " ... (%zu more bytes) fnv1a64 %016llx", bytes.size() - 64,
		(unsigned long long)hash);
	return hex_of(bytes.substr(0, 64)) + tail;
}

// What BResources reads of a file, in the dump's words: the status of SetTo, then per
// resource its type, id, name and size, and the data LoadResource gives for its type and id.
std::string read_as_dump(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	status_t status = resources.SetTo(&file);
	std::ostringstream out;
	out << "setto: " << status_name(status) << "\n";
	if (status != B_OK)
		return out.str();
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	int32 count = 0;
	// The count is found by asking for index after index until one is refused; the NULLs say that
	// none of the details is wanted.
	while (resources.GetResourceInfo(count, NULL, NULL, NULL, NULL))
		count++;
	out << "resources: " << count << "\n";
	for (int32 index = 0; resources.GetResourceInfo(index, &type, &id, &name, &size); index++) {
		// The reverse of code(): the highest byte becomes the first character, and the closing 0
		// makes it a C string.
		char four[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
		out << "resource " << index << ": type '" << four << "' id " << id << " name ";
		if (name[0] == '\0')
			out << "(none)";
		else
			out << '"' << name << '"';
		out << " size " << size << "\n";
		size_t loaded_size = 0;
		// The data is fetched by type and id, not by index, so a lookup that finds the wrong
		// resource shows up in the comparison too. A failed load prints "none", while a resource
		// of no bytes prints "(none)" from dumped_data, so the two cannot be confused.
		const void* data = resources.LoadResource(type, id, &loaded_size);
		out << "  data: " << (data == NULL ? "none" : dumped_data(bytes_of(data, loaded_size)))
			<< "\n";
	}
	return out.str();
}

// The same lines of the platform's dump: its hex type code, its own check lines, the file's
// size and its exit status left out.
std::string platform_dump(const std::string& name)
{
	// The name carries its folder, so the dump of "elf/small64.so" is "dumps/elf/small64.so.txt".
	// If the dump cannot be opened the result is empty, which fails the comparison, since
	// read_as_dump gives at least a "setto: " line.
	std::ifstream in(vectors_folder + "/dumps/" + name + ".txt");
	std::string line, kept;
	while (std::getline(in, line)) {
		if (line.rfind("setto: ", 0) == 0) {
			// "setto: " is 7 characters long, so the search for a space starts at the status name
			// and cuts off whatever follows it. With no further space the whole line is kept.
			kept += line.substr(0, line.find(' ', 7)) + "\n";
		} else if (line.rfind("resources: ", 0) == 0 || line.rfind("  data: ", 0) == 0) {
			kept += line + "\n";
		} else if (line.rfind("resource ", 0) == 0) {
			// resource N: type 'XXXX' 0xHEX id ...: without the hex code.
			size_t hex = line.find(" 0x");
			// Joins what stands before " 0x" to what starts at the next space: "type 'LONG'
			// 0x4c4f4e47 id 1" becomes "type 'LONG' id 1". The first " 0x" is the one cut, so one
			// inside the resource's name, later in the line, stays.
			kept += line.substr(0, hex) + line.substr(line.find(' ', hex + 1)) + "\n";
		}
	}
	return kept;
}

// Gives names with their folder in front, the form that vector_path and platform_dump take. A
// folder that cannot be opened gives an empty list and no failure, so a caller that must not pass
// on nothing has to count for itself.
std::vector<std::string> files_in(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir((vectors_folder + "/" + folder).c_str());
	if (dir == NULL)
		return names;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		// Leaves out hidden entries, the index, and the names here that are not to be compared as
		// resource files. A new file of another kind in these folders needs its exclusion here, or
		// it is read as a vector.
		if (name[0] != '.' && name != "index.txt" && name != "small.c" && name != "rdef" &&
			name.rfind("msg-", 0) != 0)
			names.push_back(folder + "/" + name);
	}
	closedir(dir);
	// readdir gives no particular order; sorting keeps the order of the checks the same from run
	// to run.
	std::sort(names.begin(), names.end());
	return names;
}

TEST(ResourceFormat, EveryVectorReadsAsThePlatformReadIt)
{
	SKIP_WITHOUT_VECTORS();
	size_t compared = 0;
	for (const char* folder : {"resources", "bresources", "elf", "converted", "damaged"}) {
		for (const std::string& name : files_in(folder)) {
			SCOPED_TRACE(name);
			EXPECT_EQ(read_as_dump(vector_path(name)), platform_dump(name));
			compared++;
		}
	}
	// Without this check the test would pass with nothing compared, as files_in returns an empty
	// list for a folder it cannot open.
	EXPECT_GT(compared, 0u) << "no vector found in " << vectors_folder;
}

// Replaces the whole contents, so a file left by an earlier row has no effect on the next. A
// failed ASSERT here returns from this helper alone; the calling test goes on.
void write_file(const std::string& path, const std::string& contents)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << contents;
	ASSERT_TRUE(out.good()) << path;
}

// Opens path, adds the resources and syncs.
void write_resources(const std::string& path, const std::vector<resource_item>& added)
{
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BResources resources;
	ASSERT_EQ(resources.SetTo(&file), B_OK) << path;
	for (const resource_item& item : added) {
		ASSERT_EQ(resources.AddResource(
					  item.type, item.id, item.data.data(), item.data.size(), item.name.c_str()),
			B_OK);
	}
	ASSERT_EQ(resources.Sync(), B_OK);
}

// Every resource file rc wrote, and every program xres gave resources, written again by
// BResources from what it read of them: the same bytes.
TEST(ResourceFormat, TheWriterWritesWhatRcAndXresWrote)
{
	SKIP_WITHOUT_VECTORS();
	scratch_folder scratch;
	for (const std::string& name : files_in("resources")) {
		SCOPED_TRACE(name);
		std::string written = scratch.make_file("written.rsrc");
		write_resources(written, resources_in(vector_path(name)));
		EXPECT_EQ(read_file(written), read_file(vector_path(name)));
	}
	// Each row attaches the resources of one vector to a copy of a program and names the vector
	// that the copy must then equal.
	const struct
	{
		const char* program;
		const char* resources;
		const char* result;
	} attached[] = {
		{"elf/small64.so", "resources/int32.rsrc", "elf/small64+int32.so"},
		{"elf/small64.so", "resources/app.rsrc", "elf/small64+app.so"},
		{"elf/small64.so", "resources/many.rsrc", "elf/small64+many.so"},
		{"elf/odd64.so", "resources/int32.rsrc", "elf/odd64+int32.so"},
		{"elf/small32.so", "resources/several.rsrc", "elf/small32+several.so"},
		{"elf/small64.o", "resources/several.rsrc", "elf/small64o+several.o"},
		// Resources already there are replaced, and what lay past their end goes.
		{"elf/small64+several.so", "resources/int32.rsrc", "elf/small64+several+int32.so"},
		{"elf/small32+several.so", "resources/string.rsrc", "elf/small32+several+string.so"},
	};
	for (const auto& item : attached) {
		SCOPED_TRACE(item.result);
		// The program is changed in place, so the work is done on a scratch copy and the vector
		// itself stays as it is.
		std::string program = scratch.make_file("program", read_file(vector_path(item.program)));
		{
			BFile file(program.c_str(), B_READ_WRITE);
			// Clobber drops the resources the program already has. The last two rows depend on it:
			// without it the old resources would remain beside the added ones.
			BResources resources(&file, true);
			for (const resource_item& added : resources_in(vector_path(item.resources))) {
				ASSERT_EQ(resources.AddResource(added.type, added.id, added.data.data(),
							  added.data.size(), added.name.c_str()),
					B_OK);
			}
			ASSERT_EQ(resources.Sync(), B_OK);
		}
		EXPECT_EQ(read_file(program), read_file(vector_path(item.result)));
	}
}

// What BResources does as the platform's kit does, each row against the file the
// platform's BResources made in the same calls where there is one.
TEST(ResourceFormat, BResourcesAnswersAsThePlatformsKit)
{
	SKIP_WITHOUT_VECTORS();
	scratch_folder scratch;
	const std::string added = read_file(vector_path("bresources/bres-add.rsrc"));
	const std::string empty_resources = read_file(vector_path("resources/empty.rsrc"));
	// Adds what bres-add.rsrc holds, in the same order, which matters because the files are
	// compared byte for byte. The length 3 for "hi" stores its NUL, and that resource has no name.
	auto add_three = [](BResources& resources) {
		int32 one = 1, three = 3;
		EXPECT_EQ(resources.AddResource(code("LONG"), 1, &one, 4, "one"), B_OK);
		EXPECT_EQ(resources.AddResource(code("CSTR"), 2, "hi", 3), B_OK);
		EXPECT_EQ(resources.AddResource(code("LONG"), 3, &three, 4, "three"), B_OK);
	};
	// The rows all get the same path, so each check begins by writing the file it starts from. The
	// lambdas capture the test's locals by reference and are run before the test returns.
	const struct
	{
		const char* behaviour;
		std::function<void(const std::string& file)> check;
	} rows[] = {
		{"an empty file given resources and synced is the platform's resource file",
			[&](const std::string& file) {
				write_file(file, "");
				BFile opened(file.c_str(), B_READ_WRITE);
				BResources resources(&opened);
				add_three(resources);
				EXPECT_EQ(resources.Sync(), B_OK);
				EXPECT_EQ(read_file(file), added);
			}},
		{"a replaced resource goes to the end of the index",
			[&](const std::string& file) {
				write_file(file, added);
				BFile opened(file.c_str(), B_READ_WRITE);
				BResources resources(&opened);
				EXPECT_EQ(resources.AddResource(
							  code("LONG"), 1, "\x22\x22\x22\x22\x11\x11\x11\x11", 8, "one again"),
					B_OK);
				// The three resources began as LONG 1, CSTR 2, LONG 3. Replacing LONG 1 leaves
				// CSTR 2, LONG 3, LONG 1, so index 2 now has id 1.
				int32 id = 0;
				EXPECT_TRUE(resources.GetResourceInfo(2, NULL, &id, NULL, NULL));
				EXPECT_EQ(id, 1);
				EXPECT_EQ(resources.Sync(), B_OK);
				EXPECT_EQ(read_file(file), read_file(vector_path("bresources/bres-replace.rsrc")));
			}},
		{"a file synced with fewer resources holds only those, with no old tail",
			[&](const std::string& file) {
				write_file(file, added);
				BFile opened(file.c_str(), B_READ_WRITE);
				BResources resources(&opened);
				EXPECT_EQ(resources.RemoveResource(code("CSTR"), 2), B_OK);
				EXPECT_EQ(resources.RemoveResource(code("CSTR"), 2), B_BAD_VALUE);
				EXPECT_EQ(resources.Sync(), B_OK);
				EXPECT_EQ(read_file(file), read_file(vector_path("bresources/bres-remove.rsrc")));
				BResources reread;
				EXPECT_EQ(reread.SetTo(file.c_str()), B_OK);
				EXPECT_FALSE(reread.GetResourceInfo(2, NULL, NULL, NULL, NULL));
			}},
		{"clobber empties a resource file at once",
			[&](const std::string& file) {
				write_file(file, read_file(vector_path("resources/several.rsrc")));
				BFile opened(file.c_str(), B_READ_WRITE);
				BResources resources(&opened, true);
				EXPECT_EQ(resources.InitCheck(), B_OK);
				// The file is read back with no Sync before it, which shows that the constructor
				// itself did the emptying.
				EXPECT_EQ(read_file(file), empty_resources);
				EXPECT_FALSE(resources.GetResourceInfo(0, NULL, NULL, NULL, NULL));
			}},
		{"clobber makes a text file an empty resource file at once",
			[&](const std::string& file) {
				write_file(file, "my notes\n");
				BFile opened(file.c_str(), B_READ_WRITE);
				BResources resources;
				// Without clobber the text file is refused; the same object then takes the same
				// file with clobber, so a failed SetTo does not spoil a later one.
				EXPECT_EQ(resources.SetTo(&opened), B_IO_ERROR);
				EXPECT_EQ(resources.SetTo(&opened, true), B_OK);
				EXPECT_EQ(
					read_file(file), read_file(vector_path("bresources/bres-clobber-text.rsrc")));
			}},
		{"clobber empties a program's resources at once and keeps its image",
			[&](const std::string& file) {
				write_file(file, read_file(vector_path("elf/small64+several.so")));
				BFile opened(file.c_str(), B_READ_WRITE);
				BResources resources(&opened, true);
				EXPECT_EQ(read_file(file), read_file(vector_path("bresources/bres-elf-empty.so")));
			}},
		{"Sync on a program writes its resources where xres puts them; reopened, they are there",
			[&](const std::string& file) {
				const std::string image = read_file(vector_path("elf/small64.so"));
				write_file(file, image);
				{
					BFile opened(file.c_str(), B_READ_WRITE);
					BResources resources(&opened);
					add_three(resources);
					EXPECT_EQ(resources.Sync(), B_OK);
				}
				std::string written = read_file(file);
				EXPECT_EQ(written, read_file(vector_path("bresources/bres-elf-add.so")));
				// The resources go behind the program, so its original bytes must still be the
				// beginning of the written file.
				EXPECT_EQ(written.substr(0, image.size()), image) << "the image changed";
				BResources reread;
				EXPECT_EQ(reread.SetTo(file.c_str()), B_OK);
				size_t size = 0;
				const void* data = reread.LoadResource(code("CSTR"), 2, &size);
				ASSERT_NE(data, nullptr);
				EXPECT_EQ(bytes_of(data, size), std::string("hi", 3));
			}},
		{"after Unset the object is a fresh one: additions kept in memory, Sync B_NO_INIT",
			[&](const std::string& file) {
				write_file(file, added);
				BResources resources;
				EXPECT_EQ(resources.SetTo(file.c_str()), B_OK);
				resources.Unset();
				EXPECT_EQ(resources.InitCheck(), B_OK);
				EXPECT_FALSE(resources.HasResource(code("LONG"), 1));
				// After Unset an addition is taken into memory, unlike after a failed SetTo, where
				// the next row expects B_NOT_ALLOWED.
				EXPECT_EQ(resources.AddResource(code("RAWT"), 9, "x", 1), B_OK);
				EXPECT_TRUE(resources.HasResource(code("RAWT"), 9));
				EXPECT_EQ(resources.Sync(), B_NO_INIT);
				EXPECT_EQ(read_file(file), added) << "the file it left was written";
			}},
		{"after a failed SetTo InitCheck is B_OK and AddResource B_NOT_ALLOWED",
			[&](const std::string& file) {
				write_file(file, read_file(vector_path("damaged/rsrc-bad-checksum.rsrc")));
				BResources resources;
				EXPECT_EQ(resources.SetTo(file.c_str()), B_IO_ERROR);
				EXPECT_EQ(resources.InitCheck(), B_OK);
				EXPECT_EQ(resources.AddResource(code("RAWT"), 9, "x", 1), B_NOT_ALLOWED);
				EXPECT_FALSE(resources.GetResourceInfo(0, NULL, NULL, NULL, NULL));
			}},
		{"a file opened only for reading takes no resource",
			[&](const std::string& file) {
				write_file(file, added);
				BFile opened(file.c_str(), B_READ_ONLY);
				BResources resources(&opened);
				EXPECT_EQ(resources.AddResource(code("RAWT"), 9, "x", 1), B_NOT_ALLOWED);
				EXPECT_EQ(resources.Sync(), B_NOT_ALLOWED);
			}},
		{"what the platform does not read is refused: a name past its field, a resource past "
		 "the most a file holds",
			[&](const std::string& file) {
				write_file(file, "");
				BFile opened(file.c_str(), B_READ_WRITE);
				BResources resources(&opened);
				std::string longest(host_resources::max_name_length, 'n');
				EXPECT_EQ(resources.AddResource(code("RAWT"), 0, "x", 1, longest.c_str()), B_OK);
				EXPECT_EQ(resources.AddResource(code("RAWT"), 1, "x", 1, (longest + "n").c_str()),
					B_BAD_VALUE);
				// The ids run from 1 to one below the limit, which with the RAWT resource above
				// makes exactly the limit: were it 10, ids 1 to 9 and that one. So LONG 0 is one
				// too many, while LONG 5 already exists and its replacement fits.
				for (int32 id = 1; id < int32(host_resources::max_resource_count); id++)
					ASSERT_EQ(resources.AddResource(code("LONG"), id, &id, 4), B_OK);
				EXPECT_EQ(resources.AddResource(code("LONG"), 0, "abcd", 4), B_BAD_VALUE);
				EXPECT_EQ(resources.AddResource(code("LONG"), 5, "abcd", 4), B_OK)
					<< "a replacement adds none";
				EXPECT_EQ(resources.Sync(), B_OK);
				BResources reread;
				EXPECT_EQ(reread.SetTo(file.c_str()), B_OK) << "the most is read back";
				EXPECT_TRUE(reread.GetResourceInfo(
					int32(host_resources::max_resource_count) - 1, NULL, NULL, NULL, NULL));
			}},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.behaviour);
		row.check(scratch.path() + "/file");
	}
}

// Lookups by type and id find each resource where it stands after every change: additions,
// a replacement that moves one to the end, a removal, with lookups made between them.
TEST(ResourceFormat, LookupsFollowEveryChange)
{
	BResources resources;
	const type_code text = code("CSTR");
	// Returns a copy of the data, so a result does not depend on how long the loaded pointer stays
	// valid. "(none)" stands for a resource that is not found.
	auto loaded = [&](int32 id) {
		size_t size = 0;
		const void* data = resources.LoadResource(text, id, &size);
		return data == NULL ? std::string("(none)")
							: std::string(static_cast<const char*>(data), size);
	};
	for (int32 id = 1; id <= 3; id++) {
		std::string value = "v" + std::to_string(id);
		ASSERT_EQ(resources.AddResource(text, id, value.data(), value.size()), B_OK);
		EXPECT_EQ(loaded(id), value);
	}
	// The order goes from 1, 2, 3 to 2, 3, 1, then to 3, 1 once id 2 is removed, and to 3, 1, 4 at
	// the end. Id 3 thus moves from index 2 to 1 to 0, and a position kept from an earlier lookup
	// would give the wrong data.
	ASSERT_EQ(resources.AddResource(text, 1, "new", 3), B_OK);
	EXPECT_EQ(loaded(1), "new");
	EXPECT_EQ(loaded(2), "v2");
	EXPECT_EQ(loaded(3), "v3");
	ASSERT_EQ(resources.RemoveResource(text, 2), B_OK);
	EXPECT_EQ(loaded(2), "(none)");
	EXPECT_EQ(loaded(3), "v3");
	EXPECT_EQ(loaded(1), "new");
	ASSERT_EQ(resources.AddResource(text, 4, "v4", 2), B_OK);
	EXPECT_EQ(loaded(4), "v4");
	EXPECT_EQ(loaded(1), "new");
}

// Out of memory, adding a large resource and reading one give B_NO_MEMORY and change nothing.
TEST(ResourceFormat, OutOfMemoryGivesNoMemoryAndChangesNothing)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
	scratch_folder scratch;
	// 48 MiB, six times the 8 MiB given to cap_address_space below, so that a second copy of a
	// value this size finds no room.
	const size_t large = size_t(48) << 20;
	std::string big_file = scratch.path() + "/big.rsrc";
	{
		BFile file(big_file.c_str(), B_READ_WRITE | B_CREATE_FILE);
		BResources resources(&file);
		std::string data(large, 'd');
		ASSERT_EQ(resources.AddResource(B_RAW_TYPE, 1, data.data(), data.size(), "big"), B_OK);
		ASSERT_EQ(resources.Sync(), B_OK);
	}
	// The cap is set in a child so that it does not hold for the tests that follow. The child
	// reports by its return value: 0 for success, 77 when no cap can be set, and a number of its
	// own for each failed check.
	int status = run_in_child([&]() {
		// Allocated before the cap is set; afterwards this string could not be made either.
		std::string large_data(large, 'x');
		BResources in_memory;
		if (in_memory.AddResource(B_RAW_TYPE, 1, "kept", 4, "kept") != B_OK)
			return 10;
		if (!cap_address_space(8 << 20))
			return 77;
		// A replacement that fails must leave the old value in place, which the next lines check
		// by its size and bytes.
		if (in_memory.AddResource(B_RAW_TYPE, 1, large_data.data(), large_data.size()) !=
			B_NO_MEMORY)
			return 11;
		size_t size = 0;
		const void* kept = in_memory.LoadResource(B_RAW_TYPE, 1, &size);
		if (kept == NULL || size != 4 || memcmp(kept, "kept", 4) != 0)
			return 12;
		if (in_memory.AddResource(B_RAW_TYPE, 2, large_data.data(), large_data.size()) !=
			B_NO_MEMORY)
			return 13;
		// The failed addition of id 2 must leave no half-made entry: index 0 is still "kept" and
		// there is no index 1.
		if (in_memory.GetResourceInfo(1, NULL, NULL, NULL, NULL))
			return 14;
		BResources from_file;
		if (from_file.SetTo(big_file.c_str()) != B_NO_MEMORY)
			return 15;
		if (from_file.GetResourceInfo(0, NULL, NULL, NULL, NULL))
			return 16;
		return 0;
	});
	// Has to come before the check for 0, which would otherwise report a host without the cap as a
	// failure.
	if (status == 77)
		GTEST_SKIP() << "the address space cannot be capped here";
	EXPECT_EQ(status, 0) << "the check that failed: " << status;
}

} // namespace
