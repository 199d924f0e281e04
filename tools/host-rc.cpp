/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The host's resource compiler: reads resource definition (.rdef) files and writes a resource
// file in the platform's format, which the build attaches to each program and add-on module. It
// takes the part of the .rdef language that application resources are written in (the built-in
// types app_signature, app_flags, app_version, large_icon, mini_icon and file_types; strings, raw
// data and arrays with an id, a name and a type code of their own; comments) and refuses
// everything else with the file, the line and what it could not take, so that a definition
// it compiles is one the platform's compiler compiles to the same resources.

#include <File.h>
#include <Resources.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "HostResources.h"
#include "RdefParser.h"
#include "ToolText.h"

namespace {

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: host-rc -o OUTPUT FILE.rdef ...\n"
		"\n"
		"Compiles resource definitions into the resource file OUTPUT, in the platform's\n"
		"format, in place of the resources it holds. OUTPUT may be missing, empty or a\n"
		"resource file; a program or any other file is refused and left as it is. A\n"
		"definition may carry the C preprocessor's line markers, by which its messages\n"
		"name the file and line the text came from.\n"
		"Exit status: 0, 1 when a definition or OUTPUT is refused, 2 for bad usage.\n");
}

// The largest definition file read: a program's resources are a few kilobytes.
const size_t largest_definition = size_t(64) << 20;

bool read_whole_file(const char* path, std::string* contents, std::string* error)
{
	FILE* file = fopen(path, "rb");
	if (file == NULL) {
		*error = std::string(path) + ": " + strerror(errno);
		return false;
	}
	struct stat st;
	if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
		fclose(file);
		*error = std::string(path) + ": is a folder, not a definition file";
		return false;
	}
	char buffer[65536];
	size_t got;
	bool too_large = false;
	while (!too_large && (got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
		too_large = contents->size() + got > largest_definition;
		if (!too_large)
			contents->append(buffer, got);
	}
	bool failed = !too_large && ferror(file) != 0;
	fclose(file);
	if (too_large)
		*error = std::string(path) + ": larger than the " +
			std::to_string(largest_definition >> 20) + " MiB a definition file may be";
	else if (failed)
		*error = std::string(path) + ": cannot be read";
	return !failed && !too_large;
}

// What the output is now: only a missing, empty or resource file is replaced; st is what it
// is, with st_mode 0 when it is missing.
bool output_may_be_replaced(const char* path, struct stat* st, std::string* error)
{
	st->st_mode = 0;
	int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0) {
		if (errno == ENOENT)
			return true;
		*error = std::string(path) + ": cannot be opened (" + strerror(errno) + ")";
		return false;
	}
	char magic[4] = {0, 0, 0, 0};
	ssize_t got = 0;
	bool plain = fstat(fd, st) == 0 && S_ISREG(st->st_mode);
	if (plain && st->st_size > 0)
		got = pread(fd, magic, sizeof(magic), 0);
	close(fd);
	if (!plain) {
		*error = std::string(path) + ": is not a resource file; it is left as it is";
		return false;
	}
	// A resource file, or one that an older host-rc wrote in a format of its own ("KRSC"),
	// which this one replaces with the platform's.
	if (st->st_size == 0 ||
		(got == 4 && (memcmp(magic, "RS\0\0", 4) == 0 || memcmp(magic, "KRSC", 4) == 0)))
		return true;
	if (got == 4 &&
		memcmp(magic,
			"\x7f"
			"ELF",
			4) == 0)
		*error = std::string(path) + ": is a program, not a resource file; it is left as it is";
	else
		*error = std::string(path) + ": is not a resource file; it is left as it is";
	return false;
}

// The file being made beside the output, which a signal that ends the program removes. The
// signals are blocked while it is named or renamed, so that the handler sees it whole.
char made_path[PATH_MAX + 16];
volatile sig_atomic_t made_path_set = 0;
const int ending_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
	SIGXCPU, SIGVTALRM, SIGPROF};

void remove_made_file_and_end(int signal_number)
{
	if (made_path_set)
		unlink(made_path);
	// Ends as the signal ends a program, so that the caller learns of it.
	signal(signal_number, SIG_DFL);
	raise(signal_number);
}

