/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Writes a small seed corpus for the fuzz targets, made with the project's own code:
// usage: make-fuzz-seeds MESSAGE_DIR STORE_DIR CAPTURE_DIR

#include <Entry.h>
#include <Message.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// True only when the whole string went out and the close worked too, as buffered bytes may fail
// only there. The fclose stands before written in the last test, so the file is closed after a
// short write as well.
bool write_file(const std::string& path, const std::string& bytes)
{
	FILE* out = fopen(path.c_str(), "wb");
	bool written = out != NULL && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
	return out != NULL && fclose(out) == 0 && written;
}

std::string flat(const BMessage& message)
{
	std::string bytes(size_t(message.FlattenedSize()), '\0');
	message.Flatten(bytes.data(), ssize_t(bytes.size()));
	return bytes;
}

// Byte i is seed plus 7 times i, cut to eight bits: seed 3 starts 3, 10, 17.
std::string pattern(size_t size, int seed)
{
	std::string bytes(size, '\0');
	for (size_t i = 0; i < size; i++)
		bytes[i] = char((seed + i * 7) & 0xff);
	return bytes;
}

BMessage bundle()
{
	BMessage attr_msg;
	attr_msg.AddRect("windframe", BRect(120, 80, 860, 620));
	attr_msg.AddInt32("windwkspc", 1);
	const char* raw_fields[] = {"columns_le", "viewstate_le", "pinfo_le", "xtpinfo_le"};
	// Sizes and seeds go by position, so columns_le is pattern(312, 0) and xtpinfo_le is
	// pattern(64, 3). The rows of all-six in main use the same pairs and have to change with them.
	const size_t sizes[] = {312, 84, 40, 64};
	for (int i = 0; i < 4; i++) {
		std::string bytes = pattern(sizes[i], i);
		attr_msg.AddData(raw_fields[i], B_RAW_TYPE, bytes.data(), ssize_t(bytes.size()));
	}
	return attr_msg;
}

// A capture input row: flags, little-endian length, value.
std::string row(const std::string& value)
{
	// The length takes two bytes, low one first, so values have to stay below 65536 bytes: 312 is
	// 0x138 and goes out as 0x38, 0x01.
	return std::string(1, '\1') + char(value.size() & 0xff) + char(value.size() >> 8) + value;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: make-fuzz-seeds MESSAGE_DIR STORE_DIR CAPTURE_DIR\n");
		return 2;
	}
	std::string messages = argv[1], stores = argv[2], captures = argv[3];

	BMessage empty;
	BMessage attr_msg = bundle();
	BMessage clipboard(0x434c4950);
	clipboard.AddData("text/plain", B_MIME_TYPE, "some text", 9);
	clipboard.AddMessage("Tavernock-KeswoldCCP", &attr_msg);
	BMessage selection(0x52524356);
	for (const char* path : {"/home/user/A", "/home/user/B"}) {
		entry_ref ref;
		get_ref_for_path(path, &ref);
		selection.AddRef("refs", &ref);
	}
	selection.AddString("name", "selection");

	bool written = true;
	const std::pair<const char*, const BMessage*> samples[] = {{"empty", &empty},
		{"bundle", &attr_msg}, {"clipboard", &clipboard}, {"selection", &selection}};
	for (const auto& [name, message] : samples) {
		// The write comes before the && so that one failure does not keep the later seeds from
		// being written.
		written = write_file(messages + "/" + name, flat(*message)) && written;
		written = write_file(stores + "/" + name, flat(*message)) && written;
	}
	float frame[4] = {120, 80, 860, 620};
	int32 workspaces = 1;
	std::string all_six = row(std::string(reinterpret_cast<char*>(frame), 16)) +
		row(std::string(reinterpret_cast<char*>(&workspaces), 4)) + row(pattern(312, 0)) +
		row(pattern(84, 1)) + row(pattern(40, 2)) + row(pattern(64, 3));
	written = write_file(captures + "/all-six", all_six) && written;
	// One row of eight bytes where a frame has sixteen, with none of the other five rows after it.
	written = write_file(captures + "/short-frame", row("\1\2\3\4\5\6\7\x08")) && written;
	if (!written) {
		fprintf(stderr, "make-fuzz-seeds: cannot write the seeds\n");
		return 1;
	}
	return 0;
}
