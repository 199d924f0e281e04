/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Lists the application resources of program and add-on files, each value decoded.

#include <AppFileInfo.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <Mime.h>
#include <Resources.h>
#include <Roster.h>
#include <TypeConstants.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <memory>
#include <new>
#include <string>

#include "HostMessage.h"
#include "HostResources.h"
#include "ToolText.h"

namespace {

// The types of the version and launch flags resources, which the platform reads and names
// in no header.
const type_code version_resource_type = 0x41505056;   // 'APPV'
const type_code app_flags_resource_type = 0x41505046; // 'APPF'

// The characters that icons are drawn with, by colour-map index.
struct icon_colour
{
	char symbol;
	uint8 index;
};

// The lookup takes the first match, so each index should stand here only once.
const icon_colour icon_legend[] = {
	{'.', B_TRANSPARENT_MAGIC_CMAP8}, // transparent
	{'#', 0x00},                      // black
	{'=', 0x0a},                      // dark grey
	{'+', 0x12},                      // grey
	{'-', 0x18},                      // light grey
	{':', 0x1c},                      // pale grey
	{'w', 0x3f},                      // white
};

// '?' for an index that is not in the legend.
char icon_symbol_for(uint8 index)
{
	for (const icon_colour& colour : icon_legend) {
		if (colour.index == index)
			return colour.symbol;
	}
	return '?';
}

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: listres [--] FILE ...\n"
		"\n"
		"Lists every resource of each file: type code, id, name and size, then its\n"
		"value: strings as text, the launch flags by name, the version records, the\n"
		"file types message, and the icons drawn as text.\n"
		"A symbolic link is followed to the file it points at.\n"
		"Exit status: 0 when every file was listed (a file without resources lists 0);\n"
		"1 when a file cannot be read, is no program or add-on file, has damaged\n"
		"resources, or the output could not be written; 2 for a usage error.\n");
}

// The length is given, not found by a NUL, so that text filling a fixed-size field can be passed;
// callers leave the terminating NUL out of it.
std::string quoted(const char* text, size_t length)
{
	return escaped_text(text, length, text_escapes{false, false});
}

// The last byte has to be the NUL, and it is not shown: six bytes holding "hello" and its NUL
// print five characters. The size is tested first because an empty resource has no last byte to
// look at.
void print_string(const char* data, size_t size)
{
	if (size == 0 || data[size - 1] != '\0')
		printf("    damaged: a string without its terminating NUL\n");
	else
		printf("    %s\n", quoted(data, size - 1).c_str());
}

// The launch mode is a number held in the low bits, not a set of flags, so it is looked up in a
// table, while the other bits are tested one by one. For example, 0x0000000a prints as
// B_EXCLUSIVE_LAUNCH | B_ARGV_ONLY (0x0000000a).
void print_flags(const char* data, size_t size)
{
	uint32 flags;
	if (size != sizeof(flags)) {
		printf("    damaged: %zu bytes, not a 4-byte set of flags\n", size);
		return;
	}
	// Copied rather than read through a cast pointer, so that the data needs no particular
	// alignment.
	memcpy(&flags, data, sizeof(flags));
	const char* modes[] = {
		"B_SINGLE_LAUNCH", "B_MULTIPLE_LAUNCH", "B_EXCLUSIVE_LAUNCH", "launch mode 3"};
	// The masked value runs from 0 to 3, so the table needs all four entries, the unnamed mode
	// included.
	std::string names = modes[flags & B_LAUNCH_MASK];
	if (flags & B_BACKGROUND_APP)
		names += " | B_BACKGROUND_APP";
	if (flags & B_ARGV_ONLY)
		names += " | B_ARGV_ONLY";
	// Bits without a name here are still shown, together as one hex number, so that none is
	// dropped silently.
	uint32 others = flags & ~uint32(B_LAUNCH_MASK | B_BACKGROUND_APP | B_ARGV_ONLY);
	if (others != 0) {
		char hex[32];
		snprintf(hex, sizeof(hex), " | 0x%x", others);
		names += hex;
	}
	printf("    %s (0x%08x)\n", names.c_str(), flags);
}

void print_versions(const char* data, size_t size)
{
	// The application's record, and the system's after it where there is one.
	int records = int(size / sizeof(version_info));
	// The division rounds down, so the remainder is tested too; otherwise a record and a half
	// would pass as one record.
	if (size % sizeof(version_info) != 0 || records < 1 || records > 2) {
		printf("    damaged: %zu bytes, not one or two version records of %zu bytes\n", size,
			sizeof(version_info));
		return;
	}
	const char* varieties[] = {"development", "alpha", "beta", "gamma", "golden master", "final"};
	const char* roles[] = {"application", "system"};
	for (int i = 0; i < records; i++) {
		version_info record;
		memcpy(&record, data + i * sizeof(version_info), sizeof(record));
		// The variety comes from the file and can be any number, so it is checked before it is
		// used as an index.
		const char* variety = record.variety < 6 ? varieties[record.variety] : "unknown variety";
		printf("    %s version %u.%u.%u, %s, internal %u\n", roles[i], record.major, record.middle,
			record.minor, variety, record.internal);
		// A text that fills its whole field has no NUL, so strnlen stops at the field's end.
		printf("      short info: %s\n",
			quoted(record.short_info, strnlen(record.short_info, sizeof(record.short_info)))
				.c_str());
		printf("      long info: %s\n",
			quoted(record.long_info, strnlen(record.long_info, sizeof(record.long_info))).c_str());
	}
}

