/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Writes one attribute to nodes, so that a folder can be prepared by hand.

#include <Node.h>
#include <Rect.h>
#include <StorageDefs.h>
#include <TypeConstants.h>
#include <fs_attr.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <linux/limits.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "AttributeTarget.h"
#include "HostAttributes.h"
#include "ToolText.h"

namespace {

// Turns VALUE into the attribute's bytes once, then writes those same bytes to each PATH.
// tool_main reads the options, has parse_rect, parse_int32 or parse_raw build the bytes, or adds a
// NUL to a string, and then checks the name. These checks come before the first node is opened, so
// a refused value or name leaves the nodes as they were. After that a PATH that fails is reported
// and the next is still tried, so some nodes may be written although the exit status is 1.
const char* const tool = "addattr";

// The kernel's limit on an extended attribute's value, less the type code before the bytes.
const size_t max_value_size = XATTR_SIZE_MAX - sizeof(type_code);

void print_usage(FILE* out)
{
	// The text is itself the format string, so a percent sign added to it must be doubled.
	// LINK_RULE_USAGE is joined to the literals around it.
	fprintf(out,
		"usage: addattr [-P] [-t|--type rect|int32|raw|string] NAME VALUE PATH ...\n"
		"\n"
		"Writes the attribute NAME with VALUE to each PATH, replacing what was there. A\n"
		"symbolic link is followed to the node it points at.\n" LINK_RULE_USAGE
		"  rect    four numbers left,top,right,bottom, such as 10,20,610,420\n"
		"  int32   a whole number: decimal from -2147483648 to 2147483647, or 0x\n"
		"          hexadecimal up to 0xFFFFFFFF, the bits as they are\n"
		"Blanks around a number are taken.\n"
		"  raw     bytes as hexadecimal digits (0a1b2c), or @FILE for the bytes of FILE\n"
		"  string  the text itself (the default), stored with its terminating NUL\n"
		"A value that does not fit its type is refused and nothing is written.\n"
		"Exit status: 0 when every node was written; 1 when a node could not be written;\n"
		"2 for a bad value, name or type, or another usage error (nothing written).\n");
}

// A value or path given on the command line, between quotes, as the messages show it.
std::string quoted(const std::string& text)
{
	return escaped_text(text.data(), text.size(), text_escapes{true, true});
}

// The text without the blanks around it.
std::string trimmed(const std::string& text)
{
	size_t start = text.find_first_not_of(" \t");
	if (start == std::string::npos)
		return std::string();
	// For " 10 " start is 1 and the last character that is no blank is at 2, so two characters are
	// kept.
	return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// Takes the text only when strtof uses all of it; value may have been overwritten even when the
// answer is false.
bool parse_float(const std::string& given, float* value)
{
	std::string text = trimmed(given);
	// Needed because strtof on an empty text stops at its terminating NUL, which would pass the
	// test below as a 0.
	if (text.empty())
		return false;
	char* end = NULL;
	errno = 0;
	*value = strtof(text.c_str(), &end);
	// strtof also reads "inf" and "nan" without an error, so isfinite has to refuse them; errno
	// catches a number out of range.
	return errno == 0 && *end == '\0' && std::isfinite(*value);
}

// Cuts the text at its commas and stores the four floats as they lie in memory, 16 bytes in the
// host's byte order. For "10,20,610,420" the pieces start at 0, 3, 6 and 10.
bool parse_rect(const std::string& text, std::string* bytes)
{
	float sides[4];
	size_t start = 0;
	for (int i = 0; i < 4; i++) {
		size_t end = text.find(',', start);
		// The first three numbers must have a comma after them and the fourth must not, so both
		// "1,2,3" and "1,2,3,4,5" are refused.
		if ((i < 3) != (end != std::string::npos))
			return false;
		if (!parse_float(
				text.substr(start, end == std::string::npos ? end : end - start), &sides[i]))
			return false;
		// After the fourth number end is npos and this wraps to 0, which does no harm as the loop
		// ends there.
		start = end + 1;
	}
	bytes->assign(reinterpret_cast<const char*>(sides), sizeof(sides));
	return true;
}

bool parse_int32(const std::string& given, std::string* bytes)
{
	std::string text = trimmed(given);
	if (text.empty())
		return false;
	// Decimal, or hexadecimal after "0x"; a leading 0 is no octal prefix.
	bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
	const char* digits = text.c_str() + (hexadecimal ? 2 : 0);
	// strtoll would itself skip blanks and take a plus sign, so the first character is checked
	// here: "+5" and "0x-5" are refused. A letter in a decimal number passes this test, but
	// strtoll stops at it and the test of end refuses it.
	if (!isxdigit((unsigned char)digits[0]) && !(digits[0] == '-' && !hexadecimal))
		return false;
	char* end = NULL;
	errno = 0;
	long long value = strtoll(digits, &end, hexadecimal ? 16 : 10);
	// Hexadecimal gives the 32 bits themselves, so it may go past the highest int32; decimal may
	// not.
	long long highest = hexadecimal ? (long long)UINT32_MAX : (long long)INT32_MAX;
	if (errno != 0 || *end != '\0' || value < INT32_MIN || value > highest)
		return false;
	// Going through uint32 keeps the low 32 bits: 0xFFFFFFFF becomes -1, and -5 stays -5.
	int32 number = int32(uint32(value));
	bytes->assign(reinterpret_cast<const char*>(&number), sizeof(number));
	return true;
}

// Sets problem whenever it gives false, unlike the other parsers, whose message the caller words.
// An empty text gives a value of no bytes.
bool parse_raw(const std::string& text, std::string* bytes, std::string* problem)
{
	if (!text.empty() && text[0] == '@') {
		std::string path = text.substr(1);
		// Opened without waiting, so that a FIFO or a device is refused, not waited on.
		int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		struct stat st;
		if (fd < 0 || fstat(fd, &st) != 0) {
			*problem = "cannot read " + printable_name(path) + ": " + strerror(errno);
			// The descriptor is open here when it was fstat that failed.
			if (fd >= 0)
				close(fd);
			return false;
		}
		if (!S_ISREG(st.st_mode)) {
			close(fd);
			*problem = "cannot read " + printable_name(path) + ": it is not a plain file";
			return false;
		}
		std::unique_ptr<FILE, decltype(&fclose)> in(fdopen(fd, "rb"), fclose);
		if (!in) {
			*problem = "cannot read " + printable_name(path) + ": " + strerror(errno);
			// No stream has taken over the descriptor, so it is closed by hand; from here on
			// fclose closes it with the stream.
			close(fd);
			return false;
		}
		bytes->clear();
		char block[65536];
		size_t got;
		while ((got = fread(block, 1, sizeof(block), in.get())) > 0) {
			// Checked before the block is added, so a file of exactly max_value_size bytes is
			// taken and a huge one is not read to its end.
			if (bytes->size() + got > max_value_size) {
				*problem = printable_name(path) + " is larger than an attribute can hold";
				return false;
			}
			bytes->append(block, got);
		}
		// fread gives 0 both at the end of the file and on an error; without this test a value cut
		// short would be written.
		if (ferror(in.get())) {
			*problem = "cannot read " + printable_name(path) + ": " + strerror(errno);
			return false;
		}
		return true;
	}
	if (text.size() % 2 != 0) {
		*problem = "raw bytes need two hexadecimal digits each";
		return false;
	}
	bytes->clear();
	for (size_t i = 0; i < text.size(); i += 2) {
		char pair[3] = {text[i], text[i + 1], '\0'};
		char* end = NULL;
		long value = strtol(pair, &end, 16);
		// strtol takes a blank or a sign before a digit, so "+5" would pass as 5 without the test
		// of the first character. A bad second character is where end stops.
		if (*end != '\0' || !isxdigit((unsigned char)pair[0])) {
			*problem = quoted(text) + " is not hexadecimal";
			return false;
		}
		*bytes += char(value);
	}
	return true;
}

int tool_main(int argc, char** argv)
{
	std::string type_name = "string";
	bool follow_links = true;
	// Long options have values of their own, so that a refused one is named as written.
	enum { option_type = 1000 };
	const option options[] = {
		{"help", no_argument, NULL, 'h'},
		{"type", required_argument, NULL, option_type},
		{NULL, 0, NULL, 0},
	};
	// Options end at NAME, so that a VALUE such as -5 is taken as it stands.
	opterr = 0;
	int chosen;
	while ((chosen = getopt_long(argc, argv, "+:hPt:", options, NULL)) != -1) {
		switch (chosen) {
		case 'h':
			print_usage(stdout);
			return finish_output(tool, exit_ok);
		case 'P':
			follow_links = false;
			break;
		case 't':
		case option_type:
			type_name = optarg;
			break;
		default:
			return report_option_error(tool, chosen, argv);
		}
	}
	int arg = optind;
	if (argc - arg < 3) {
		const char* missing[] = {"NAME, VALUE and PATH", "VALUE and PATH", "PATH"};
		// The number of operands present picks the words: with NAME alone the index is 1, "VALUE
		// and PATH".
		return usage_error(tool, "no %s given", missing[argc - arg]);
	}
	const char* name = argv[arg++];
	std::string text = argv[arg++];

	type_code type;
	std::string bytes;
	std::string problem;
	bool parsed;
	if (type_name == "rect") {
		type = B_RECT_TYPE;
		parsed = parse_rect(text, &bytes);
		// Set whether or not the parse succeeded, and read only when it failed.
		problem = quoted(text) + " is not a rectangle left,top,right,bottom";
	} else if (type_name == "int32") {
		type = B_INT32_TYPE;
		parsed = parse_int32(text, &bytes);
		problem = quoted(text) + " is not a 32-bit whole number";
	} else if (type_name == "raw") {
		type = B_RAW_TYPE;
		parsed = parse_raw(text, &bytes, &problem);
	} else if (type_name == "string") {
		type = B_STRING_TYPE;
		// The NUL counts in the size written: "abc" is stored as 4 bytes.
		bytes = text + '\0';
		parsed = true;
	} else {
		return usage_error(tool, "unknown type %s (rect, int32, raw or string)",
			printable_name(type_name).c_str());
	}
	if (!parsed)
		return tool_error(tool, exit_usage, "%s; nothing written", problem.c_str());
	if (name[0] == '\0' || strlen(name) >= B_ATTR_NAME_LENGTH || !host_attribute_name_fits(name)) {
		return tool_error(tool, exit_usage,
			"an attribute name has 1 to %d characters, and fewer where it holds '/' or '%%'; "
			"nothing written",
			host_longest_attribute_name);
	}

	int result = exit_ok;
	for (; arg < argc; arg++) {
		BNode node;
		status_t opened = open_attribute_target(argv[arg], follow_links, &node);
		// A failed open puts its negative status in written, so the one test below covers it, a
		// failed write and a short one.
		ssize_t written =
			opened == B_OK ? node.WriteAttr(name, type, 0, bytes.data(), bytes.size()) : opened;
		if (written != ssize_t(bytes.size()))
			result = tool_error(tool, exit_failure, "%s: cannot write %s: %s",
				printable_name(argv[arg]).c_str(), printable_name(name).c_str(),
				written < 0 ? status_words(status_t(written)).c_str() : "short write");
	}
	return finish_output(tool, result);
}

} // namespace

int main(int argc, char** argv)
{
	return run_tool(tool, tool_main, argc, argv);
}
