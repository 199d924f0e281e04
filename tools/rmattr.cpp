/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Removes an attribute, or every attribute whose name matches a pattern, from files.

#include <Node.h>
#include <StorageDefs.h>

#include <cstdio>
#include <fnmatch.h>
#include <getopt.h>
#include <string>
#include <vector>

#include "AttributeTarget.h"
#include "ToolText.h"

namespace {

const char* const tool = "rmattr";

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: rmattr [-P] [-p] ATTR FILE ...\n"
		"\n"
		"Removes the attribute ATTR from each FILE. A symbolic link is followed to the\n"
		"file it points at.\n" LINK_RULE_USAGE
		"  -p  take ATTR as a pattern (* ? [...], as the shell's) and remove every\n"
		"      attribute whose name it matches\n"
		"Exit status: 0 when it was removed from every FILE; 1 when a FILE could not be\n"
		"opened, had no such attribute (with -p: none that matches) or kept one; 2 for a\n"
		"usage error.\n");
}

// Says on standard error why name could not be removed from path.
void report_kept(const char* path, const char* name, status_t status)
{
	if (status == B_ENTRY_NOT_FOUND)
		tool_error(tool, exit_failure, "%s has no attribute %s", printable_name(path).c_str(),
			printable_name(name).c_str());
	else
		tool_error(tool, exit_failure, "%s: %s: %s", printable_name(path).c_str(),
			printable_name(name).c_str(), status_words(status).c_str());
}

// The names of the node's attributes that pattern matches, taken before any is removed:
// removing while walking them would change the walk. False, with a message, when they
// cannot be listed or the pattern cannot be matched.
bool matching_names(
	const char* path, BNode& node, const char* pattern, std::vector<std::string>* matching)
{
	char name[B_ATTR_NAME_LENGTH];
	status_t listed;
	while ((listed = node.GetNextAttrName(name)) == B_OK) {
		int matched = fnmatch(pattern, name, 0);
		if (matched == 0) {
			matching->push_back(name);
		} else if (matched != FNM_NOMATCH) {
			tool_error(tool, exit_failure, "%s is not a pattern that can be matched",
				printable_name(pattern).c_str());
			return false;
		}
	}
	if (listed != B_ENTRY_NOT_FOUND) {
		tool_error(tool, exit_failure, "%s: cannot list its attributes: %s",
			printable_name(path).c_str(), status_words(listed).c_str());
		return false;
	}
	return true;
}

// Removes the attribute, or with a pattern every one that matches, from the file; false,
// with a message, when that fails or the file has no such attribute (none that matches).
bool remove_from(const char* path, const char* attribute, bool follow_links, bool pattern)
{
	BNode node;
	status_t status = open_attribute_target(path, follow_links, &node);
	if (status != B_OK) {
		tool_error(tool, exit_failure, "%s: %s", printable_name(path).c_str(),
			status_words(status).c_str());
		return false;
	}
	if (!pattern) {
		status = node.RemoveAttr(attribute);
		if (status != B_OK)
			report_kept(path, attribute, status);
		return status == B_OK;
	}
	std::vector<std::string> matching;
	if (!matching_names(path, node, attribute, &matching))
		return false;
	if (matching.empty()) {
		tool_error(tool, exit_failure, "%s has no attribute that matches %s",
			printable_name(path).c_str(), printable_name(attribute).c_str());
		return false;
	}
	bool all_removed = true;
	for (const std::string& found : matching) {
		status = node.RemoveAttr(found.c_str());
		if (status != B_OK) {
			report_kept(path, found.c_str(), status);
			all_removed = false;
		}
	}
	return all_removed;
}

int tool_main(int argc, char** argv)
{
	bool follow_links = true, pattern = false;
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0},
	};
	opterr = 0;
	int chosen;
	while ((chosen = getopt_long(argc, argv, "+:hPp", options, NULL)) != -1) {
		switch (chosen) {
		case 'h':
			print_usage(stdout);
			return finish_output(tool, exit_ok);
		case 'P':
			follow_links = false;
			break;
		case 'p':
			pattern = true;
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
	bool all_removed = true;
	for (; arg < argc; arg++)
		all_removed = remove_from(argv[arg], attribute, follow_links, pattern) && all_removed;
	return finish_output(tool, all_removed ? exit_ok : exit_failure);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool(tool, tool_main, argc, argv);
}
