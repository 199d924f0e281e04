#include "ToolText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <getopt.h>

#include <Errors.h>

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

std::string type_code_text(type_code type)
{
	char chars[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
	for (char c : chars) {
		if (!isprint((unsigned char)c)) {
			char hex[16];
			snprintf(hex, sizeof(hex), "0x%08x", type);
			return hex;
		}
	}
	return std::string(chars, 4);
}

void report_option_error(const char* tool, int chosen, char** argv)
{
	// optopt holds a short option's letter; a long option is named by the argument itself.
	std::string option;
	if (optopt > 0 && optopt < 256)
		option = std::string("-") + char(optopt);
	else
		option = std::string(argv[optind - 1]).substr(0, strcspn(argv[optind - 1], "="));
	if (chosen == ':')
		fprintf(stderr, "%s: %s needs a value\n", tool, printable_name(option).c_str());
	else
		fprintf(stderr, "%s: unknown option %s\n", tool, printable_name(option).c_str());
}
