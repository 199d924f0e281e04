/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Lists the attributes of nodes: type code, size and name, and with -l the value.

#include <Node.h>
#include <Rect.h>
#include <StorageDefs.h>
#include <TypeConstants.h>
#include <fs_attr.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

#include "ToolText.h"

namespace {

const size_t longest_text = 64;
const size_t longest_hex = 32;

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: listattr [-l] PATH ...\n"
		"\n"
		"Lists each attribute of each node: its type code, its size in bytes and its\n"
		"name; with -l also its value (a rectangle or integer decoded, text as text,\n"
		"other bytes in hex, long values cut short with \"...\").\n"
		"Exit status: 0 when every node was listed; 1 when a node or an attribute could\n"
		"not be read, or the output could not be written; 2 for a usage error.\n");
}

// The length of the UTF-8 character that starts at text[0], of at most left bytes; 0 for a
// byte that starts none (a stray continuation byte, an overlong or cut sequence, a
// surrogate, or past U+10FFFF).
size_t utf8_length(const unsigned char* text, size_t left)
{
	unsigned char lead = text[0];
	size_t length = lead >= 0xc2 && lead <= 0xdf ? 2
		: lead >= 0xe0 && lead <= 0xef            ? 3
		: lead >= 0xf0 && lead <= 0xf4            ? 4
												  : 0;
	if (length == 0 || length > left)
		return 0;
	for (size_t i = 1; i < length; i++) {
		if ((text[i] & 0xc0) != 0x80)
			return 0;
	}
	unsigned char second = text[1];
	if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) ||
		(lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
		return 0;
	return length;
}

void print_value(type_code type, const std::vector<char>& value)
{
	if (type == B_RECT_TYPE && value.size() == sizeof(BRect)) {
		BRect rect;
		memcpy(&rect, value.data(), sizeof(rect));
		printf(
			"BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)", rect.left, rect.top, rect.right, rect.bottom);
	} else if (type == B_INT32_TYPE && value.size() == sizeof(int32)) {
		int32 number;
		memcpy(&number, value.data(), sizeof(number));
		printf("%" B_PRId32 " (0x%08" PRIx32 ")", number, uint32(number));
	} else if (type == B_STRING_TYPE || type == B_MIME_STRING_TYPE || type == B_MIME_TYPE) {
		size_t length = value.size();
		if (length > 0 && value[length - 1] == '\0')
			length--;
		// Text as text: printable ASCII and valid UTF-8 as they are, anything else escaped;
		// cut at a character's end.
		const unsigned char* text = reinterpret_cast<const unsigned char*>(value.data());
		putchar('"');
		size_t i = 0;
		while (i < length && i < longest_text) {
			unsigned char c = text[i];
			size_t character = c >= 0x80 ? utf8_length(text + i, length - i) : 0;
			if (character > 0) {
				fwrite(text + i, 1, character, stdout);
				i += character;
			} else {
				if (isprint(c) && c != '"' && c != '\\')
					putchar(c);
				else
					printf("\\x%02x", c);
				i++;
			}
		}
		putchar('"');
		if (i < length)
			printf("...");
	} else {
		for (size_t i = 0; i < value.size() && i < longest_hex; i++)
			printf("%s%02x", i == 0 ? "" : " ", (unsigned char)value[i]);
		if (value.size() > longest_hex)
			printf(" ...");
	}
}

bool list_node(const char* path, bool with_values)
{
	BNode node(path);
	if (node.InitCheck() != B_OK) {
		fprintf(stderr, "listattr: %s: %s\n", printable_name(path).c_str(),
			status_words(node.InitCheck()).c_str());
		return false;
	}
	bool all_read = true;
	char name[B_ATTR_NAME_LENGTH];
	status_t listed;
	while ((listed = node.GetNextAttrName(name)) == B_OK) {
		attr_info info;
		status_t status = node.GetAttrInfo(name, &info);
		if (status != B_OK) {
			fprintf(stderr, "listattr: %s: %s: %s\n", printable_name(path).c_str(),
				printable_name(name).c_str(), status_words(status).c_str());
			all_read = false;
			continue;
		}
		printf("%-10s %8" B_PRIdOFF "  %s", type_code_text(info.type).c_str(), info.size,
			printable_name(name).c_str());
		if (with_values) {
			// One byte more than the value, so that an empty value has a buffer too.
			std::vector<char> value(size_t(info.size) + 1);
			ssize_t read = node.ReadAttr(name, info.type, 0, value.data(), size_t(info.size));
			if (read < 0) {
				printf("\n");
				fprintf(stderr, "listattr: %s: %s: %s\n", printable_name(path).c_str(),
					printable_name(name).c_str(), status_words(status_t(read)).c_str());
				all_read = false;
				continue;
			}
			value.resize(size_t(read));
			printf("  ");
			print_value(info.type, value);
		}
		printf("\n");
	}
	if (listed != B_ENTRY_NOT_FOUND) {
		fprintf(stderr, "listattr: %s: cannot list its attributes: %s\n",
			printable_name(path).c_str(), status_words(listed).c_str());
		all_read = false;
	}
	return all_read;
}

} // namespace

namespace {

int tool_main(int argc, char** argv)
{
	bool with_values = false;
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0},
	};
	opterr = 0;
	int chosen;
	while ((chosen = getopt_long(argc, argv, "+:hl", options, NULL)) != -1) {
		switch (chosen) {
		case 'h':
			print_usage(stdout);
			return finish_output("listattr", 0);
		case 'l':
			with_values = true;
			break;
		default:
			return report_option_error("listattr", chosen, argv);
		}
	}
	int arg = optind;
	if (arg >= argc)
		return usage_error("listattr", "no PATH given");
	bool several = argc - arg > 1;
	bool all_read = true;
	for (; arg < argc; arg++) {
		if (several)
			printf("%s:\n", argv[arg]);
		all_read = list_node(argv[arg], with_values) && all_read;
	}
	return finish_output("listattr", all_read ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool("listattr", tool_main, argc, argv);
}
