/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Loads a Tracker add-on module and calls its process_refs once, the way the Tracker does
// when the add-on is picked from a window's add-on menu.

#include <Entry.h>
#include <Message.h>

#include <StorageDefs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <getopt.h>
#include <link.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ToolText.h"

namespace {

const char* const tool = "tracker-host";

// An add-on that cannot be found or loaded ends as a usage error does.
const int exit_module = exit_usage;
// A list entry is a path; one longer is no entry but a runaway list. So is a list of more
// entries, empty ones included, than any selection holds.
const size_t longest_entry = PATH_MAX - 1;
const size_t most_list_entries = 1000000;
const uint32 refs_received = 0x52524356; // 'RRCV', what the Tracker's selection message says

typedef void (*process_refs_function)(entry_ref, BMessage*, void*);

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: tracker-host [--window DIR] [--entries-from FILE [-0]] [--allow-missing]\n"
		"                    ADDON [ENTRY ...]\n"
		"\n"
		"Calls the process_refs of the add-on ADDON once, as the Tracker does: the window's\n"
		"folder is DIR (default: the current folder) and the selection is ENTRY ... in the\n"
		"order given, followed by the entries read from FILE ('-' for standard input), one\n"
		"path a line (a CR before the line end belongs to the line end), or separated by\n"
		"NUL characters with -0; empty entries select nothing. Every entry must\n"
		"exist, and DIR must be a folder, as in the Tracker; --allow-missing passes\n"
		"missing entries on, as the Tracker does with an entry that goes before the\n"
		"add-on runs, but only in a folder that exists: an entry is named by its\n"
		"folder. Standard output is the add-on's own.\n"
		"\n"
		"ADDON is the path of a module (such as add-ons/Tracker/KeswoldCopy.so), or a name\n"
		"such as KeswoldCopy that is looked up in the folders of TRACKER_ADDON_PATH\n"
		"(separated by ':'), then in the add-on folder installed with tracker-host\n"
		"(" KESWOLD_INSTALLED_ADDON_PLACE "), then in the build tree's\n"
		"(" KESWOLD_BUILD_ADDON_DIR " from its own folder).\n"
		"\n"
		"Exit status: 0 once process_refs has returned; 1 when the add-on's output could\n"
		"not be written; 2 for a usage error (a selection list that cannot be read, an\n"
		"entry that names nothing or is longer than a path, a DIR that is no folder)\n"
		"or an add-on that cannot be found or loaded, or has no process_refs.\n");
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
	// The modules installed with tracker-host, then those beside it in a build tree; both
	// are found from its own folder, so that a copy elsewhere loads neither, unless the
	// install put the modules into an absolute folder of their own.
	const std::string installed = KESWOLD_INSTALLED_ADDON_DIR;
	const bool installed_absolute = !installed.empty() && installed[0] == '/';
	if (installed_absolute)
		folders.push_back(installed);
	std::string here = program_folder();
	if (!here.empty()) {
		if (!installed_absolute)
			folders.push_back(here + "/" + installed);
		folders.push_back(here + "/" KESWOLD_BUILD_ADDON_DIR);
	}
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

// The names of the add-on modules in the add-on folders, separated by ", ".
std::string addons_found()
{
	std::vector<std::string> names;
	for (const std::string& folder : addon_folders()) {
		auto close_listing = [](DIR* listing) { closedir(listing); };
		std::unique_ptr<DIR, decltype(close_listing)> listing(
			opendir(folder.c_str()), close_listing);
		if (!listing)
			continue;
		while (const dirent* entry = readdir(listing.get())) {
			std::string name = entry->d_name;
			if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 &&
				is_file(folder + "/" + name))
				names.push_back(name.substr(0, name.size() - 3));
		}
	}
	std::sort(names.begin(), names.end());
	names.erase(std::unique(names.begin(), names.end()), names.end());
	std::string text;
	for (const std::string& name : names)
		text += (text.empty() ? "" : ", ") + printable_name(name);
	return text;
}

// Makes the selection's refs. The folder part of an entry is resolved once for the entries
// that share it; each entry is then looked at once, so that one that names nothing is
// refused, as the Tracker never hands an add-on an entry that is not there.
class selection
{
public:
	explicit selection(bool allow_missing) : allow_missing_(allow_missing) {}
	~selection()
	{
		if (folder_fd_ >= 0)
			close(folder_fd_);
	}
	selection(const selection&) = delete;
	selection& operator=(const selection&) = delete;

