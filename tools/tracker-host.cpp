/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Loads a Tracker add-on module and calls its process_refs once, the way the Tracker does
// when the add-on is picked from a window's add-on menu.

#include <Entry.h>
#include <Message.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <getopt.h>
#include <link.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ToolText.h"

namespace {

const int exit_usage = 2;
const int exit_module = 2;
const int exit_output = 1;
// A list entry is a path; one longer is no entry but a runaway list. So is a list of more
// entries, empty ones included, than any selection holds.
const size_t longest_entry = PATH_MAX - 1;
const size_t most_list_entries = 1000000;
const uint32 refs_received = 0x52524356; // 'RRCV', what the Tracker's selection message says

typedef void (*process_refs_function)(entry_ref, BMessage*, void*);

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: tracker-host [--window DIR] [--entries-from FILE [-0]] ADDON [ENTRY ...]\n"
		"\n"
		"Calls the process_refs of the add-on ADDON once, as the Tracker does: the window's\n"
		"folder is DIR (default: the current folder) and the selection is ENTRY ... in the\n"
		"order given, followed by the entries read from FILE ('-' for standard input), one\n"
		"path a line (a CR before the line end belongs to the line end), or separated by\n"
		"NUL characters with -0; empty entries select nothing. Standard output is the\n"
		"add-on's own.\n"
		"\n"
		"ADDON is the path of a module, or a name such as KeswoldCopy that is looked up in\n"
		"the folders of TRACKER_ADDON_PATH (separated by ':'), then in the add-on folder\n"
		"installed with tracker-host (" KESWOLD_INSTALLED_ADDON_DIR " from its own folder),\n"
		"then in the build tree's.\n"
		"\n"
		"Exit status: 0 once process_refs has returned; 1 when the add-on's output could\n"
		"not be written; 2 for a usage error (a selection list that cannot be read, an\n"
		"entry that names nothing or is longer than a path) or an add-on that cannot be\n"
		"found or loaded, or has no process_refs.\n");
}

bool is_file(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string program_folder()
{
	std::vector<char> buffer(4096);
	ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
	if (length <= 0)
		return std::string();
	std::string path(buffer.data(), size_t(length));
	return path.substr(0, path.find_last_of('/'));
}

std::vector<std::string> addon_folders()
{
	std::vector<std::string> folders;
	if (const char* configured = getenv("TRACKER_ADDON_PATH")) {
		std::string list = configured;
		size_t start = 0;
		while (start <= list.size()) {
			size_t end = list.find(':', start);
			if (end == std::string::npos)
				end = list.size();
			if (end > start)
				folders.push_back(list.substr(start, end - start));
			start = end + 1;
		}
	}
	// An installed tracker-host takes the modules installed with it before those of the
	// build tree it was made in.
	std::string here = program_folder();
	if (!here.empty())
		folders.push_back(here + "/" KESWOLD_INSTALLED_ADDON_DIR);
	folders.push_back(KESWOLD_BUILD_ADDON_DIR);
	return folders;
}

// A path names a module as it is; a bare name is looked up in the add-on folders.
bool find_module(const std::string& addon, std::string* path)
{
	if (addon.find('/') != std::string::npos) {
		*path = addon;
		return true;
	}
	for (const std::string& folder : addon_folders()) {
		for (const std::string& file : {addon + ".so", addon}) {
			if (is_file(folder + "/" + file)) {
				*path = folder + "/" + file;
				return true;
			}
		}
	}
	return false;
}

// Adds the entry that path names to the selection; false, with a message, when it names none.
bool add_entry(BMessage* msg, const char* path, entry_ref* ref)
{
	status_t status = get_ref_for_path(path, ref);
	if (status != B_OK) {
		fprintf(stderr, "tracker-host: no entry for %s: %s\n", path, status_text(status));
		return false;
	}
	msg->AddRef("refs", ref);
	return true;
}

// Every entry of the list, or none: a list that cannot be read whole is an error, never a
// shorter selection.
bool add_entries_from(const std::string& source, bool nul_separated, BMessage* msg)
{
	std::unique_ptr<FILE, decltype(&fclose)> file(NULL, fclose);
	FILE* in = stdin;
	const char* shown = source == "-" ? "standard input" : source.c_str();
	if (source != "-") {
		file.reset(fopen(source.c_str(), "rb"));
		if (!file) {
			fprintf(stderr, "tracker-host: cannot read %s: %s\n", shown, strerror(errno));
			return false;
		}
		in = file.get();
	}
	struct stat st;
	if (fstat(fileno(in), &st) != 0) {
		fprintf(stderr, "tracker-host: cannot read %s: %s\n", shown, strerror(errno));
		return false;
	}
	if (S_ISDIR(st.st_mode)) {
		fprintf(stderr, "tracker-host: cannot read %s: it is a folder\n", shown);
		return false;
	}
	char delimiter = nul_separated ? '\0' : '\n';
	std::string entry;
	entry_ref ref;
	size_t number = 1;
	bool ended = false;
	while (!ended) {
		errno = 0;
		int c = getc_unlocked(in);
		if (c == EOF) {
			if (ferror(in)) {
				fprintf(stderr, "tracker-host: cannot read %s: %s\n", shown,
					strerror(errno != 0 ? errno : EIO));
				return false;
			}
			ended = true;
		} else if (char(c) != delimiter) {
			if (c == '\0') {
				fprintf(stderr,
					"tracker-host: %s, line %zu: a path with a NUL character (NUL-separated "
					"lists take -0)\n",
					shown, number);
				return false;
			}
			if (entry.size() == longest_entry) {
				fprintf(stderr,
					"tracker-host: %s, %s %zu: an entry longer than a path can be (%zu bytes)\n",
					shown, nul_separated ? "entry" : "line", number, longest_entry);
				return false;
			}
			entry += char(c);
			continue;
		}
		if (ended && entry.empty())
			break;
		if (!nul_separated && !entry.empty() && entry.back() == '\r')
			entry.pop_back();
		if (number > most_list_entries) {
			fprintf(
				stderr, "tracker-host: %s holds more than %zu entries\n", shown, most_list_entries);
			return false;
		}
		if (!entry.empty() && !add_entry(msg, entry.c_str(), &ref))
			return false;
		entry.clear();
		number++;
	}
	return true;
}

// The module's process_refs, or NULL with a message when it has none that is a function.
process_refs_function find_process_refs(void* handle, const std::string& module)
{
	void* symbol = dlsym(handle, "process_refs");
	if (symbol == NULL) {
		fprintf(stderr, "tracker-host: %s is not a Tracker add-on: it has no process_refs\n",
			module.c_str());
		return NULL;
	}
	Dl_info info;
	void* found = NULL;
	bool described = dladdr1(symbol, &info, &found, RTLD_DL_SYMENT) != 0 && found != NULL;
	const ElfW(Sym)* entry = static_cast<const ElfW(Sym)*>(found);
	if (!described || ELF64_ST_TYPE(entry->st_info) != STT_FUNC) {
		fprintf(stderr,
			"tracker-host: %s is not a Tracker add-on: its process_refs is not a function\n",
			module.c_str());
		return NULL;
	}
	return reinterpret_cast<process_refs_function>(symbol);
}

} // namespace

