/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "ToolText.h"

#include <Errors.h>
#include <Rect.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <getopt.h>
#include <new>

namespace {

// Gives command-line tools a shared way to report errors, handle a lone help option, finish their
// output and show attribute values as text. Messages go to standard error after the tool's name,
// and the reporting functions return an exit status that a caller can return directly. run_tool
// wraps a tool's body and turns standard exceptions into such a message and status.
void say_on_standard_error(const char* tool, const char* format, va_list arguments)
{
	fprintf(stderr, "%s: ", tool);
	vfprintf(stderr, format, arguments);
	fputc('\n', stderr);
}

} // namespace

int tool_error(const char* tool, int status, const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	say_on_standard_error(tool, format, arguments);
	va_end(arguments);
	return status;
}

int usage_error(const char* tool, const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	say_on_standard_error(tool, format, arguments);
	va_end(arguments);
	fprintf(stderr, "Try '%s --help'.\n", tool);
	return exit_usage;
}

int finish_output(const char* tool, int status)
{
	// An earlier write may have failed with its errno long overwritten; clearing it makes the
	// message fall back to EIO instead of an unrelated error.
	errno = 0;
	if (fflush(stdout) == 0 && !ferror(stdout))
		return status;
	tool_error(tool, status, "cannot write the output: %s", strerror(errno != 0 ? errno : EIO));
	// Only success turns into failure; a status that already reports an error is kept.
	return status == exit_ok ? exit_failure : status;
}

int report_option_error(const char* tool, int chosen, char** argv)
{
	// optopt holds a short option's letter; a long option is named by the argument itself.
	std::string option;
	// An unknown long option leaves no letter here, so its argument is shown up to any '=':
	// --colour=red is reported as --colour.
	if (optopt > 0 && optopt < 256)
		option = std::string("-") + char(optopt);
	else
		option = std::string(argv[optind - 1]).substr(0, strcspn(argv[optind - 1], "="));
	if (chosen == ':')
		return usage_error(tool, "%s needs a value", printable_name(option).c_str());
	return usage_error(tool, "unknown option %s", printable_name(option).c_str());
}

// Returns -1 when the tool should go on, with optind at its first operand; otherwise the result is
// the exit status.
int parse_help_option(const char* tool, int argc, char** argv, void (*print_usage)(FILE* out))
{
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0},
	};
	// Options end at the first operand, so that one such as -n is taken as it stands.
	opterr = 0;
	// The leading '+' stops at the first operand, and the ':' makes a missing value come back as
	// ':'.
	int chosen = getopt_long(argc, argv, "+:h", options, NULL);
	if (chosen == -1)
		return -1;
	if (chosen == 'h') {
		print_usage(stdout);
		return finish_output(tool, exit_ok);
	}
	return report_option_error(tool, chosen, argv);
}

int run_tool(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv)
{
	// bad_alloc derives from std::exception, so its handler has to come first.
	try {
		return body(argc, argv);
	} catch (const std::bad_alloc&) {
		return tool_error(tool, exit_failure, "not enough memory");
	} catch (const std::exception& error) {
		return tool_error(tool, exit_failure, "%s", error.what());
	}
}

std::string value_text(type_code type, const char* data, size_t size, bool whole)
{
	const size_t longest_text = whole ? std::string::npos : 64;
	const size_t longest_hex = whole ? size : 32;
	char piece[96];
	std::string out;
	// A fixed-size type whose size does not match falls through to the hex dump. memcpy is used
	// because data need not be aligned.
	if (type == B_RECT_TYPE && size == sizeof(BRect)) {
		BRect rect;
		memcpy(&rect, data, sizeof(rect));
		out = rect_text(rect);
	} else if (type == B_INT32_TYPE && size == sizeof(int32)) {
		int32 number;
		memcpy(&number, data, sizeof(number));
		// For example, -1 is shown as "-1 (0xffffffff)".
		snprintf(piece, sizeof(piece), "%" B_PRId32 " (0x%08" PRIx32 ")", number, uint32(number));
		out = piece;
	} else if (type == B_STRING_TYPE || type == B_MIME_STRING_TYPE || type == B_MIME_TYPE) {
		size_t length = size;
		// Just one terminating NUL is dropped; others count as content.
		if (length > 0 && data[length - 1] == '\0')
			length--;
		// Text as text: printable ASCII and valid UTF-8 as they are, anything else escaped;
		// cut at a character's end.
		size_t shown = 0;
		out = escaped_text(data, length, text_escapes{false, true}, longest_text, &shown);
		if (shown < length)
			out += "...";
	} else {
		// Unless whole is set, 40 bytes show as 32 hex pairs and " ...".
		for (size_t i = 0; i < size && i < longest_hex; i++) {
			snprintf(piece, sizeof(piece), "%s%02x", i == 0 ? "" : " ", (unsigned char)data[i]);
			out += piece;
		}
		if (size > longest_hex)
			out += " ...";
	}
	return out;
}
