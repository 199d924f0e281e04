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

const char* status_text(status_t status)
{
	switch (status) {
	case B_OK:
		return "B_OK";
	case B_ERROR:
		return "B_ERROR";
	case B_NO_MEMORY:
		return "B_NO_MEMORY";
	case B_IO_ERROR:
		return "B_IO_ERROR";
	case B_PERMISSION_DENIED:
		return "B_PERMISSION_DENIED";
	case B_BAD_INDEX:
		return "B_BAD_INDEX";
	case B_BAD_TYPE:
		return "B_BAD_TYPE";
	case B_BAD_VALUE:
		return "B_BAD_VALUE";
	case B_NAME_NOT_FOUND:
		return "B_NAME_NOT_FOUND";
	case B_TIMED_OUT:
		return "B_TIMED_OUT";
	case B_NO_INIT:
		return "B_NO_INIT";
	case B_BUSY:
		return "B_BUSY";
	case B_NOT_ALLOWED:
		return "B_NOT_ALLOWED";
	case B_BAD_DATA:
		return "B_BAD_DATA";
	case B_NOT_SUPPORTED:
		return "B_NOT_SUPPORTED";
	case B_FILE_ERROR:
		return "B_FILE_ERROR";
	case B_FILE_EXISTS:
		return "B_FILE_EXISTS";
	case B_ENTRY_NOT_FOUND:
		return "B_ENTRY_NOT_FOUND";
	case B_NAME_TOO_LONG:
		return "B_NAME_TOO_LONG";
	case B_NOT_A_DIRECTORY:
		return "B_NOT_A_DIRECTORY";
	case B_DEVICE_FULL:
		return "B_DEVICE_FULL";
	case B_READ_ONLY_DEVICE:
		return "B_READ_ONLY_DEVICE";
	case B_IS_A_DIRECTORY:
		return "B_IS_A_DIRECTORY";
	case B_LINK_LIMIT:
		return "B_LINK_LIMIT";
	default:
		return "an unknown error";
	}
}

std::string status_words(status_t status)
{
	// The statuses the host layer makes from errno, back to the system's own words.
	const struct
	{
		status_t status;
		int error;
	} from_errno[] = {
		{B_ENTRY_NOT_FOUND, ENOENT},
		{B_PERMISSION_DENIED, EACCES},
		{B_NOT_ALLOWED, EPERM},
		{B_NO_MEMORY, ENOMEM},
		{B_IO_ERROR, EIO},
		{B_BAD_VALUE, EINVAL},
		{B_BUSY, EBUSY},
		{B_TIMED_OUT, ETIMEDOUT},
		{B_FILE_EXISTS, EEXIST},
		{B_NAME_TOO_LONG, ENAMETOOLONG},
		{B_NOT_A_DIRECTORY, ENOTDIR},
		{B_IS_A_DIRECTORY, EISDIR},
		{B_DEVICE_FULL, ENOSPC},
		{B_READ_ONLY_DEVICE, EROFS},
		{B_LINK_LIMIT, ELOOP},
		{B_NOT_SUPPORTED, EOPNOTSUPP},
		{B_BUFFER_OVERFLOW, EOVERFLOW},
	};
	for (const auto& known : from_errno) {
		if (known.status == status)
			return strerror(known.error);
	}
	switch (status) {
	case B_BAD_DATA:
		return "Damaged data";
	case B_BAD_TYPE:
		return "Wrong type";
	case B_NAME_NOT_FOUND:
		return "No such name";
	case B_FILE_ERROR:
		return "Not an open file";
	case B_NO_INIT:
		return "Not set up";
	default:
		return status_text(status);
	}
}

int tool_error(const char* tool, int status, const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	fprintf(stderr, "%s: ", tool);
	vfprintf(stderr, format, arguments);
	fputc('\n', stderr);
	va_end(arguments);
	return status;
}

int usage_error(const char* tool, const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	fprintf(stderr, "%s: ", tool);
	vfprintf(stderr, format, arguments);
	va_end(arguments);
	fprintf(stderr, "\nTry '%s --help'.\n", tool);
	return 2;
}

int finish_output(const char* tool, int status)
{
	errno = 0;
	if (fflush(stdout) == 0 && !ferror(stdout))
		return status;
	fprintf(stderr, "%s: cannot write the output: %s\n", tool, strerror(errno != 0 ? errno : EIO));
	return status == 0 ? 1 : status;
}

int report_option_error(const char* tool, int chosen, char** argv)
{
	// optopt holds a short option's letter; a long option is named by the argument itself.
	std::string option;
	if (optopt > 0 && optopt < 256)
		option = std::string("-") + char(optopt);
	else
		option = std::string(argv[optind - 1]).substr(0, strcspn(argv[optind - 1], "="));
	if (chosen == ':')
		return usage_error(tool, "%s needs a value", printable_name(option).c_str());
	return usage_error(tool, "unknown option %s", printable_name(option).c_str());
}

int parse_help_option(const char* tool, int argc, char** argv, void (*print_usage)(FILE* out))
{
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0},
	};
	// Options end at the first operand, so that one such as -n is taken as it stands.
	opterr = 0;
	int chosen = getopt_long(argc, argv, "+:h", options, NULL);
	if (chosen == -1)
		return -1;
	if (chosen == 'h') {
		print_usage(stdout);
		return finish_output(tool, 0);
	}
	return report_option_error(tool, chosen, argv);
}

int run_tool(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv)
{
	try {
		return body(argc, argv);
	} catch (const std::bad_alloc&) {
		fprintf(stderr, "%s: not enough memory\n", tool);
	} catch (const std::exception& error) {
		fprintf(stderr, "%s: %s\n", tool, error.what());
	}
	return 1;
}

std::string value_text(type_code type, const char* data, size_t size)
{
	const size_t longest_text = 64, longest_hex = 32;
	char piece[96];
	std::string out;
	if (type == B_RECT_TYPE && size == sizeof(BRect)) {
		BRect rect;
		memcpy(&rect, data, sizeof(rect));
		out = rect_text(rect);
	} else if (type == B_INT32_TYPE && size == sizeof(int32)) {
		int32 number;
		memcpy(&number, data, sizeof(number));
		snprintf(piece, sizeof(piece), "%" B_PRId32 " (0x%08" PRIx32 ")", number, uint32(number));
		out = piece;
	} else if (type == B_STRING_TYPE || type == B_MIME_STRING_TYPE || type == B_MIME_TYPE) {
		size_t length = size;
		if (length > 0 && data[length - 1] == '\0')
			length--;
		// Text as text: printable ASCII and valid UTF-8 as they are, anything else escaped;
		// cut at a character's end.
		size_t shown = 0;
		out = escaped_text(data, length, text_escapes{false, true}, longest_text, &shown);
		if (shown < length)
			out += "...";
	} else {
		for (size_t i = 0; i < size && i < longest_hex; i++) {
			snprintf(piece, sizeof(piece), "%s%02x", i == 0 ? "" : " ", (unsigned char)data[i]);
			out += piece;
		}
		if (size > longest_hex)
			out += " ...";
	}
	return out;
}
