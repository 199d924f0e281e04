/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <algorithm>
#include <cfloat>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

int count_lines(const std::string& text)
{
	return int(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(EndToEndTest, AddattrWritesValuesAndRefusesBadOnesWithoutWriting)
{
	std::string folder = scratch.make_folder("hand");
	EXPECT_EQ(run({"addattr", "-t", "rect", "_trk/windframe", "1,2,3.5,4", folder}).status, 0);
	EXPECT_EQ(get_raw_attribute(folder, "_trk/windframe").bytes, rect_bytes(1, 2, 3.5, 4));
	EXPECT_EQ(run({"addattr", "-t", "raw", "_trk/columns_le", "00ff10", folder}).status, 0);
	EXPECT_EQ(get_raw_attribute(folder, "_trk/columns_le").bytes, std::string("\0\xff\x10", 3));

	const std::vector<std::vector<std::string>> bad = {
		{"-t", "rect", "bad", "1,2,3"},
		{"-t", "rect", "bad", "1,2,3,x"},
		{"-t", "int32", "bad", "12x"},
		{"-t", "int32", "bad", "99999999999"},
		{"-t", "raw", "bad", "abc"},
		{"-t", "raw", "bad", "zz"},
		{"-t", "raw", "bad", "@/no/such/file"},
		{"-t", "float", "bad", "1"},
	};
	for (std::vector<std::string> args : bad) {
		args.insert(args.begin(), "addattr");
		args.push_back(folder);
		program_result result = run(args);
		EXPECT_EQ(result.status, 2) << args[3];
		EXPECT_FALSE(result.err.empty()) << args[3];
		EXPECT_FALSE(get_raw_attribute(folder, "bad").present) << args[3];
	}
}

TEST_F(EndToEndTest, AddattrParsesNumbersAsItsHelpSaysAndRefusesWhatItCannotWrite)
{
	std::string folder = scratch.make_folder("numbers");
	// Blanks around a number are taken, as between a rectangle's numbers.
	const std::pair<std::string, int32> numbers[] = {{"010", 10}, {"-5", -5}, {" 5", 5}, {"7 ", 7},
		{"0x80000000", int32(0x80000000u)}, {"0xFFFFFFFF", -1}, {"-2147483648", INT32_MIN},
		{"2147483647", INT32_MAX}};
	for (const auto& [text, value] : numbers) {
		SCOPED_TRACE(text);
		EXPECT_EQ(run({"addattr", "-t", "int32", "n", text, folder}).status, 0);
		EXPECT_EQ(get_raw_attribute(folder, "n").bytes, int32_bytes(value));
	}
	put_raw_attribute(folder, "kept", B_RAW_TYPE, "real value");
	// A name that fits in 255 bytes only before its "/" and "%" are escaped.
	std::string escaped_too_long = "kept/" + std::string(240, 'n');
	ASSERT_LT(escaped_too_long.size(), 255u);
	const std::pair<std::vector<std::string>, std::string> refused[] = {
		{{"addattr", "-t", "raw", "kept", "@" + scratch.path(), folder}, "not a plain file"},
		{{"addattr", "-t", "int32", "kept", "0x", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "int32", "kept", "4294967295", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "int32", "kept", "2147483648", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "int32", "kept", "5 5", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "int32", "kept", "-2147483649", folder}, "not a 32-bit whole number"},
		{{"addattr", "-t", "raw", "kept", "-1", folder}, "is not hexadecimal"},
		{{"addattr", "-t", "raw", "kept", "+f", folder}, "is not hexadecimal"},
		{{"addattr", "-t", "raw", "kept", " f", folder}, "is not hexadecimal"},
		{{"addattr", escaped_too_long, "v", folder}, "an attribute name has 1 to"},
		{{"addattr", std::string(250, 'n'), "v", folder}, "an attribute name has 1 to"},
	};
	for (const auto& [args, reason] : refused) {
		program_result result = run(args);
		EXPECT_EQ(result.status, 2) << args[args.size() - 2];
		EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
		EXPECT_NE(result.err.find("nothing written"), std::string::npos) << result.err;
		EXPECT_EQ(count_lines(result.err), 1) << result.err;
	}
	EXPECT_EQ(get_raw_attribute(folder, "kept").bytes, "real value");
	EXPECT_EQ(raw_xattr_names(folder).size(), 2u);
	ASSERT_EQ(run({"addattr", "-t", "rect", "r", " 1, 2 ,3,4 ", folder}).status, 0);
	EXPECT_EQ(get_raw_attribute(folder, "r").bytes, rect_bytes(1, 2, 3, 4));
}

// The hex of a raw value is cut at 32 bytes, and " ..." says so only when it was; one path
// is listed without a header, several each under theirs.
TEST_F(EndToEndTest, ListattrPrintsWholeListsWithAHeaderOnlyForSeveralPaths)
{
	std::string whole = scratch.make_folder("whole"), cut = scratch.make_folder("cut");
	std::string bytes;
	for (int i = 0; i < 33; i++)
		bytes += char(i);
	put_raw_attribute(whole, "w", B_RAW_TYPE, bytes.substr(0, 32));
	put_raw_attribute(cut, "c", B_RAW_TYPE, bytes);
	std::string hex_of_32 = "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 "
							"16 17 18 19 1a 1b 1c 1d 1e 1f";
	std::string whole_line = "RAWT             32  w  " + hex_of_32 + "\n";
	std::string cut_line = "RAWT             33  c  " + hex_of_32 + " ...\n";

	program_result one = run({"listattr", "-l", whole});
	EXPECT_EQ(one.status, 0) << one.err;
	EXPECT_EQ(one.out, whole_line);
	program_result several = run({"listattr", "-l", whole, cut});
	EXPECT_EQ(several.status, 0) << several.err;
	EXPECT_EQ(several.out, whole + ":\n" + whole_line + cut + ":\n" + cut_line);
	program_result short_form = run({"listattr", cut});
	EXPECT_EQ(short_form.out, "RAWT             33  c\n");
}

// Text is shown as text: valid UTF-8 as it is, other bytes escaped, a long text cut at a
// character's end; an empty value is listed too.
TEST_F(EndToEndTest, ListattrShowsTextAsTextAndEscapesWhatIsNot)
{
	std::string folder = scratch.make_folder("texts");
	const struct
	{
		std::string bytes;
		std::string shown;
	} cases[] = {
		{"caf\xc3\xa9", "\"caf\xc3\xa9\""},
		{"\xe2\x82\xac 5", "\"\xe2\x82\xac 5\""},
		{"bad \xff \xc3 end", "\"bad \\xff \\xc3 end\""},
		{"overlong \xc0\xaf", "\"overlong \\xc0\\xaf\""},
		{"a \"quote\" \x1b", "\"a \\x22quote\\x22 \\x1b\""},
		{std::string(63, 'x') + "\xc3\xa9" + "tail", "\"" + std::string(63, 'x') + "\xc3\xa9\"..."},
		{"", "\"\""},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.shown);
		put_raw_attribute(folder, "t", B_STRING_TYPE, item.bytes);
		program_result listed = run({"listattr", "-l", folder});
		EXPECT_EQ(listed.status, 0) << listed.err;
		char size[16];
		snprintf(size, sizeof(size), "%8zu", item.bytes.size());
		EXPECT_EQ(listed.out, std::string("CSTR       ") + size + "  t  " + item.shown + "\n");
	}
}

// rmattr and catattr, as the platform's: a link is followed unless -P, -p takes a pattern,
// -r prints the raw bytes; a file without the attribute is reported and the others done.
TEST_F(EndToEndTest, RmattrAndCatattrWorkAsThePlatformsTools)
{
	std::string link = scratch.path() + "/link-to-A";
	ASSERT_EQ(symlink("A", link.c_str()), 0);
	std::string b = scratch.make_folder("B");
	put_raw_attribute(a, "note", B_STRING_TYPE, std::string("caf\xc3\xa9", 5) + '\0');

	const struct
	{
		std::vector<std::string> args;
		int status;
		std::string out, err;
	} cases[] = {
		{{"catattr", "_trk/windframe", link}, 0,
			link + " : RECT : BRect(l:120.0, t:80.0, r:860.0, b:620.0)\n", ""},
		{{"catattr", "-r", "note", a}, 0, std::string("caf\xc3\xa9", 5) + '\0', ""},
		{{"catattr", "note", a, b}, 1, a + " : CSTR : \"caf\xc3\xa9\"\n",
			"catattr: " + b + " has no attribute note\n"},
		{{"catattr", "-P", "note", link}, 1, "", "catattr: " + link + " has no attribute note\n"},
		// Linux keeps no user attributes on a link, and refuses to remove one.
		{{"rmattr", "-P", "note", link}, 1, "",
			"rmattr: " + link + ": note: Operation not permitted\n"},
		{{"rmattr", "note", b, link}, 1, "", "rmattr: " + b + " has no attribute note\n"},
		{{"rmattr", "-p", "_trk/*_le", link}, 0, "", ""},
	};
	for (const auto& item : cases) {
		std::string line;
		for (const std::string& arg : item.args)
			line += arg + " ";
		SCOPED_TRACE(line);
		program_result result = run(item.args);
		EXPECT_EQ(result.status, item.status);
		EXPECT_EQ(result.out, item.out);
		EXPECT_EQ(result.err, item.err);
	}
	EXPECT_FALSE(get_raw_attribute(a, "note").present) << "removed through the link";
	EXPECT_FALSE(get_raw_attribute(a, "_trk/columns_le").present);
	EXPECT_FALSE(get_raw_attribute(a, "_trk/viewstate_le").present);
	EXPECT_TRUE(get_raw_attribute(a, "_trk/windframe").present) << "not matched by the pattern";
	EXPECT_TRUE(get_raw_attribute(a, "_trk/windwkspc").present);
}

TEST_F(EndToEndTest, ListattrReportsAnAttributeListItCannotReadAndExitsOne)
{
	program_result result =
		run_preloaded(KESWOLD_FAILING_LISTXATTR_MODULE, {"listattr", a, scratch.path()});
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.out, a + ":\n" + scratch.path() + ":\n");
	EXPECT_EQ(result.err,
		"listattr: " + a + ": cannot list its attributes: Input/output error\n" +
			"listattr: " + scratch.path() + ": cannot list its attributes: Input/output error\n");
}

