/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Lists the attributes of nodes: type code, size and name, and with -l the value.

#include <Node.h>
#include <StorageDefs.h>
#include <fs_attr.h>

#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

#include "ToolText.h"

namespace {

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
			printf("%s", value_text(info.type, value.data(), value.size()).c_str());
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
