/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Prints the value of one attribute of files.

#include <Node.h>
#include <fs_attr.h>

#include <cstdio>
#include <getopt.h>
#include <string>
#include <vector>

#include "AttributeTarget.h"
#include "ToolText.h"

namespace {

// Reads one named attribute from each FILE in turn and prints it, either as a decoded line or as
// raw bytes. For each operand print_attribute opens the node, reads the whole value and writes it
// out, and report_unread words the failures to read. A FILE that fails gives a message and a false
// result, and tool_main goes on to the next, keeping the failure for the exit status.
const char* const tool = "catattr";

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: catattr [-P] [-r] ATTR FILE ...\n"
		"\n"
		"Prints the attribute ATTR of each FILE as \"FILE : TYPE : VALUE\": the whole\n"
		"value, never cut, decoded as listattr -l decodes it (a rectangle or integer as\n"
		"numbers, text as text, other bytes in hex). A symbolic link is followed to the\n"
		"file it points at.\n" LINK_RULE_USAGE
		"  -r  print the value's raw bytes alone, nothing else\n"
		"Exit status: 0 when every FILE had it; 1 when a FILE could not be opened or had\n"
		"no such attribute, or the output could not be written; 2 for a usage error.\n");
}

// Says on standard error why the value of attribute in path could not be printed.
void report_unread(const char* path, const char* attribute, status_t status)
{
	// Held in named strings because the pointers from c_str are used in the branches below. The
	// status that tool_error returns is dropped, as the caller's false carries the failure.
	std::string file = printable_name(path), name = printable_name(attribute);
	if (status == B_ENTRY_NOT_FOUND)
		tool_error(tool, exit_failure, "%s has no attribute %s", file.c_str(), name.c_str());
	else if (status == B_BUSY)
		tool_error(tool, exit_failure, "%s: %s: its value kept changing while it was read",
			file.c_str(), name.c_str());
	else
		tool_error(tool, exit_failure, "%s: %s: %s", file.c_str(), name.c_str(),
			status_words(status).c_str());
}

bool print_attribute(const char* path, const char* attribute, bool follow_links, bool raw)
{
	BNode node;
	status_t status = open_attribute_target(path, follow_links, &node);
	if (status != B_OK) {
		tool_error(tool, exit_failure, "%s: %s", printable_name(path).c_str(),
			status_words(status).c_str());
		return false;
	}
	attr_info info;
	std::vector<char> value;
	status = read_whole_attribute(node, attribute, &info, &value);
	if (status != B_OK) {
		report_unread(path, attribute, status);
		return false;
	}
	if (raw) {
		// No newline or separator is added, so the values of several files run together. A failed
		// write is not tested here; finish_output answers for the output at the end.
		fwrite(value.data(), 1, value.size(), stdout);
		return true;
	}
	// The last argument asks for the whole value, where value_text would otherwise cut long text
	// or hex.
	printf("%s : %s : %s\n", printable_name(path).c_str(), type_code_text(info.type).c_str(),
		value_text(info.type, value.data(), value.size(), true).c_str());
	return true;
}

int tool_main(int argc, char** argv)
{
	bool follow_links = true, raw = false;
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0},
	};
	opterr = 0;
	int chosen;
	// The "+" ends the options at ATTR, so a later "-r" is taken as a FILE. The ":" makes
	// getopt_long tell a missing value from an unknown option, as report_option_error expects.
	while ((chosen = getopt_long(argc, argv, "+:hPr", options, NULL)) != -1) {
		switch (chosen) {
		case 'h':
			print_usage(stdout);
			return finish_output(tool, exit_ok);
		case 'P':
			follow_links = false;
			break;
		case 'r':
			raw = true;
			break;
		default:
			return report_option_error(tool, chosen, argv);
		}
	}
	int arg = optind;
	if (arg >= argc)
		return usage_error(tool, "no ATTR given");
	const char* attribute = argv[arg++];
	if (attribute[0] == '\0')
		return usage_error(tool, "ATTR is empty");
	if (arg >= argc)
		return usage_error(tool, "no FILE given");
	bool all_printed = true;
	// The call stands before the && so that it is made for each FILE; the other way round, the
	// first failure would stop the rest from being printed.
	for (; arg < argc; arg++)
		all_printed = print_attribute(argv[arg], attribute, follow_links, raw) && all_printed;
	return finish_output(tool, all_printed ? exit_ok : exit_failure);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool(tool, tool_main, argc, argv);
}