// A refused permission reads "Permission denied" in every tool's message. As root, where no
// permission is refused, the tools run as the unprivileged user.
TEST(ErrorWords, ARefusedPermissionReadsPermissionDenied)
{
	scratch_folder scratch(scratch_place::system_temp);
	if (geteuid() == 0 &&
		(!unprivileged_user_can_enter(scratch.path()) ||
			!unprivileged_user_can_enter(KESWOLD_BIN_DIR)))
		GTEST_SKIP() << "the unprivileged user may not enter " << scratch.path() << " or "
					 << KESWOLD_BIN_DIR;
	std::string closed = scratch.make_folder("closed");
	ASSERT_EQ(chmod(closed.c_str(), 0), 0);
	std::string kept = scratch.make_file("kept");
	put_raw_attribute(kept, "x", B_RAW_TYPE, "value");
	ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
	std::string bin = KESWOLD_BIN_DIR;
	const std::pair<std::vector<std::string>, std::string> cases[] = {
		{{bin + "/listattr", closed}, "listattr: " + closed + ": Permission denied\n"},
		{{bin + "/catattr", "x", closed}, "catattr: " + closed + ": Permission denied\n"},
		{{bin + "/rmattr", "x", closed}, "rmattr: " + closed + ": Permission denied\n"},
		// A match that cannot be removed is said, and the exit status says so too.
		{{bin + "/rmattr", "-p", "*", kept}, "rmattr: " + kept + ": x: Permission denied\n"},
	};
	// The tool's message is written where the unprivileged user may write.
	std::string said = scratch.make_file("said");
	ASSERT_EQ(chmod(said.c_str(), 0666), 0);
	for (const auto& [args, err] : cases) {
		SCOPED_TRACE(args[0]);
		int status = run_in_child(
			[&] {
				int out = open(said.c_str(), O_WRONLY | O_TRUNC);
				int null = open("/dev/null", O_WRONLY);
				if (out < 0 || null < 0 || dup2(out, 2) < 0 || dup2(null, 1) < 0)
					return 126;
				std::vector<char*> argv;
				for (const std::string& arg : args)
					argv.push_back(const_cast<char*>(arg.c_str()));
				argv.push_back(NULL);
				execv(argv[0], argv.data());
				return 127;
			},
			true);
		EXPECT_EQ(status, 1);
		EXPECT_EQ(read_file(said), err);
	}
	chmod(closed.c_str(), 0755);
	EXPECT_TRUE(get_raw_attribute(kept, "x").present);
}

