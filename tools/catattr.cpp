/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Prints the value of one attribute of files.

#include <Node.h>
#include <fs_attr.h>

#include <cstdio>
#include <getopt.h>
#include <new>
#include <vector>

#include "AttributeTarget.h"
#include "ToolText.h"

namespace {

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: catattr [-P] [-r] ATTR FILE ...\n"
		"\n"
		"Prints the attribute ATTR of each FILE as \"FILE : TYPE : VALUE\", the value as\n"
		"listattr -l shows it.\n"
		"  -P  do not follow a symbolic link: read the link itself\n"
		"  -r  print the value's raw bytes alone, nothing else\n"
		"Exit status: 0 when every FILE had it; 1 when a FILE could not be opened or had\n"
		"no such attribute, or the output could not be written; 2 for a usage error.\n");
}

bool print_attribute(const char* path, const char* attribute, bool follow_links, bool raw)
{
	BNode node;
	status_t status = open_attribute_target(path, follow_links, &node);
	attr_info info;
	if (status == B_OK)
		status = node.GetAttrInfo(attribute, &info);
	std::vector<char> value;
	ssize_t read = 0;
	if (status == B_OK) {
		// One byte more than the value, so that an empty value has a buffer too.
		value.resize(size_t(info.size) + 1);
		read = node.ReadAttr(attribute, info.type, 0, value.data(), size_t(info.size));
		if (read < 0)
			status = status_t(read);
	}
	if (status != B_OK) {
		fprintf(stderr, "catattr: %s: %s: %s\n", printable_name(path).c_str(),
			printable_name(attribute).c_str(), status_words(status).c_str());
		return false;
	}
	if (raw) {
		fwrite(value.data(), 1, size_t(read), stdout);
		return true;
	}
	printf("%s : %s : %s\n", printable_name(path).c_str(), type_code_text(info.type).c_str(),
		value_text(info.type, value.data(), size_t(read)).c_str());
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
	while ((chosen = getopt_long(argc, argv, "+:hPr", options, NULL)) != -1) {
		switch (chosen) {
		case 'h':
			print_usage(stdout);
			return finish_output("catattr", 0);
		case 'P':
			follow_links = false;
			break;
		case 'r':
			raw = true;
			break;
		default:
			return report_option_error("catattr", chosen, argv);
		}
	}
	int arg = optind;
	if (arg >= argc)
		return usage_error("catattr", "no ATTR given");
	const char* attribute = argv[arg++];
	if (attribute[0] == '\0')
		return usage_error("catattr", "ATTR is empty");
	if (arg >= argc)
		return usage_error("catattr", "no FILE given");
	bool all_printed = true;
	for (; arg < argc; arg++)
		all_printed = print_attribute(argv[arg], attribute, follow_links, raw) && all_printed;
	return finish_output("catattr", all_printed ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool("catattr", tool_main, argc, argv);
}
