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

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: rmattr [-P] [-p] ATTR FILE ...\n"
		"\n"
		"Removes the attribute ATTR from each FILE.\n"
		"  -P  do not follow a symbolic link: work on the link itself\n"
		"  -p  take ATTR as a pattern (* ? [...], as the shell's) and remove every\n"
		"      attribute whose name it matches\n"
		"Exit status: 0 when it was removed from every FILE; 1 when a FILE could not be\n"
		"opened, had no such attribute or kept one; 2 for a usage error.\n");
}

// Removes the attribute, or with a pattern every one that matches, from the file; false,
// with a message, when that fails or, without a pattern, the file has no such attribute.
bool remove_from(const char* path, const char* attribute, bool follow_links, bool pattern)
{
	BNode node;
	status_t status = open_attribute_target(path, follow_links, &node);
	if (status != B_OK) {
		fprintf(
			stderr, "rmattr: %s: %s\n", printable_name(path).c_str(), status_words(status).c_str());
		return false;
	}
	if (!pattern) {
		status = node.RemoveAttr(attribute);
		if (status != B_OK) {
			fprintf(stderr, "rmattr: %s: %s: %s\n", printable_name(path).c_str(),
				printable_name(attribute).c_str(), status_words(status).c_str());
			return false;
		}
		return true;
	}
	// The names are taken first: removing while walking them would change the walk.
	std::vector<std::string> matching;
	char name[B_ATTR_NAME_LENGTH];
	status_t listed;
	while ((listed = node.GetNextAttrName(name)) == B_OK) {
		if (fnmatch(attribute, name, 0) == 0)
			matching.push_back(name);
	}
	if (listed != B_ENTRY_NOT_FOUND) {
		fprintf(stderr, "rmattr: %s: cannot list its attributes: %s\n",
			printable_name(path).c_str(), status_words(listed).c_str());
		return false;
	}
	bool all_removed = true;
	for (const std::string& found : matching) {
		status = node.RemoveAttr(found.c_str());
		if (status != B_OK) {
			fprintf(stderr, "rmattr: %s: %s: %s\n", printable_name(path).c_str(),
				printable_name(found).c_str(), status_words(status).c_str());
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
			return finish_output("rmattr", 0);
		case 'P':
			follow_links = false;
			break;
		case 'p':
			pattern = true;
			break;
		default:
			return report_option_error("rmattr", chosen, argv);
		}
	}
	int arg = optind;
	if (arg >= argc)
		return usage_error("rmattr", "no ATTR given");
	const char* attribute = argv[arg++];
	if (attribute[0] == '\0')
		return usage_error("rmattr", "ATTR is empty");
	if (arg >= argc)
		return usage_error("rmattr", "no FILE given");
	bool all_removed = true;
	for (; arg < argc; arg++)
		all_removed = remove_from(argv[arg], attribute, follow_links, pattern) && all_removed;
	return finish_output("rmattr", all_removed ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool("rmattr", tool_main, argc, argv);
}