// Every attribute tool takes a symbolic link the same way: followed to what it points at,
// or with -P the link itself, which holds no attributes on Linux.
TEST_F(EndToEndTest, EveryAttributeToolFollowsALinkUnlessToldNotTo)
{
	std::string link = scratch.path() + "/link-to-A";
	ASSERT_EQ(symlink("A", link.c_str()), 0);
	put_raw_attribute(a, "note", B_STRING_TYPE, std::string("hi", 3));
	const struct
	{
		std::vector<std::string> args;
		int status;
		std::string out, err;
	} cases[] = {
		{{"listattr", link}, 0, "", ""},
		{{"listattr", "-P", link}, 0, "", ""},
		{{"catattr", "note", link}, 0, link + " : CSTR : \"hi\"\n", ""},
		{{"catattr", "-P", "note", link}, 1, "", "catattr: " + link + " has no attribute note\n"},
		{{"addattr", "-P", "added", "v", link}, 1, "",
			"addattr: " + link + ": cannot write added: Operation not permitted\n"},
		{{"addattr", "added", "v", link}, 0, "", ""},
		{{"rmattr", "-P", "note", link}, 1, "",
			"rmattr: " + link + ": note: Operation not permitted\n"},
		{{"rmattr", "note", link}, 0, "", ""},
	};
	for (const auto& item : cases) {
		std::string line;
		for (const std::string& arg : item.args)
			line += arg + " ";
		SCOPED_TRACE(line);
		program_result result = run(item.args);
		EXPECT_EQ(result.status, item.status);
		if (item.args[0] == "listattr" && item.args[1] != "-P")
			EXPECT_NE(result.out.find("  note\n"), std::string::npos) << result.out;
		else
			EXPECT_EQ(result.out, item.out);
		EXPECT_EQ(result.err, item.err);
	}
	EXPECT_EQ(get_raw_attribute(a, "added").bytes, std::string("v", 2))
		<< "written through the link";
	EXPECT_FALSE(get_raw_attribute(a, "note").present) << "removed through the link";
	for (const char* tool : {"listattr", "catattr", "addattr", "rmattr"}) {
		program_result help = run({tool, "--help"});
		EXPECT_NE(help.out.find("-P  do not follow a symbolic link"), std::string::npos) << tool;
	}
}