namespace {

int tool_main(int argc, char** argv)
{
	std::string window = ".";
	std::string entries_from;
	bool nul_separated = false;
	enum { option_window = 1000, option_entries_from };
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{"window", required_argument, NULL, option_window},
		{"entries-from", required_argument, NULL, option_entries_from},
		{NULL, 0, NULL, 0},
	};
	// The first argument that is not an option is the add-on; all after it are entries.
	opterr = 0;
	int chosen;
	while ((chosen = getopt_long(argc, argv, "+:h0", options, NULL)) != -1) {
		switch (chosen) {
		case 'h':
			print_usage(stdout);
			return finish_output("tracker-host", 0);
		case option_window:
			window = optarg;
			break;
		case option_entries_from:
			if (optarg[0] == '\0')
				return usage_error("tracker-host",
					"--entries-from needs a file ('-' for standard input), not an empty value");
			entries_from = optarg;
			break;
		case '0':
			nul_separated = true;
			break;
		default:
			return report_option_error("tracker-host", chosen, argv);
		}
	}
	int arg = optind;
	if (arg >= argc)
		return usage_error("tracker-host", "no add-on named");
	if (nul_separated && entries_from.empty())
		return usage_error("tracker-host", "-0 goes with --entries-from");
	std::string addon = argv[arg++];

	entry_ref dir_ref;
	status_t status = get_ref_for_path(window.c_str(), &dir_ref);
	if (status != B_OK) {
		fprintf(stderr, "tracker-host: no entry for the window's folder %s: %s\n", window.c_str(),
			status_text(status));
		return exit_usage;
	}
	BMessage msg(refs_received);
	entry_ref ref;
	for (; arg < argc; arg++) {
		if (!add_entry(&msg, argv[arg], &ref))
			return exit_usage;
	}
	if (!entries_from.empty() && !add_entries_from(entries_from, nul_separated, &msg))
		return exit_usage;

	std::string module;
	if (!find_module(addon, &module)) {
		fprintf(stderr,
			"tracker-host: cannot find the add-on %s in TRACKER_ADDON_PATH, the "
			"installed add-on folder or %s\n",
			addon.c_str(), KESWOLD_BUILD_ADDON_DIR);
		return exit_module;
	}
	void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == NULL) {
		fprintf(stderr, "tracker-host: cannot load %s: %s\n", module.c_str(), dlerror());
		return exit_module;
	}
	process_refs_function process_refs = find_process_refs(handle, module);
	if (process_refs == NULL) {
		dlclose(handle);
		return exit_module;
	}

	// Long selections print a lot; into a file or a pipe it goes in large pieces.
	if (!isatty(STDOUT_FILENO))
		setvbuf(stdout, NULL, _IOFBF, 1 << 16);
	process_refs(dir_ref, &msg, NULL);
	int written = finish_output("tracker-host", 0);
	dlclose(handle);
	return written == 0 ? 0 : exit_output;
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool("tracker-host", tool_main, argc, argv);
}
