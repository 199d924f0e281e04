/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Looks at and changes the system clipboard the way any other program does.

#include <Clipboard.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <unistd.h>

#include "HostClipboard.h"
#include "ToolText.h"

namespace {

const char* const tool = "be-clipboard";

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: be-clipboard show | set-text TEXT | clear | hold SECONDS\n"
		"\n"
		"  show           print the clipboard's message (control characters in its\n"
		"                 names and texts escaped as \\xNN)\n"
		"  set-text TEXT  put TEXT on the clipboard as text/plain, keeping the rest\n"
		"  clear          empty the clipboard\n"
		"  hold SECONDS   keep the clipboard locked for SECONDS seconds; prints\n"
		"                 \"locked\" once it holds the lock\n"
		"\n"
		"The clipboard lies in BE_CLIPBOARD_DIR, else $XDG_RUNTIME_DIR/be-clipboard,\n"
		"else /tmp/be-clipboard-<uid>.\n"
		"Exit status: 0 when done; 1 when the clipboard cannot be locked, read or\n"
		"stored, or the output cannot be written; 2 for a usage error.\n");
}

// Locks the clipboard and hands its data message to change; commits when change says so. A
// lock that fails has said why on standard error already.
template <typename Change> int with_clipboard(bool commit, Change change)
{
	if (!be_clipboard->Lock())
		return exit_failure;
	// A clipboard locked always has a message; Data() answering NULL is still refused rather
	// than read, as the platform's API allows it.
	BMessage* data = be_clipboard->Data();
	if (data == NULL) {
		be_clipboard->Unlock();
		return tool_error(tool, exit_failure, "the clipboard gave no message");
	}
	change(*data);
	status_t status = commit ? be_clipboard->Commit() : B_OK;
	be_clipboard->Unlock();
	if (status != B_OK)
		return tool_error(
			tool, exit_failure, "cannot store the clipboard: %s", status_words(status).c_str());
	return exit_ok;
}

// Standard output through terminal_text, for a dump whose names and strings come from other
// programs: the dump keeps its layout, and no control byte reaches the terminal. A character
// cut between two writes waits for the rest.
struct escaping_output
{
	FILE* out;
	std::string pending;
};

ssize_t write_escaped(void* cookie, const char* data, size_t size)
{
	auto* output = static_cast<escaping_output*>(cookie);
	output->pending.append(data, size);
	size_t used = 0;
	std::string text = terminal_text(output->pending.data(), output->pending.size(), &used);
	output->pending.erase(0, used);
	if (fwrite(text.data(), 1, text.size(), output->out) != text.size())
		return -1;
	return ssize_t(size);
}

int close_escaped(void* cookie)
{
	auto* output = static_cast<escaping_output*>(cookie);
	std::string text = terminal_text(output->pending.data(), output->pending.size());
	output->pending.clear();
	return fwrite(text.data(), 1, text.size(), output->out) == text.size() ? 0 : EOF;
}

// Prints the message's dump on standard output with its control bytes escaped; a write that
// fails is left in standard output's error state. False, with a message, when no escaping
// stream can be made.
bool print_escaped(const BMessage& message)
{
	escaping_output output{stdout, std::string()};
	cookie_io_functions_t functions = {NULL, write_escaped, NULL, close_escaped};
	FILE* escaping = fopencookie(&output, "w", functions);
	if (escaping == NULL) {
		tool_error(tool, exit_failure, "cannot show the clipboard: %s", strerror(errno));
		return false;
	}
	// The dump writes to stdout, which names the escaping stream while it runs.
	FILE* terminal = stdout;
	stdout = escaping;
	message.PrintToStream();
	stdout = terminal;
	fclose(escaping);
	return true;
}

int show(char** /*operands*/)
{
	// Showing makes nothing: a clipboard with no store shows as empty. A folder that the
	// clipboard refuses is refused here too, never shown as an empty clipboard.
	host_clipboard_store state = host_clipboard_store_state(be_clipboard->Name());
	if (state == host_clipboard_store::refused)
		return exit_failure;
	BMessage shown;
	if (state == host_clipboard_store::present) {
		// A copy is printed once the lock is given up, so that a reader that is slow to
		// take the output never keeps other programs from the clipboard.
		int status = with_clipboard(false, [&shown](BMessage& data) { shown = data; });
		if (status != exit_ok)
			return status;
	}
	if (!print_escaped(shown))
		return exit_failure;
	return finish_output(tool, exit_ok);
}

int set_text(char** operands)
{
	const char* text = operands[1];
	// A message holds no item of no bytes; an empty text would only remove the one there.
	if (text[0] == '\0')
		return usage_error(tool, "set-text needs a text that is not empty");
	return with_clipboard(true, [text](BMessage& data) {
		data.RemoveName("text/plain");
		data.AddData("text/plain", B_MIME_TYPE, text, ssize_t(strlen(text)));
	});
}

int clear(char** /*operands*/)
{
	if (!be_clipboard->Lock())
		return exit_failure;
	status_t status = be_clipboard->Clear();
	if (status == B_OK)
		status = be_clipboard->Commit();
	be_clipboard->Unlock();
	if (status != B_OK)
		return tool_error(
			tool, exit_failure, "cannot clear the clipboard: %s", status_words(status).c_str());
	return exit_ok;
}

int hold(char** operands)
{
	char* end = NULL;
	errno = 0;
	long seconds = strtol(operands[1], &end, 10);
	if (errno != 0 || *end != '\0' || end == operands[1] || seconds < 0 || seconds > 86400)
		return usage_error(tool, "%s is not a number of seconds (0 to 86400)",
			printable_name(operands[1]).c_str());
	if (!be_clipboard->Lock())
		return exit_failure;
	printf("locked\n");
	if (finish_output(tool, exit_ok) != exit_ok) {
		be_clipboard->Unlock();
		return exit_failure;
	}
	sleep(unsigned(seconds));
	be_clipboard->Unlock();
	return exit_ok;
}

// The commands, each with the number of values it takes.
const struct command
{
	const char* name;
	int values;
	int (*run)(char** operands);
} commands[] = {
	{"show", 0, show},
	{"set-text", 1, set_text},
	{"clear", 0, clear},
	{"hold", 1, hold},
};

int tool_main(int argc, char** argv)
{
	int parsed = parse_help_option(tool, argc, argv, print_usage);
	if (parsed >= 0)
		return parsed;
	char** operands = argv + optind;
	int operand_count = argc - optind;
	if (operand_count == 0)
		return usage_error(tool, "no command given");
	for (const command& known : commands) {
		if (strcmp(operands[0], known.name) != 0)
			continue;
		if (operand_count - 1 == known.values)
			return known.run(operands);
		return usage_error(tool, "%s %s", known.name,
			known.values == 0                      ? "takes no value"
				: operand_count - 1 < known.values ? "needs a value"
												   : "takes one value");
	}
	return usage_error(tool, "unknown command %s", printable_name(operands[0]).c_str());
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool(tool, tool_main, argc, argv);
}