// catattr and listattr -l read a value as the add-ons capture one: another program that
// rewrites it between the size query and the read never makes them print a piece of it.
TEST_F(EndToEndTest, CatattrAndListattrNeverPrintAPieceOfAValueRewrittenWhileItIsRead)
{
	const std::string grown(3000, 'g');
	const struct
	{
		const char* race;
		int status;
		std::string raw;
		std::string err;
	} cases[] = {
		{"grow", 0, grown, ""},
		{"grow-back", 0, a_values[2].bytes, ""},
		{"churn", 1, "",
			"catattr: " + a + ": _trk/columns_le: its value kept changing while it was read\n"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.race);
		SetUp();
		program_result caught = run_preloaded(KESWOLD_RACING_WRITER_MODULE,
			{"catattr", "-r", "_trk/columns_le", a}, {std::string("KESWOLD_RACE=") + item.race});
		EXPECT_EQ(caught.status, item.status);
		EXPECT_EQ(caught.out.size(), item.raw.size());
		EXPECT_TRUE(caught.out == item.raw) << "a piece of another value";
		EXPECT_EQ(caught.err, item.err);
	}
	SetUp();
	program_result listed =
		run_preloaded(KESWOLD_RACING_WRITER_MODULE, {"listattr", "-l", a}, {"KESWOLD_RACE=grow"});
	EXPECT_EQ(listed.status, 0) << listed.err;
	std::string hex_of_g;
	for (int i = 0; i < 32; i++)
		hex_of_g += std::string(i == 0 ? "" : " ") + "67";
	EXPECT_NE(listed.out.find("RAWT           3000  _trk/columns_le  " + hex_of_g + " ...\n"),
		std::string::npos)
		<< listed.out;
}

