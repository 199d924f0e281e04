/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The flattened message against the platform's own: the messages its Flatten wrote read to
// the fields its dumps list and flatten back to the same bytes, its damaged ones are refused,
// and every message this layer flattens is one the platform's own tools read whole.

#include <Entry.h>
#include <Message.h>

#include "HostMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"

namespace {

const std::string formats_folder = KESWOLD_PLATFORM_FORMATS;
const std::string tools_folder = KESWOLD_PLATFORM_TOOLS;

bool is_folder(const std::string& path)
{
	struct stat st;
	return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> files_in(const std::string& folder, const std::string& suffix)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return names;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name.size() > suffix.size() &&
			name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
			names.push_back(name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

std::string hex_of(const void* data, size_t size)
{
	static const char digits[] = "0123456789abcdef";
	std::string hex;
	const unsigned char* bytes = static_cast<const unsigned char*>(data);
	for (size_t i = 0; i < size; i++) {
		hex += digits[bytes[i] >> 4];
		hex += digits[bytes[i] & 15];
	}
	return hex;
}

std::string type_text(type_code type)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text += char((type >> shift) & 0xff);
	return text;
}

// A field as the platform's dump lists it: its name as printed (bytes past ASCII as \xNN),
// type, count, whether fixed, and each item's bytes in hex (a nested message's as its size).
struct listed_field
{
	std::string name, type;
	int32 count = 0;
	bool fixed = false;
	std::vector<std::string> items;
	bool operator==(const listed_field& other) const
	{
		return name == other.name && type == other.type && count == other.count &&
			fixed == other.fixed && items == other.items;
	}
};

std::ostream& operator<<(std::ostream& out, const listed_field& field)
{
	out << field.name << " '" << field.type << "' " << field.count
		<< (field.fixed ? " fixed" : " sized");
	for (const std::string& item : field.items)
		out << " [" << (item.size() > 40 ? item.substr(0, 40) + "..." : item) << "]";
	return out;
}

std::string printed_name(const char* name)
{
	std::string text;
	char escape[8];
	for (const char* c = name; *c != '\0'; c++) {
		unsigned char byte = static_cast<unsigned char>(*c);
		if (byte >= 0x80 || byte < 0x20) {
			snprintf(escape, sizeof(escape), "\\x%02x", byte);
			text += escape;
		} else {
			text += char(byte);
		}
	}
	return text;
}

// The top level fields of a platform-message-dump output.
std::vector<listed_field> fields_of_dump(const std::string& dump)
{
	std::vector<listed_field> fields;
	std::istringstream lines(dump);
	std::string line;
	bool in_item = false;
	while (std::getline(lines, line)) {
		if (line.rfind("field ", 0) == 0) {
			listed_field field;
			size_t name_start = line.find("name \"") + 6;
			size_t name_end = line.find("\" type '", name_start);
			field.name = line.substr(name_start, name_end - name_start);
			field.type = line.substr(name_end + 8, 4);
			size_t count = line.find(" count ");
			field.count = int32(strtol(line.c_str() + count + 7, NULL, 10));
			field.fixed = line.find("fixed yes") != std::string::npos;
			fields.push_back(field);
			in_item = false;
		} else if (line.rfind("  item ", 0) == 0 && !fields.empty()) {
			listed_field& field = fields.back();
			if (field.type == "MSGG") {
				size_t colon = line.find(": ");
				field.items.push_back(line.substr(colon + 2));
				in_item = false;
			} else {
				field.items.push_back("");
				in_item = true;
			}
		} else if (in_item && line.rfind("  ", 0) == 0 && line.rfind("   ", 0) != 0) {
			if (line != "  (no bytes)")
				fields.back().items.back() += line.substr(2);
		} else {
			in_item = false;
		}
	}
	return fields;
}

std::vector<listed_field> fields_of(const BMessage& message)
{
	std::vector<listed_field> fields;
	char* name = NULL;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		listed_field field;
		field.name = printed_name(name);
		field.type = type_text(type);
		field.count = count;
		std::vector<char> flat(size_t(message.FlattenedSize()));
		message.Flatten(flat.data(), ssize_t(flat.size()));
		uint16 flags;
		memcpy(&flags, flat.data() + 68 + 24 * size_t(i), 2);
		field.fixed = (flags & 2) != 0;
		for (int32 j = 0; j < count; j++) {
			const void* data = NULL;
			ssize_t size = 0;
			EXPECT_EQ(message.FindData(name, type, j, &data, &size), B_OK);
			if (type == B_MESSAGE_TYPE)
				field.items.push_back(std::to_string(size) + " bytes");
			else
				field.items.push_back(hex_of(data, size_t(size)));
		}
		fields.push_back(field);
	}
	return fields;
}

std::vector<char> flatten(const BMessage& message)
{
	std::vector<char> flat(size_t(message.FlattenedSize()));
	EXPECT_EQ(message.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
	return flat;
}

std::vector<char> file_bytes(const std::string& path)
{
	std::string bytes = test_support::read_file(path);
	return std::vector<char>(bytes.begin(), bytes.end());
}

// Every message the platform's Flatten wrote, but the kernel's own format: read, it holds
// the fields the platform's dump lists, item for item, and flattens back to its very bytes;
// a copy does too.
TEST(PlatformFormat, EveryMessageThePlatformFlattenedReadsToItsFieldsAndBackToItsBytes)
{
	const std::string vectors = formats_folder + "/vectors/messages";
	if (!is_folder(vectors))
		GTEST_SKIP() << "the platform's message vectors are not here (" << vectors << ")";
	std::vector<std::string> names = files_in(vectors, ".bin");
	ASSERT_FALSE(names.empty());
	for (const std::string& name : names) {
		if (name == "kmessage.bin")
			continue;
		SCOPED_TRACE(name);
		std::vector<char> bytes = file_bytes(vectors + "/" + name);
		std::string dump =
			test_support::read_file(formats_folder + "/vectors/dumps/messages/" + name + ".txt");
		ASSERT_NE(dump.find("unflatten: B_OK"), std::string::npos);
		BMessage message;
		ASSERT_EQ(host_message_io::unflatten(message, bytes.data(), bytes.size()), B_OK);
		EXPECT_EQ(fields_of(message), fields_of_dump(dump));
		EXPECT_EQ(flatten(message), bytes);
		BMessage copy(message);
		EXPECT_EQ(flatten(copy), bytes);
		BMessage through_unbounded;
		ASSERT_EQ(through_unbounded.Unflatten(bytes.data()), B_OK);
		EXPECT_EQ(flatten(through_unbounded), bytes);
	}
	// The kernel's format is another.
	std::vector<char> kernel = file_bytes(vectors + "/kmessage.bin");
	BMessage message;
	EXPECT_EQ(host_message_io::unflatten(message, kernel.data(), kernel.size()), B_NOT_A_MESSAGE);
}

// What the platform's reader takes on trust, this one refuses: only what the platform's
// Flatten can write is a message. A nested message is read when it is found.
TEST(PlatformFormat, EveryDamagedMessageIsRefusedAndLeavesTheTargetAsItWas)
{
	const std::string damaged = formats_folder + "/vectors/damaged";
	if (!is_folder(damaged))
		GTEST_SKIP() << "the platform's damaged vectors are not here (" << damaged << ")";
	const struct
	{
		const char* name;
		status_t status;
	} accepted[] = {
		{"msg-empty-file.bin", B_NOT_A_MESSAGE},
		{"msg-3-bytes.bin", B_NOT_A_MESSAGE},
		{"msg-bad-format.bin", B_NOT_A_MESSAGE},
		{"msg-swapped-format.bin", B_NOT_A_MESSAGE},
		// A message sent with a reply asked for carries the flag when it is flattened.
		{"msg-reply-required.bin", B_OK},
		{"msg-nested-data-size.bin", B_OK},
		{"msg-nested-no-valid.bin", B_OK},
	};
	std::vector<std::string> names = files_in(damaged, ".bin");
	ASSERT_FALSE(names.empty());
	for (const std::string& name : names) {
		SCOPED_TRACE(name);
		status_t expected = B_BAD_VALUE;
		for (const auto& known : accepted) {
			if (name == known.name)
				expected = known.status;
		}
		std::vector<char> bytes = file_bytes(damaged + "/" + name);
		BMessage message(0x4b455054);
		message.AddInt32("kept", 1);
		ASSERT_EQ(host_message_io::unflatten(message, bytes.data(), bytes.size()), expected);
		if (expected != B_OK) {
			EXPECT_EQ(message.what, uint32(0x4b455054));
			EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
			EXPECT_EQ(message.GetInfo("kept", NULL), B_OK);
			continue;
		}
		EXPECT_EQ(flatten(message), bytes);
		char* field = NULL;
		if (message.GetInfo(B_MESSAGE_TYPE, 0, &field, NULL) == B_OK) {
			BMessage nested(0x4b455054);
			EXPECT_EQ(message.FindMessage(field, &nested), B_BAD_VALUE);
			EXPECT_EQ(nested.what, uint32(0x4b455054));
		}
	}
}

// Messages of every type the project holds, as the layer's calls leave them after moves and
// removals, and as its file writer writes them.
std::vector<std::pair<std::string, BMessage>> project_messages()
{
	std::vector<std::pair<std::string, BMessage>> messages;
	BMessage bundle;
	bundle.AddRect("windframe", BRect(10, 20, 610, 420));
	bundle.AddInt32("windwkspc", 1);
	const char* raw[] = {"columns_le", "viewstate_le", "pinfo_le", "xtpinfo_le"};
	const size_t sizes[] = {312, 84, 40, 64};
	for (int i = 0; i < 4; i++) {
		std::string bytes = test_support::pattern_bytes(sizes[i], i);
		bundle.AddData(raw[i], B_RAW_TYPE, bytes.data(), ssize_t(bytes.size()));
	}
	messages.push_back({"bundle", bundle});
	BMessage clipboard;
	clipboard.AddData("text/plain", B_MIME_TYPE, "some text", 9);
	clipboard.AddMessage("Tavernock-KeswoldCCP", &bundle);
	messages.push_back({"clipboard", clipboard});

	BMessage every(0x45564552);
	every.AddString("text", "hello");
	every.AddString("text", "");
	entry_ref ref = test_support::ref_for("/tmp/some folder");
	every.AddRef("refs", &ref);
	every.AddData("loose", B_RAW_TYPE, "abc", 3, false);
	every.AddData("loose", B_RAW_TYPE, "de", 2, false);
	every.AddString("\xc3\xa9t\xc3\xa9", "name of bytes past ASCII");
	every.AddInt32("", 0);
	test_support::add_zero_byte_item(every, "empty", B_RAW_TYPE);
	messages.push_back({"every type", every});

	// Fields grown in turn, so that each moved behind the others, then items taken from the
	// front, the back and the middle.
	BMessage moved;
	for (int i = 0; i < 300; i++) {
		std::string name = "f" + std::to_string(i % 7);
		std::string bytes = test_support::pattern_bytes(size_t(1 + i % 13), i);
		moved.AddData(name.c_str(), B_RAW_TYPE, bytes.data(), ssize_t(bytes.size()), i % 2 == 0);
	}
	moved.RemoveData("f1", 0);
	moved.RemoveData("f2", 3);
	moved.RemoveName("f4");
	moved.RemoveData("f3", 0);
	messages.push_back({"moved", moved});

	BMessage many;
	for (int i = 0; i < 2000; i++)
		many.AddInt32(("field-" + std::to_string(i)).c_str(), i);
	messages.push_back({"many fields", many});
	return messages;
}

// Written to a file by the layer's file writer: the clipboard store's way.
std::string written(const BMessage& message, const std::string& path)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	EXPECT_GE(fd, 0) << path << ": " << strerror(errno);
	EXPECT_EQ(host_message_io::write_flattened(message, fd), B_OK);
	close(fd);
	return path;
}

// The platform's own reader takes every message the layer writes, with exactly the fields it
// holds, item for item.
TEST(PlatformFormat, ThePlatformsReaderTakesEveryMessageTheLayerWritesWithItsFields)
{
	const std::string dump_tool = tools_folder + "/bin/platform-message-dump";
	const std::string unflatten_tool = tools_folder + "/bin/unflatten";
	if (access(dump_tool.c_str(), X_OK) != 0 || access(unflatten_tool.c_str(), X_OK) != 0)
		GTEST_SKIP() << "the platform's unflatten and platform-message-dump are not here ("
					 << tools_folder << "/bin)";
	test_support::scratch_folder scratch;
	for (const auto& [name, message] : project_messages()) {
		SCOPED_TRACE(name);
		std::string path = written(message, scratch.path() + "/message");
		std::vector<char> bytes = file_bytes(path);
		EXPECT_EQ(bytes, flatten(message));
		test_support::program_result unflattened =
			test_support::run_program({unflatten_tool, path});
		EXPECT_EQ(unflattened.status, 0) << unflattened.out << unflattened.err;
		EXPECT_EQ(unflattened.out.rfind("BMessage(", 0), 0u) << unflattened.out;
		test_support::program_result dumped = test_support::run_program({dump_tool, path});
		ASSERT_EQ(dumped.status, 0) << dumped.out << dumped.err;
		EXPECT_EQ(dumped.out.find("check:"), std::string::npos) << dumped.out;
		EXPECT_NE(
			dumped.out.find("fields: " + std::to_string(message.CountNames(B_ANY_TYPE)) + "\n"),
			std::string::npos);
		EXPECT_EQ(fields_of_dump(dumped.out), fields_of(message));
		EXPECT_NE(dumped.out.find("consumed: " + std::to_string(bytes.size()) + " of"),
			std::string::npos);
	}
}

} // namespace
