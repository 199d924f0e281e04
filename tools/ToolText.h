/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef TOOLS_TOOL_TEXT_H
#define TOOLS_TOOL_TEXT_H

#include <SupportDefs.h>

#include <cstdio>

#include <string>

#include "HostText.h"

// The exit statuses every tool ends with: done, failed (with a message), a usage error.
const int exit_ok = 0;
const int exit_failure = 1;
const int exit_usage = 2;

// One line on standard error, "TOOL: " and the message; gives status, the exit status to
// end with.
__attribute__((format(printf, 3, 4))) int tool_error(
	const char* tool, int status, const char* format, ...);

// An attribute's value as listattr -l and catattr show it: a rectangle or integer decoded,
// text as text (valid UTF-8 as it is, anything else escaped), other bytes in hex. Unless
// whole, text is cut at 64 bytes and hex at 32, with "..." where it was cut.
std::string value_text(type_code type, const char* data, size_t size, bool whole = false);

// One line on standard error naming the problem, then "Try 'TOOL --help'."; the exit status
// of a usage error.
__attribute__((format(printf, 2, 3))) int usage_error(const char* tool, const char* format, ...);

// Says on standard error what getopt_long refused, with an optstring that starts "+:",
// followed by the line that points to --help: chosen is ':' for an option without its value
// and '?' for an unknown one. Long options that take a value must have values above 255,
// apart from the short ones. Gives the exit status of a usage error.
int report_option_error(const char* tool, int chosen, char** argv);

// For a tool whose only option is --help: parses argv up to the first operand, which is then
// argv[optind]. Gives -1 to go on, or the exit status to end with: 0 once the usage is
// printed for --help, exit_usage for any other option.
int parse_help_option(const char* tool, int argc, char** argv, void (*print_usage)(FILE* out));

// Runs a tool's body, and ends it with one message and exit_failure where the body runs out of
// memory or meets any other exception, so that no tool ends on an uncaught one.
int run_tool(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv);

// The exit status of a tool that would end with status: the same, once all its output has
// reached standard output; exit_failure, with one message, when that output could not be
// written.
int finish_output(const char* tool, int status);

#endif