	// The ref of the entry that path names; false, with a message, when it names none.
	bool make_ref(const char* path, entry_ref* ref, const char* what = "")
	{
		const char* name = NULL;
		bool folder_missing = false;
		status_t status = ref_for(path, ref, &name, &folder_missing);
		struct stat st;
		// An entry of the folder last looked up is looked at within it.
		if (status == B_OK && !allow_missing_ &&
			(name != NULL ? fstatat(folder_fd_, name, &st, AT_SYMLINK_NOFOLLOW)
						  : lstat(ref->path.c_str(), &st)) != 0)
			status = B_ENTRY_NOT_FOUND;
		if (status == B_OK)
			return true;
		// A ref names an entry within its folder, so that a missing entry can be handed on
		// only in a folder that exists.
		if (folder_missing && allow_missing_)
			tool_error(tool, exit_usage, "no entry for %s%s: its folder %s does not exist", what,
				printable_name(path).c_str(), printable_name(folder_text_of(path)).c_str());
		else
			tool_error(tool, exit_usage, "no entry for %s%s: %s", what,
				printable_name(path).c_str(), status_words(status).c_str());
		return false;
	}

	// Adds the entry that path names to the selection; false, with a message, when it names
	// none.
	bool add(BMessage* msg, const char* path)
	{
		entry_ref ref;
		if (!make_ref(path, &ref))
			return false;
		msg->AddRef("refs", &ref);
		return true;
	}

private:
	// The folder part of an entry's path, as it was written ("./" for none).
	static std::string folder_text_of(const char* path)
	{
		const char* slash = strrchr(path, '/');
		return slash == NULL ? "./" : std::string(path, size_t(slash + 1 - path));
	}