class made_file_guard
{
public:
	made_file_guard()
	{
		sigemptyset(&ending_);
		for (int signal_number : ending_signals)
			sigaddset(&ending_, signal_number);
		struct sigaction action;
		memset(&action, 0, sizeof(action));
		action.sa_handler = remove_made_file_and_end;
		action.sa_mask = ending_;
		for (int signal_number : ending_signals) {
			struct sigaction old;
			// A signal the caller ignores stays ignored.
			if (sigaction(signal_number, NULL, &old) == 0 && old.sa_handler != SIG_IGN)
				sigaction(signal_number, &action, NULL);
		}
		// A file grown past the caller's size limit is a failed write, not an end.
		signal(SIGXFSZ, SIG_IGN);
	}

	void block() { sigprocmask(SIG_BLOCK, &ending_, &saved_); }
	void unblock() { sigprocmask(SIG_SETMASK, &saved_, NULL); }

private:
	sigset_t ending_;
	sigset_t saved_;
};

// Writes the resources to a new file beside the output, then renames it over the output, so
// that the output is either as it was or whole. An existing output keeps its permissions; a
// new one gets those a new file of the user's gets.
bool write_resources(
	const char* path, const std::vector<compiled_resource>& compiled, std::string* error)
{
	if (compiled.size() > host_resources::max_resource_count) {
		*error = std::string(path) + ": " + std::to_string(compiled.size()) +
			" resources, more than the " + std::to_string(host_resources::max_resource_count) +
			" the platform reads from a file; nothing is written";
		return false;
	}
	struct stat existing;
	if (!output_may_be_replaced(path, &existing, error))
		return false;
	std::string made = std::string(path) + ".XXXXXX";
	if (made.size() >= sizeof(made_path)) {
		*error = std::string(path) + ": cannot be written (" + strerror(ENAMETOOLONG) + ")";
		return false;
	}
	made_file_guard guard;
	guard.block();
	int fd = mkstemp(&made[0]);
	int made_errno = errno;
	if (fd >= 0) {
		memcpy(made_path, made.c_str(), made.size() + 1);
		made_path_set = 1;
	}
	guard.unblock();
	if (fd < 0) {
		*error = std::string(path) + ": cannot be written (" + strerror(made_errno) + ")";
		return false;
	}
	close(fd);
	status_t status;
	{
		BFile file(made.c_str(), B_READ_WRITE);
		BResources resources;
		status = file.InitCheck();
		if (status == B_OK)
			status = resources.SetTo(&file, true);
		for (const compiled_resource& resource : compiled) {
			if (status == B_OK)
				status = resources.AddResource(resource.type, resource.id, resource.data.data(),
					resource.data.size(), resource.name.c_str());
		}
		if (status == B_OK)
			status = resources.Sync();
	}
	mode_t mode;
	if (existing.st_mode != 0) {
		mode = existing.st_mode & 07777;
	} else {
		mode_t mask = umask(0);
		umask(mask);
		mode = 0666 & ~mask;
	}
	int failure = 0;
	if (status == B_OK && chmod(made.c_str(), mode) != 0)
		failure = errno;
	guard.block();
	if (status == B_OK && failure == 0 && rename(made.c_str(), path) != 0)
		failure = errno;
	if (status != B_OK || failure != 0)
		unlink(made.c_str());
	made_path_set = 0;
	guard.unblock();
	if (status != B_OK || failure != 0) {
		std::string reason = failure != 0 ? strerror(failure) : status_words(status);
		*error = std::string(path) + ": cannot be written (" + reason + ")";
		return false;
	}
	return true;
}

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
			return finish_output("host-rc", exit_ok);
		default:
			return report_option_error("host-rc", chosen, argv);
		}
	}
	if (output == NULL)
		return usage_error("host-rc", "-o OUTPUT is needed");
	if (optind >= argc)
		return usage_error("host-rc", "no .rdef file given");
	std::vector<compiled_resource> compiled;
	std::set<std::pair<type_code, int32>> seen;
	for (int arg = optind; arg < argc; arg++) {
		std::string source, error;
		if (!read_whole_file(argv[arg], &source, &error) ||
			!parse_definition(argv[arg], source, &compiled, &seen, &error)) {
			return tool_error("host-rc", exit_failure, "%s", error.c_str());
		}
	}
	std::string error;
	if (!write_resources(output, compiled, &error)) {
		return tool_error("host-rc", exit_failure, "%s", error.c_str());
	}
	return finish_output("host-rc", exit_ok);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool("host-rc", tool_main, argc, argv);
}