// Names, paths and values from outside reach the terminal with every control escaped: C0,
// DEL, C1 (valid UTF-8 that a terminal takes as commands), and bytes that are no UTF-8 (an
// encoded surrogate among them); other valid UTF-8 is shown as it is, in every locale.
TEST_F(EndToEndTest, TheToolsEscapeControlsAndShowValidUtf8AsItIs)
{
	// One attribute a folder, so that no order of listing is relied on.
	std::string folder = scratch.make_folder("caf\xc3\xa9");
	std::string bell = scratch.make_folder("ring\x07");
	std::string csi = scratch.make_folder("csi"), surrogate = scratch.make_folder("surrogate");
	const std::string shown_bell = "\"" + scratch.path() + "/ring\\x07\"";
	put_raw_attribute(folder, "note/\xc3\xa4", B_STRING_TYPE, std::string("\xc3\xa4", 3));
	put_raw_attribute(csi, "esc\x1b[2J", B_STRING_TYPE,
		std::string("csi \xc2\x9b"
					"2J",
			8));
	put_raw_attribute(surrogate, "s", B_STRING_TYPE, std::string("\xed\xa0\x80", 4));
	put_raw_attribute(bell, "osc", B_STRING_TYPE,
		std::string("\xc2\x9d"
					"0;x\x07",
			7));
	const struct
	{
		std::vector<std::string> args;
		int status;
		std::string out, err;
	} cases[] = {
		{{"listattr", "-l", folder, csi, surrogate, bell}, 0,
			folder + ":\n" + "CSTR              3  note/\xc3\xa4  \"\xc3\xa4\"\n" + csi + ":\n" +
				"CSTR              8  \"esc\\x1b[2J\"  \"csi \\xc2\\x9b2J\"\n" + surrogate + ":\n" +
				"CSTR              4  s  \"\\xed\\xa0\\x80\"\n" + shown_bell + ":\n" +
				"CSTR              7  osc  \"\\xc2\\x9d0;x\\x07\"\n",
			""},
		{{"catattr", "osc", bell}, 0, shown_bell + " : CSTR : \"\\xc2\\x9d0;x\\x07\"\n", ""},
		{{"catattr", "nothing", bell}, 1, "",
			"catattr: " + shown_bell + " has no attribute nothing\n"},
		{{"catattr", "note/\xc3\xa4", folder}, 0, folder + " : CSTR : \"\xc3\xa4\"\n", ""},
		{{"addattr", "-t", "int32", "n", "1\x1b]0;x\x07", folder}, 2, "",
			"addattr: \"1\\x1b]0;x\\x07\" is not a 32-bit whole number; nothing written\n"},
		{{"addattr", "-t", "raw", "n", "@/no/such/\x1b", folder}, 2, "",
			"addattr: cannot read \"/no/such/\\x1b\": No such file or directory; nothing "
			"written\n"},
		{{"rmattr", "-p", "x*", bell}, 1, "",
			"rmattr: " + shown_bell + " has no attribute that matches x*\n"},
	};
	for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
		for (const auto& item : cases) {
			SCOPED_TRACE(std::string(locale) + " " + item.args[0] + " " + item.args[1]);
			std::vector<std::string> command = {
				"/usr/bin/env", std::string("LC_ALL=") + locale, program_path(item.args[0])};
			command.insert(command.end(), item.args.begin() + 1, item.args.end());
			program_result result = run_program(command);
			EXPECT_EQ(result.status, item.status);
			EXPECT_EQ(result.out, item.out);
			EXPECT_EQ(result.err, item.err);
		}
	}
}

