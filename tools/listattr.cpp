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

#include "AttributeTarget.h"
#include "ToolText.h"

namespace {

// Options are parsed once; each PATH is then opened as a node, its attribute names are walked, and
// each attribute is printed as it is reached. A failure is reported where it happens and travels
// back as false through list_attribute and list_node to tool_main, which turns it into the exit
// status, so one unreadable attribute or node does not stop the rest.
const char* const tool = "listattr";

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: listattr [-P] [-l] PATH ...\n"
		"\n"
		"Lists each attribute of each node: its type code, its size in bytes and its\n"
		"name; with -l also its value (a rectangle or integer decoded, text as text,\n"
		"other bytes in hex, long values cut short with \"...\"). A symbolic link is\n"
		"followed to the node it points at.\n" LINK_RULE_USAGE "  -l  show each value too\n"
		"Exit status: 0 when every node was listed; 1 when a node or an attribute could\n"
		"not be read, or the output could not be written; 2 for a usage error.\n");
}

// Lists one attribute; false, with a message, when it cannot be read.
bool list_attribute(const char* path, const BNode& node, const char* name, bool with_values)
{
	attr_info info;
	std::vector<char> value;
	// Without -l only the type and size are fetched, and value stays empty.
	status_t status = with_values ? read_whole_attribute(node, name, &info, &value)
								  : node.GetAttrInfo(name, &info);
	if (status != B_OK) {
		tool_error(tool, exit_failure, "%s: %s: %s", printable_name(path).c_str(),
			printable_name(name).c_str(),
			status == B_BUSY ? "its value kept changing while it was read"
							 : status_words(status).c_str());
		return false;
	}
	// The widths are minimums: a size of 16 gets six spaces before it, while a longer type or size
	// is printed whole and pushes the name to the right.
	printf("%-10s %8" B_PRIdOFF "  %s", type_code_text(info.type).c_str(), info.size,
		printable_name(name).c_str());
	if (with_values)
		printf("  %s", value_text(info.type, value.data(), value.size()).c_str());
	printf("\n");
	return true;
}

bool list_node(const char* path, bool follow_links, bool with_values)
{
	BNode node;
	status_t status = open_attribute_target(path, follow_links, &node);
	if (status != B_OK) {
		tool_error(tool, exit_failure, "%s: %s", printable_name(path).c_str(),
			status_words(status).c_str());
		return false;
	}
	bool all_read = true;
	char name[B_ATTR_NAME_LENGTH];
	status_t listed;
	// The node keeps the position of the walk. list_attribute stands before all_read, since &&
	// would otherwise skip every attribute after the first failure.
	while ((listed = node.GetNextAttrName(name)) == B_OK)
		all_read = list_attribute(path, node, name, with_values) && all_read;
	// B_ENTRY_NOT_FOUND is the normal end of the walk; after any other status the lines already
	// printed stand, but the node counts as not read.
	if (listed != B_ENTRY_NOT_FOUND) {
		tool_error(tool, exit_failure, "%s: cannot list its attributes: %s",
			printable_name(path).c_str(), status_words(listed).c_str());
		all_read = false;
	}
	return all_read;
}

int tool_main(int argc, char** argv)
{
	bool follow_links = true, with_values = false;
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0},
	};
	opterr = 0;
	int chosen;
	// The leading '+' ends the options at the first PATH, so in "listattr file -l" the -l is a
	// second path.
	while ((chosen = getopt_long(argc, argv, "+:hPl", options, NULL)) != -1) {
		switch (chosen) {
		case 'h':
			print_usage(stdout);
			return finish_output(tool, exit_ok);
		case 'P':
			follow_links = false;
			break;
		case 'l':
			with_values = true;
			break;
		default:
			return report_option_error(tool, chosen, argv);
		}
	}
	int arg = optind;
	if (arg >= argc)
		return usage_error(tool, "no PATH given");
	bool several = argc - arg > 1;
	bool all_read = true;
	for (; arg < argc; arg++) {
		// The heading comes before the node is opened, so it also appears for one that fails.
		if (several)
			printf("%s:\n", printable_name(argv[arg]).c_str());
		all_read = list_node(argv[arg], follow_links, with_values) && all_read;
	}
	return finish_output(tool, all_read ? exit_ok : exit_failure);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool(tool, tool_main, argc, argv);
}
