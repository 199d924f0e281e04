/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Attaches resources to a file as the platform's xres does: the resources of each resource
// file given, in order, replace those the output had, after the data of a program or add-on,
// or as the whole of a resource file. The build runs it on each program and add-on module.

#include <File.h>
#include <Resources.h>

#include <cstdio>
#include <getopt.h>
#include <string>
#include <vector>

#include "HostResources.h"
#include "ToolText.h"

namespace {

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: host-xres -o OUTPUT RESOURCES ...\n"
		"\n"
		"Writes the resources of each RESOURCES file, in order, into OUTPUT in place of\n"
		"those it held: after the data of a program or add-on, which stays as it is, or as\n"
		"the whole of a resource file. A later resource of the same type and id replaces an\n"
		"earlier one; with no resource at all, OUTPUT is left as it is.\n"
		"Exit status: 0, 1 when a file cannot be read or OUTPUT cannot be written, 2 for bad\n"
		"usage.\n");
}

struct attached
{
	type_code type;
	int32 id;
	std::string name;
	std::string data;
};

int tool_main(int argc, char** argv)
{
	const option long_options[] = {
		{"output", required_argument, NULL, 'o'},
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0},
	};
	const char* output = NULL;
	int chosen;
	while ((chosen = getopt_long(argc, argv, "+:o:h", long_options, NULL)) != -1) {
		switch (chosen) {
		case 'o':
			output = optarg;
			break;
		case 'h':
			print_usage(stdout);
			return finish_output("host-xres", exit_ok);
		default:
			return report_option_error("host-xres", chosen, argv);
		}
	}
	if (output == NULL)
		return usage_error("host-xres", "-o OUTPUT is needed");
	if (optind >= argc)
		return usage_error("host-xres", "no RESOURCES file given");

	// Every input is read before the output is touched, so that a bad input changes nothing.
	std::vector<attached> all;
	for (int arg = optind; arg < argc; arg++) {
		BResources input;
		status_t status = input.SetTo(argv[arg]);
		if (status != B_OK) {
			const char* reason = host_resources_io::damage(input);
			return tool_error("host-xres", exit_failure, "%s: %s",
				printable_name(argv[arg]).c_str(),
				reason != NULL ? reason : status_words(status).c_str());
		}
		type_code type;
		int32 id;
		const char* name;
		size_t size;
		for (int32 index = 0; input.GetResourceInfo(index, &type, &id, &name, &size); index++) {
			const char* data = static_cast<const char*>(input.LoadResource(type, id, &size));
			all.push_back({type, id, name, std::string(data, size)});
		}
	}

	// As with the platform's xres, no resource to attach leaves the output as it is.
	if (all.empty())
		return finish_output("host-xres", exit_ok);
	BFile file(output, B_READ_WRITE);
	BResources resources;
	status_t status = file.InitCheck();
	if (status == B_OK)
		status = resources.SetTo(&file, true);
	for (const attached& item : all) {
		if (status == B_OK)
			status = resources.AddResource(
				item.type, item.id, item.data.data(), item.data.size(), item.name.c_str());
	}
	if (status == B_OK)
		status = resources.Sync();
	if (status != B_OK) {
		const char* reason = host_resources_io::damage(resources);
		return tool_error("host-xres", exit_failure, "%s: cannot be written (%s)",
			printable_name(output).c_str(), reason != NULL ? reason : status_words(status).c_str());
	}
	return finish_output("host-xres", exit_ok);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool("host-xres", tool_main, argc, argv);
}