// What the attribute tools say and do at the edges: a missing attribute is said to be one,
// rmattr -p with nothing to match fails as an exact name does, '*' matches names holding '/',
// catattr prints a long value whole, and a rectangle takes only finite numbers.
TEST_F(EndToEndTest, TheAttributeToolsSayWhatIsMissingAndPrintValuesWhole)
{
	std::string b = scratch.make_folder("B");
	std::string long_text(100, 't');
	put_raw_attribute(b, "long", B_STRING_TYPE, long_text + '\0');
	std::string bytes;
	for (int i = 0; i < 40; i++)
		bytes += char(i);
	put_raw_attribute(b, "bytes", B_RAW_TYPE, bytes);
	std::string hex;
	for (int i = 0; i < 40; i++) {
		char pair[4];
		snprintf(pair, sizeof(pair), "%s%02x", i == 0 ? "" : " ", i);
		hex += pair;
	}
	const struct
	{
		std::vector<std::string> args;
		int status;
		std::string out, err;
	} cases[] = {
		{{"catattr", "long", b}, 0, b + " : CSTR : \"" + long_text + "\"\n", ""},
		{{"catattr", "bytes", b}, 0, b + " : RAWT : " + hex + "\n", ""},
		{{"catattr", "absent", b}, 1, "", "catattr: " + b + " has no attribute absent\n"},
		{{"rmattr", "absent", b}, 1, "", "rmattr: " + b + " has no attribute absent\n"},
		{{"rmattr", "-p", "abs*", b}, 1, "",
			"rmattr: " + b + " has no attribute that matches abs*\n"},
		{{"addattr", "-t", "rect", "r", "0,0,inf,1", b}, 2, "",
			"addattr: \"0,0,inf,1\" is not a rectangle left,top,right,bottom; nothing written\n"},
		{{"addattr", "-t", "rect", "r", "nan,0,1,1", b}, 2, "",
			"addattr: \"nan,0,1,1\" is not a rectangle left,top,right,bottom; nothing written\n"},
		{{"rmattr", "-p", "*", a, b}, 0, "", ""},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.args[0] + " " + item.args[1] + " " + item.args[2]);
		program_result result = run(item.args);
		EXPECT_EQ(result.status, item.status);
		EXPECT_EQ(result.out, item.out);
		EXPECT_EQ(result.err, item.err);
	}
	EXPECT_TRUE(raw_xattr_names(a).empty()) << "names holding '/' are matched by '*'";
	EXPECT_TRUE(raw_xattr_names(b).empty());
}

// With no descriptor left for the file, a tool says so in the system's words, not as an
// unknown error: the tool runs with its three standard descriptors and one more, which its
// loader takes and gives back.
TEST_F(EndToEndTest, NoDescriptorLeftReadsTooManyOpenFiles)
{
#ifdef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "the sanitizers' runtime opens descriptors of its own to check each call, so "
					"a program left with none cannot run under it";
#endif
	std::string said = scratch.make_file("said");
	std::string path = program_path("catattr");
	fflush(stdout);
	pid_t child = fork();
	if (child == 0) {
		int err = open(said.c_str(), O_WRONLY | O_TRUNC);
		int null = open("/dev/null", O_RDWR);
		if (err < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0)
			_exit(126);
		close_range(3, ~0U, 0);
		struct rlimit limit = {4, 4};
		if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
			_exit(125);
		execl(path.c_str(), path.c_str(), "_trk/windframe", a.c_str(), (char*)NULL);
		_exit(127);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 1);
	EXPECT_EQ(read_file(said), "catattr: " + a + ": Too many open files\n");
}

// A rectangle of huge coordinates is printed with every digit, by the tools as by the dump.
TEST_F(EndToEndTest, TheToolsPrintARectangleOfHugeCoordinatesWhole)
{
	const std::string flt_max = "340282346638528859811704183484516925440.0";
	const std::string text =
		"BRect(l:" + flt_max + ", t:-" + flt_max + ", r:1000000015047466219876688855040.0, b:0.0)";
	std::string folder = scratch.make_folder("huge");
	put_raw_attribute(
		folder, "_trk/windframe", B_RECT_TYPE, rect_bytes(FLT_MAX, -FLT_MAX, 1e30f, 0));
	put_on_clipboard(
		[](BMessage& data) { data.AddRect("frame", BRect(FLT_MAX, -FLT_MAX, 1e30f, 0)); });
	const struct
	{
		std::vector<std::string> args;
		std::string out;
	} cases[] = {
		{{"listattr", "-l", folder}, "RECT             16  _trk/windframe  " + text + "\n"},
		{{"catattr", "_trk/windframe", folder}, folder + " : RECT : " + text + "\n"},
		{{"be-clipboard", "show"}, "BMessage(0x0) {\n        frame = " + text + "\n}\n"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.args[0]);
		program_result result = run(item.args);
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_EQ(result.out, item.out);
	}
}

} // namespace