	// name is set to the entry's own name when the ref was made within the folder kept open;
	// folder_missing, when the folder part names nothing.
	status_t ref_for(
		const char* path, entry_ref* ref, const char** entry_name, bool* folder_missing)
	{
		size_t length = strlen(path);
		const char* slash = strrchr(path, '/');
		const char* name = slash == NULL ? path : slash + 1;
		// A path that names a folder itself is resolved whole.
		if (length == 0 || name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
			return get_ref_for_path(path, ref);
		std::string folder_text = folder_text_of(path);
		if (folder_text != folder_text_) {
			entry_ref folder;
			status_t status = get_ref_for_path(folder_text.c_str(), &folder);
			*folder_missing = status == B_ENTRY_NOT_FOUND;
			if (status != B_OK)
				return status;
			int folder_fd = open(folder.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
			if (folder_fd < 0) {
				*folder_missing = errno != ENOTDIR;
				return errno == ENOTDIR ? B_NOT_A_DIRECTORY : B_ENTRY_NOT_FOUND;
			}
			if (folder_fd_ >= 0)
				close(folder_fd_);
			folder_fd_ = folder_fd;
			folder_text_ = folder_text;
			folder_ = folder.path == "/" ? "" : folder.path;
		}
		if (strlen(name) >= B_FILE_NAME_LENGTH)
			return B_NAME_TOO_LONG;
		ref->path = folder_ + "/" + name;
		*entry_name = name;
		return B_OK;
	}

	bool allow_missing_;
	// The folder text of the last entry, the folder it names as the kernel reaches it, and
	// that folder, open.
	std::string folder_text_;
	std::string folder_;
	int folder_fd_ = -1;
};

// Every entry of the list, or none: a list that cannot be read whole is an error, never a
// shorter selection.
bool add_entries_from(
	const std::string& source, bool nul_separated, selection& selected, BMessage* msg)
{
	std::unique_ptr<FILE, decltype(&fclose)> file(NULL, fclose);
	FILE* in = stdin;
	std::string shown_text = source == "-" ? "standard input" : printable_name(source);
	const char* shown = shown_text.c_str();
	if (source != "-") {
		file.reset(fopen(source.c_str(), "rb"));
		if (!file) {
			tool_error(tool, exit_usage, "cannot read %s: %s", shown, strerror(errno));
			return false;
		}
		in = file.get();
	}
	struct stat st;
	if (fstat(fileno(in), &st) != 0) {
		tool_error(tool, exit_usage, "cannot read %s: %s", shown, strerror(errno));
		return false;
	}
	if (S_ISDIR(st.st_mode)) {
		tool_error(tool, exit_usage, "cannot read %s: it is a folder", shown);
		return false;
	}
	char delimiter = nul_separated ? '\0' : '\n';
	std::string entry;
	size_t number = 1;
	bool ended = false;
	while (!ended) {
		errno = 0;
		int c = getc_unlocked(in);
		if (c == EOF) {
			if (ferror(in)) {
				tool_error(tool, exit_usage, "cannot read %s: %s", shown,
					strerror(errno != 0 ? errno : EIO));
				return false;
			}
			ended = true;
		} else if (char(c) != delimiter) {
			if (c == '\0') {
				tool_error(tool, exit_usage,
					"%s, line %zu: a path with a NUL character (NUL-separated lists take -0)",
					shown, number);
				return false;
			}
			if (entry.size() == longest_entry) {
				tool_error(tool, exit_usage,
					"%s, %s %zu: an entry longer than a path can be (%zu bytes)", shown,
					nul_separated ? "entry" : "line", number, longest_entry);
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
			tool_error(
				tool, exit_usage, "%s holds more than %zu entries", shown, most_list_entries);
			return false;
		}
		if (!entry.empty() && !selected.add(msg, entry.c_str()))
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
		tool_error(tool, exit_usage, "%s is not a Tracker add-on: it has no process_refs",
			printable_name(module).c_str());
		return NULL;
	}
	Dl_info info;
	void* found = NULL;
	bool described = dladdr1(symbol, &info, &found, RTLD_DL_SYMENT) != 0 && found != NULL;
	const ElfW(Sym)* entry = static_cast<const ElfW(Sym)*>(found);
	if (!described || ELF64_ST_TYPE(entry->st_info) != STT_FUNC) {
		tool_error(tool, exit_usage,
			"%s is not a Tracker add-on: its process_refs is not a function",
			printable_name(module).c_str());
		return NULL;
	}
	return reinterpret_cast<process_refs_function>(symbol);
}

int tool_main(int argc, char** argv)
{
	std::string window = ".";
	std::string entries_from;
	bool nul_separated = false;
	bool allow_missing = false;
	enum { option_window = 1000, option_entries_from, option_allow_missing };
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{"window", required_argument, NULL, option_window},
		{"entries-from", required_argument, NULL, option_entries_from},
		{"allow-missing", no_argument, NULL, option_allow_missing},
		{NULL, 0, NULL, 0},
	};
	// The first argument that is not an option is the add-on; all after it are entries.
	opterr = 0;
	int chosen;
	while ((chosen = getopt_long(argc, argv, "+:h0", options, NULL)) != -1) {
		switch (chosen) {
		case 'h':
			print_usage(stdout);
			return finish_output(tool, exit_ok);
		case option_window:
			window = optarg;
			break;
		case option_entries_from:
			if (optarg[0] == '\0')
				return usage_error(tool,
					"--entries-from needs a file ('-' for standard input), not an empty value");
			entries_from = optarg;
			break;
		case '0':
			nul_separated = true;
			break;
		case option_allow_missing:
			allow_missing = true;
			break;
		default:
			return report_option_error(tool, chosen, argv);
		}
	}
	int arg = optind;
	if (arg >= argc)
		return usage_error(tool, "no add-on named (such as KeswoldCopy)");
	if (nul_separated && entries_from.empty())
		return usage_error(tool, "-0 goes with --entries-from");
	std::string addon = argv[arg++];

	selection selected(allow_missing);
	entry_ref dir_ref;
	if (window.size() > longest_entry)
		return tool_error(tool, exit_usage,
			"the window's folder is longer than a path can be (%zu bytes)", longest_entry);
	if (!selected.make_ref(window.c_str(), &dir_ref, "the window's folder "))
		return exit_usage;
	// A Tracker window shows a folder; a link to one is named by the folder itself.
	struct stat window_st;
	if (lstat(dir_ref.path.c_str(), &window_st) != 0)
		return tool_error(tool, exit_usage, "no entry for the window's folder %s: %s",
			printable_name(window).c_str(), strerror(errno));
	if (S_ISLNK(window_st.st_mode))
		return tool_error(tool, exit_usage,
			"the window's folder %s is a symbolic link; give the folder itself (%s/)",
			printable_name(window).c_str(), printable_name(window).c_str());
	if (!S_ISDIR(window_st.st_mode))
		return tool_error(tool, exit_usage, "the window's folder %s is not a folder",
			printable_name(window).c_str());
	BMessage msg(refs_received);
	for (int number = 1; arg < argc; arg++, number++) {
		if (strlen(argv[arg]) > longest_entry)
			return tool_error(tool, exit_usage,
				"entry %d: an entry longer than a path can be (%zu bytes)", number, longest_entry);
		if (!selected.add(&msg, argv[arg]))
			return exit_usage;
	}
	if (!entries_from.empty() && !add_entries_from(entries_from, nul_separated, selected, &msg))
		return exit_usage;

	std::string module;
	if (!find_module(addon, &module)) {
		std::string found = addons_found();
		return tool_error(tool, exit_module,
			"cannot find the add-on %s in TRACKER_ADDON_PATH or the add-on folders; %s",
			printable_name(addon).c_str(),
			found.empty() ? "none is there" : ("these are there: " + found).c_str());
	}
	void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == NULL) {
		// A path is taken as the module itself; a program of the same name is not one.
		return tool_error(tool, exit_module,
			"cannot load %s: %s (a path names an add-on module, such as "
			"add-ons/Tracker/KeswoldCopy.so; a name such as KeswoldCopy is looked up)",
			printable_name(module).c_str(), printable_name(dlerror()).c_str());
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
	int written = finish_output(tool, exit_ok);
	dlclose(handle);
	return written == exit_ok ? exit_ok : exit_failure;
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool(tool, tool_main, argc, argv);
}