// An icon is one byte a pixel, row after row, so its size must be exactly side * side: 1024 bytes
// for a large icon, 256 for a mini one. In a mini icon, row 2, column 3 is byte 2 * 16 + 3 = 35.
void print_icon(const char* data, size_t size, int32 side)
{
	if (size != size_t(side * side)) {
		printf("    damaged: %zu bytes, not a %dx%d icon\n", size, int(side), int(side));
		return;
	}
	for (int32 row = 0; row < side; row++) {
		std::string line = "    ";
		for (int32 column = 0; column < side; column++)
			line += icon_symbol_for(uint8(data[row * side + column]));
		printf("%s\n", line.c_str());
	}
}

// The message's dump, the platform's text, with the bytes that a terminal takes as commands
// written as \xNN, as be-clipboard show writes it, so that a file's strings cannot move the
// cursor.
void print_message(const char* data, size_t size)
{
	BMessage message;
	if (host_message_io::unflatten(message, data, size) != B_OK) {
		printf("    damaged: not a message\n");
		return;
	}
	if (message.IsEmpty()) {
		printf("    an empty message (what 0x%08x, no fields)\n", message.what);
		return;
	}
	char* text = NULL;
	size_t length = 0;
	FILE* dump = open_memstream(&text, &length);
	if (dump == NULL)
		throw std::bad_alloc();
	host_message_io::print(message, dump);
	// The stream sets text and length for good only when it is closed, so neither is used before
	// this.
	bool written = fclose(dump) == 0;
	// The buffer belongs to the caller once the stream is closed; it is owned before the result is
	// tested, so that the throw below frees it as well.
	std::unique_ptr<char, decltype(&free)> owned(text, &free);
	if (!written)
		throw std::bad_alloc();
	std::string shown = terminal_text(text, length);
	fwrite(shown.data(), 1, shown.size(), stdout);
}

// Shows at most the first 32 bytes, with "..." when there are more; a resource of exactly 32 bytes
// is shown whole.
void print_bytes(const char* data, size_t size)
{
	printf("   ");
	// Without the cast, a byte such as 0x80 could be widened as a negative char and print as
	// ffffff80.
	for (size_t i = 0; i < size && i < 32; i++)
		printf(" %02x", (unsigned char)data[i]);
	printf("%s\n", size > 32 ? " ..." : "");
}

bool list_resources(const char* path)
{
	BResources resources;
	status_t status = resources.SetTo(path);
	if (status != B_OK) {
		// Damage is told in words; other failures by the status's own words.
		const char* reason = host_resources_io::damage(resources);
		if (reason == NULL && status == B_BAD_VALUE)
			reason = "it is not a plain file";
		tool_error("listres", exit_failure, "%s: %s", printable_name(path).c_str(),
			reason != NULL ? reason : status_words(status).c_str());
		return false;
	}
	// The heading gives the count before any resource is listed, so they are walked once just to
	// count them; the first index refused equals the count.
	int32 count = 0;
	while (resources.GetResourceInfo(count, NULL, NULL, NULL, NULL))
		count++;
	printf("%s: %d resource%s\n", printable_name(path).c_str(), int(count), count == 1 ? "" : "s");
	for (int32 index = 0; index < count; index++) {
		type_code type;
		int32 id;
		const char* name;
		size_t size;
		resources.GetResourceInfo(index, &type, &id, &name, &size);
		// A type code given as a number starts with 0x and stays bare; one given as text is put in
		// quotes, as 'APPF'.
		std::string type_name = type_code_text(type);
		if (type_name.rfind("0x", 0) != 0)
			type_name = "'" + type_name + "'";
		printf("  %s %d %s, %zu bytes\n", type_name.c_str(), int(id),
			quoted(name, strlen(name)).c_str(), size);
		// The size is set anew along with the data, and the printers below check their values
		// against it.
		const char* data = static_cast<const char*>(resources.LoadResource(type, id, &size));
		if (type == B_MIME_STRING_TYPE || type == B_STRING_TYPE)
			print_string(data, size);
		else if (type == app_flags_resource_type)
			print_flags(data, size);
		else if (type == version_resource_type)
			print_versions(data, size);
		else if (type == B_LARGE_ICON_TYPE)
			print_icon(data, size, B_LARGE_ICON);
		else if (type == B_MINI_ICON_TYPE)
			print_icon(data, size, B_MINI_ICON);
		else if (type == B_MESSAGE_TYPE)
			print_message(data, size);
		else
			print_bytes(data, size);
	}
	return true;
}

int tool_main(int argc, char** argv)
{
	// A result of 0 or more is a finished exit status; a negative one means that the files are
	// still to be listed.
	int parsed = parse_help_option("listres", argc, argv, print_usage);
	if (parsed >= 0)
		return parsed;
	if (optind >= argc)
		return usage_error("listres", "no FILE given");
	bool all_listed = true;
	// The file is listed before all_listed is looked at, so that a failure does not skip the files
	// after it.
	for (int arg = optind; arg < argc; arg++)
		all_listed = list_resources(argv[arg]) && all_listed;
	return finish_output("listres", all_listed ? exit_ok : exit_failure);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool("listres", tool_main, argc, argv);
}
