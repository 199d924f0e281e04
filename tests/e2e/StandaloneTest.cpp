/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <AppFileInfo.h>
#include <MimeType.h>
#include <Resources.h>
#include <StorageDefs.h>
#include <TypeConstants.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "TestSupport.h"

using namespace test_support;

namespace {

struct deliverable
{
	const char* name;
	const char* display_line;
	const char* long_info;
};

const deliverable deliverables[] = {
	{"KeswoldCopy", "Keswold Copy v001",
		"Tracker add-on that copies the attributes of a folder to the clipboard."},
	{"KeswoldPaste", "Keswold Paste v001",
		"Tracker add-on that reads a set of attributes and values from the clipboard, put "
		"there by KeswoldCut/Copy, and pastes them onto the folders you've selected."},
	{"KeswoldCut", "Keswold Cut v001",
		"Tracker add-on that cuts the attributes of a folder and pastes them to the "
		"clipboard."},
};

std::string program(const std::string& name)
{
	return std::string(KESWOLD_BIN_DIR) + "/" + name;
}
std::string module(const std::string& name)
{
	return std::string(KESWOLD_ADDON_DIR) + "/" + name + ".so";
}

TEST(Standalone, WithoutATerminalEachProgramPrintsOnlyItsBannerAndEndsWithZero)
{
	for (const deliverable& item : deliverables) {
		for (const std::vector<std::string>& extra :
			{std::vector<std::string>{}, std::vector<std::string>{"--help", "/tmp", "file"}}) {
			std::vector<std::string> args = {program(item.name)};
			args.insert(args.end(), extra.begin(), extra.end());
			program_result result = run_program(args, "", true);
			EXPECT_EQ(result.status, 0) << item.name;
			EXPECT_EQ(result.out, "\n" + std::string(item.name) + "-begin\n") << item.name;
			EXPECT_EQ(result.err, "") << item.name;
		}
	}
}

// A program on a pseudo-terminal of its own, as if started from a shell.
class terminal_session
{
public:
	explicit terminal_session(const std::string& path)
	{
		struct winsize size = {24, 60, 0, 0};
		if (openpty(&master_, &slave_, NULL, NULL, &size) != 0)
			return;
		tcgetattr(slave_, &before_);
		fflush(stdout);
		child_ = fork();
		if (child_ == 0) {
			setsid();
			ioctl(slave_, TIOCSCTTY, 0);
			dup2(slave_, 0);
			dup2(slave_, 1);
			dup2(slave_, 2);
			close(master_);
			execl(path.c_str(), path.c_str(), (char*)NULL);
			_exit(127);
		}
	}
	~terminal_session()
	{
		if (child_ > 0 && !ended_) {
			kill(child_, SIGKILL);
			waitpid(child_, NULL, 0);
		}
		close(master_);
		close(slave_);
	}

	// Reads what the program shows until text appears; false if it does not within a
	// generous while (a hang, not a matter of speed).
	bool wait_for(const std::string& text)
	{
		auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (shown_.find(text) == std::string::npos) {
			struct pollfd ready = {master_, POLLIN, 0};
			if (std::chrono::steady_clock::now() > give_up || poll(&ready, 1, 200) < 0)
				return false;
			char chunk[512];
			if (ready.revents & POLLIN) {
				ssize_t got = read(master_, chunk, sizeof(chunk));
				if (got <= 0)
					return false;
				shown_.append(chunk, size_t(got));
			}
		}
		return true;
	}
	void type(const std::string& keys)
	{
		ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
	}
	int wait_for_end()
	{
		int status = 0;
		waitpid(child_, &status, 0);
		ended_ = true;
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}
	struct termios settings() const
	{
		struct termios now;
		tcgetattr(slave_, &now);
		return now;
	}
	const struct termios& settings_before() const { return before_; }
	const std::string& shown() const { return shown_; }

private:
	int master_ = -1;
	int slave_ = -1;
	pid_t child_ = -1;
	bool ended_ = false;
	struct termios before_ = {};
	std::string shown_;
};

bool same_settings(const struct termios& a, const struct termios& b)
{
	return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
		a.c_cflag == b.c_cflag;
}

TEST(Standalone, OnATerminalTheAboutAlertWaitsForEnterAndTheTerminalIsRestored)
{
	for (const deliverable& item : deliverables) {
		terminal_session session(program(item.name));
		ASSERT_TRUE(session.wait_for("[ Oki ]")) << item.name << ": " << session.shown();
		EXPECT_NE(session.shown().find(std::string(item.name) + "-begin"), std::string::npos);
		EXPECT_NE(session.shown().find(item.display_line), std::string::npos) << session.shown();
		EXPECT_NE(session.shown().find("Tavernock"), std::string::npos) << session.shown();
		EXPECT_FALSE(session.settings().c_lflag & ICANON) << "the alert reads single keys";
		session.type("\r");
		EXPECT_EQ(session.wait_for_end(), 0) << item.name;
		EXPECT_TRUE(same_settings(session.settings(), session.settings_before())) << item.name;
	}
}

TEST(Standalone, AnInterruptedAlertStillGivesTheTerminalBack)
{
	terminal_session session(program("KeswoldCopy"));
	ASSERT_TRUE(session.wait_for("[ Oki ]")) << session.shown();
	session.type("\x03");
	EXPECT_EQ(session.wait_for_end(), 128 + SIGINT);
	EXPECT_TRUE(same_settings(session.settings(), session.settings_before()));
}

std::string run_listres(const std::string& path, int* status)
{
	program_result result = run_program({program("listres"), path}, "", true);
	*status = result.status;
	return result.out + result.err;
}

TEST(Resources, EveryProgramAndModuleCarriesItsSevenResources)
{
	std::vector<std::string> icons;
	for (const deliverable& item : deliverables) {
		for (const std::string& file : {program(item.name), module(item.name)}) {
			int status;
			std::string listed = run_listres(file, &status);
			EXPECT_EQ(status, 0) << listed;
			std::string name = item.name;
			const std::string expected_lines[] = {
				file + ": 7 resources\n",
				"  'MSGG' 1 \"BEOS:FILE_TYPES\", 16 bytes\n"
				"    an empty message (what 0x00000000, no fields)\n"
				"  'ICON' 101 \"BEOS:L:STD_ICON\", 1024 bytes\n",
				"  'MICN' 101 \"BEOS:M:STD_ICON\", 256 bytes\n",
				"  'MIMS' 1 \"BEOS:APP_SIG\", " + std::to_string(29 + name.size()) +
					" bytes\n    \"application/x-vnd.Tavernock-" + name +
					"\"\n"
					"  'MIMS' 2 \"BEOS:TYPE\", 35 bytes\n"
					"    \"application/x-vnd.Be-elfexecutable\"\n"
					"  'APPV' 1 \"BEOS:APP_VERSION\", 680 bytes\n"
					"    application version 0.0.1, development, internal 0\n"
					"      short info: \"" +
					name +
					"\"\n"
					"      long info: \"" +
					item.long_info +
					"\"\n"
					"    system version 0.0.0, development, internal 0\n"
					"      short info: \"\"\n"
					"      long info: \"\"\n"
					"  'APPF' 1 \"BEOS:APP_FLAGS\", 4 bytes\n"
					"    B_SINGLE_LAUNCH (0x00000000)\n",
			};
			for (const std::string& expected : expected_lines)
				EXPECT_NE(listed.find(expected), std::string::npos) << expected << "\n" << listed;
			EXPECT_EQ(listed.substr(listed.size() - expected_lines[3].size()), expected_lines[3]);
		}
		BResources resources;
		ASSERT_EQ(resources.SetTo(module(item.name).c_str()), B_OK);
		size_t size = 0;
		const void* large = resources.LoadResource(B_LARGE_ICON_TYPE, 101, &size);
		ASSERT_NE(large, nullptr);
		EXPECT_EQ(size, 1024u);
		icons.push_back(bytes_of(large, size));
		BResources of_program;
		ASSERT_EQ(of_program.SetTo(program(item.name).c_str()), B_OK);
		const void* same = of_program.LoadResource(B_LARGE_ICON_TYPE, 101, &size);
		ASSERT_NE(same, nullptr);
		EXPECT_EQ(bytes_of(same, size), icons.back());
	}
	EXPECT_NE(icons[0], icons[1]);
	EXPECT_NE(icons[1], icons[2]);
	EXPECT_NE(icons[0], icons[2]);
}

std::string definition_of(const std::string& name)
{
	return std::string(KESWOLD_SOURCE_DIR) + "/" + name + "/" + name + ".rdef";
}

program_result run_host_rc(const std::string& output, const std::string& definition)
{
	return run_program({program("host-rc"), "-o", output, definition}, "", true);
}

struct listed_resource
{
	type_code type;
	int32 id;
	std::string name;
	std::string bytes;
	bool operator==(const listed_resource& other) const
	{
		return type == other.type && id == other.id && name == other.name && bytes == other.bytes;
	}
};

std::vector<listed_resource> resources_of(const std::string& path)
{
	BResources resources;
	EXPECT_EQ(resources.SetTo(path.c_str()), B_OK) << path;
	std::vector<listed_resource> listed;
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	for (int32 index = 0; resources.GetResourceInfo(index, &type, &id, &name, &size); index++) {
		const void* data = resources.LoadResource(type, id, &size);
		listed.push_back({type, id, name, bytes_of(data, size)});
	}
	return listed;
}

TEST(Resources, EachFileCarriesExactlyWhatItsRdefCompilesTo)
{
	scratch_folder scratch;
	for (const deliverable& item : deliverables) {
		std::string compiled = scratch.path() + "/" + item.name + ".rsrc";
		program_result result = run_host_rc(compiled, definition_of(item.name));
		ASSERT_EQ(result.status, 0) << result.err;
		std::vector<listed_resource> declared = resources_of(compiled);
		ASSERT_EQ(declared.size(), 7u) << item.name;
		EXPECT_EQ(resources_of(program(item.name)), declared) << item.name;
		EXPECT_EQ(resources_of(module(item.name)), declared) << item.name;

		BResources resources;
		ASSERT_EQ(resources.SetTo(compiled.c_str()), B_OK);
		size_t size;
		const char* type =
			static_cast<const char*>(resources.LoadResource(B_MIME_STRING_TYPE, 2, &size));
		ASSERT_NE(type, nullptr);
		EXPECT_EQ(std::string(type, size), std::string(B_ELF_APP_MIME_TYPE) + '\0');
	}
}

// What the grammar takes, compiled and listed back: numbers in every base, every string
// escape, ids at the top of their range, version fields by position and by name, a file
// types message with fields, a signature at the platform's length limit.
TEST(Resources, TheCompilerTakesWhatTheGrammarTakesAndListresShowsIt)
{
	scratch_folder scratch;
	const std::string longest_signature(B_MIME_TYPE_LENGTH - 1, 's');
	const struct
	{
		std::string definition;
		std::string listed;
	} cases[] = {
		{"resource app_flags 010;", "B_SINGLE_LAUNCH | B_ARGV_ONLY (0x00000008)\n"},
		{"resource app_flags 0x10 | 0b10 | 3;", "(0x00000013)\n"},
		{"resource app_flags 'ABCD';", "(0x41424344)\n"},
		{"resource(1) \"\\b\\f\\n\\r\\t\\v\\\"\\\\\\x41\\101\\0x42\";",
			"\"\\x08\\x0c\\x0a\\x0d\\x09\\x0b\\x22\\x5cAAB\""},
		{"resource(2147483647) $\"00\";", "'RAWT' 2147483647 \"\", 1 bytes\n"},
		{"resource app_version { 1, 2, 3, B_APPV_BETA, 4, \"short\", \"long\" };",
			"application version 1.2.3, beta, internal 4\n      short info: \"short\"\n"
			"      long info: \"long\"\n"},
		{"resource app_version { major = 5, 6, minor = 7, internal = 8, short_info = \"s\" };",
			"application version 5.6.7, development, internal 8\n      short info: \"s\"\n"},
		{"resource file_types message { \"types\" = \"text/plain\", \"types\" = \"image/png\" };",
			"    types ('CSTR', 2 items):\n        [0] \"text/plain\"\n        [1] "
			"\"image/png\"\n"},
		{"resource app_signature \"" + longest_signature + "\";",
			"'MIMS' 1 \"BEOS:APP_SIG\", " + std::to_string(B_MIME_TYPE_LENGTH) + " bytes\n"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.definition);
		std::string definition = scratch.make_file("taken.rdef", item.definition + "\n");
		std::string compiled = scratch.path() + "/taken.rsrc";
		program_result result = run_host_rc(compiled, definition);
		ASSERT_EQ(result.status, 0) << result.err;
		int status;
		std::string listed = run_listres(compiled, &status);
		EXPECT_EQ(status, 0);
		EXPECT_EQ(listed.rfind(compiled + ": 1 resource\n", 0), 0u) << listed;
		EXPECT_NE(listed.find(item.listed), std::string::npos) << listed;
	}
	// One past each limit is refused.
	const std::pair<std::string, std::string> refused[] = {
		{"resource(2147483648) $\"00\";", ":1: a resource id is a 32-bit number"},
		{"resource app_signature \"" + longest_signature + "s\";",
			":1: an application signature is 1 to " + std::to_string(B_MIME_TYPE_LENGTH - 1) +
				" bytes, without NUL"},
		{"/* a comment\n of several\n lines */\nresource app_flags B_FOO;",
			":4: unknown constant 'B_FOO'"},
	};
	for (const auto& [text, message] : refused) {
		SCOPED_TRACE(text);
		std::string definition = scratch.make_file("refused.rdef", text);
		program_result result = run_host_rc(scratch.path() + "/refused.rsrc", definition);
		EXPECT_EQ(result.status, 1);
		EXPECT_EQ(result.err, "host-rc: " + definition + message + "\n");
	}
}

// Raw bytes are listed whole up to 32 and cut after, with " ..." only then.
TEST(Resources, ListresCutsRawBytesAtThirtyTwoAndSaysSoOnlyWhenItDid)
{
	scratch_folder scratch;
	std::string hex, shown;
	char pair[8];
	for (int i = 0; i < 33; i++) {
		snprintf(pair, sizeof(pair), "%02x", i);
		hex += pair;
		if (i < 32)
			shown += std::string(" ") + pair;
	}
	const std::pair<size_t, std::string> cases[] = {
		{32, "   " + shown + "\n"},
		{33, "   " + shown + " ...\n"},
	};
	for (const auto& [size, line] : cases) {
		SCOPED_TRACE(size);
		std::string definition =
			scratch.make_file("raw.rdef", "resource(1) $\"" + hex.substr(0, 2 * size) + "\";\n");
		std::string compiled = scratch.path() + "/raw.rsrc";
		ASSERT_EQ(run_host_rc(compiled, definition).status, 0);
		int status;
		std::string listed = run_listres(compiled, &status);
		EXPECT_EQ(listed,
			compiled + ": 1 resource\n  'RAWT' 1 \"\", " + std::to_string(size) + " bytes\n" +
				line);
	}
}

TEST(Resources, AChangedRdefGivesChangedResources)
{
	scratch_folder scratch;
	std::string text = read_file(definition_of("KeswoldCut"));
	struct change
	{
		const char* from;
		const char* to;
		const char* listed;
	} changes[] = {
		{"short_info = \"KeswoldCut\"", "short_info = \"Cut, changed\"",
			"      short info: \"Cut, changed\"\n"},
		{"resource app_flags B_SINGLE_LAUNCH;",
			"resource app_flags B_MULTIPLE_LAUNCH | B_ARGV_ONLY;",
			"    B_MULTIPLE_LAUNCH | B_ARGV_ONLY (0x00000009)\n"},
		{"minor = 1,", "minor = 7,", "    application version 0.0.7, development, internal 0\n"},
		{"resource mini_icon array {\n\t$\"FF", "resource mini_icon array {\n\t$\"00",
			"  'MICN' 101 \"BEOS:M:STD_ICON\", 256 bytes\n    #..............."},
	};
	for (const change& item : changes) {
		std::string changed = text;
		size_t at = changed.find(item.from);
		ASSERT_NE(at, std::string::npos) << item.from;
		changed.replace(at, strlen(item.from), item.to);
		std::string definition = scratch.make_file("changed.rdef", changed);
		std::string compiled = scratch.path() + "/changed.rsrc";
		program_result result = run_host_rc(compiled, definition);
		ASSERT_EQ(result.status, 0) << result.err;
		int status;
		std::string listed = run_listres(compiled, &status);
		EXPECT_NE(listed.find(item.listed), std::string::npos) << item.to << "\n" << listed;
	}
}

TEST(Resources, TheCompilerRefusesWhatItDoesNotTakeNamingFileAndLine)
{
	scratch_folder scratch;
	struct refusal
	{
		std::string definition;
		const char* message;
	};
	// Fifteen rows of a 16-pixel icon.
	std::string short_icon = "resource mini_icon array {\n";
	for (int row = 0; row < 15; row++)
		short_icon += "$\"" + std::string(32, 'F') + "\"\n";
	short_icon += "};\n";
	const refusal refusals[] = {
		{"resource app_flags B_FOO;", ":1: unknown constant 'B_FOO'"},
		{"\n\nresource app_signature 12;", ":3: app_signature takes a string, found a number"},
		{"resource app_signature \"a\"\n", ":2: expected ';', found the end of the file"},
		{"enum { R_X = 1 };", ":1: 'enum' statements are not supported here"},
		{"#include \"x.h\"", ":1: #include is not supported here"},
		{"resource(R_X) \"a\";", ":1: symbolic resource ids are not supported here"},
		{"resource app_flags 1 + 2;", ":1: the operator '+' is not supported here"},
		{"resource vector_icon $\"00\";", ":1: 'vector_icon' is not a type that is supported here"},
		{"resource app_version { short_info = \"" + std::string(64, 'x') + "\" };",
			":1: short_info holds 64 bytes; it has room for 63"},
		{"resource app_version {\n long_info = array { \"a\" \"b\" } };",
			":2: long_info takes one string; an array is refused here, as the platform's rc "
			"refuses it"},
		{"resource app_version { short_info = #'CSTR' array { \"a\" } };",
			":1: short_info takes one string; an array is refused here, as the platform's rc "
			"refuses it"},
		{short_icon, ":1: mini_icon holds 240 bytes, not the 256 of a 16x16 icon"},
		{"resource(1) \"a\";\nresource(1) \"b\";", ":2: a second resource of type 'CSTR' and id 1"},
		{"resource app_signature \"unended;", ":1: a string that does not end on its line"},
		{"resource large_icon $\"0\";", ":1: raw data is two hex digits a byte"},
		{"/* never closed\nresource app_flags 0;", ":1: a comment that never ends"},
		{"resource file_types message { \"types\" = 1 };",
			":1: a field of file_types here holds a string, found a number"},
		{std::string("resource app_signature \"a\\\0b\";", 30),
			":1: a backslash before a NUL byte"},
		{"resource file_types message {\n \"\" = \"a\" };",
			":2: a field name of file_types is 1 to 254 bytes, without NUL"},
		{"resource file_types message { \"" + std::string(300, 't') + "\" = \"a\" };",
			":1: a field name of file_types is 1 to 254 bytes, without NUL"},
		{"resource file_types message { \"ty\\0pes\" = \"a\" };",
			":1: a field name of file_types is 1 to 254 bytes, without NUL"},
		{"resource file_types message { \"types\" = \"image/\\0png\" };",
			":1: a string of file_types holds no NUL"},
		{"resource(1, \"n\") #'a\nbc' \"x\";\nresource app_flags B_FOO;",
			":3: unknown constant 'B_FOO'"},
	};
	for (const refusal& item : refusals) {
		SCOPED_TRACE(item.definition);
		std::string definition = scratch.make_file("bad.rdef", item.definition);
		std::string compiled = scratch.path() + "/bad.rsrc";
		program_result result = run_host_rc(compiled, definition);
		EXPECT_EQ(result.status, 1);
		EXPECT_EQ(result.err, "host-rc: " + definition + item.message + "\n");
		EXPECT_NE(access(compiled.c_str(), F_OK), 0) << "written";
	}
	// Input without end is read no further than a definition file may be.
	std::string compiled = scratch.path() + "/zero.rsrc";
	program_result endless = run_host_rc(compiled, "/dev/zero");
	EXPECT_EQ(endless.status, 1);
	EXPECT_EQ(endless.err, "host-rc: /dev/zero: larger than the 64 MiB a definition file may be\n");
	EXPECT_NE(access(compiled.c_str(), F_OK), 0);
}

TEST(Resources, TheCompilerReplacesOnlyAResourceFileAndReplacesItWhole)
{
	scratch_folder scratch;
	std::string big = scratch.path() + "/big.rsrc";
	ASSERT_EQ(run_host_rc(big, definition_of("KeswoldPaste")).status, 0);
	std::string small_definition =
		scratch.make_file("small.rdef", "resource app_signature \"application/x-vnd.small\";\n");
	program_result result = run_host_rc(big, small_definition);
	ASSERT_EQ(result.status, 0) << result.err;
	std::vector<listed_resource> left = resources_of(big);
	ASSERT_EQ(left.size(), 1u);
	EXPECT_EQ(left[0].bytes, std::string("application/x-vnd.small") + '\0');
	std::string small = scratch.path() + "/small.rsrc";
	ASSERT_EQ(run_host_rc(small, small_definition).status, 0);
	EXPECT_EQ(read_file(big), read_file(small)) << "a tail of the old file is left";

	std::string a_program = scratch.make_file("program", read_file(program("listattr")));
	std::string text = scratch.make_file("notes.txt", "my notes\n");
	std::string fifo = scratch.path() + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::pair<std::string, const char*> refused[] = {
		{a_program, ": is a program, not a resource file; it is left as it is\n"},
		{text, ": is not a resource file; it is left as it is\n"},
		{fifo, ": is not a resource file; it is left as it is\n"},
	};
	for (const auto& [path, message] : refused) {
		SCOPED_TRACE(path);
		std::string before = path == fifo ? "" : read_file(path);
		result = run_host_rc(path, small_definition);
		EXPECT_EQ(result.status, 1);
		EXPECT_EQ(result.err, "host-rc: " + path + message);
		if (path != fifo) {
			EXPECT_EQ(read_file(path), before);
		}
	}
	// A failed write leaves nothing beside the output: it is made anew and renamed into place.
	std::string in_missing = scratch.path() + "/no-folder/out.rsrc";
	result = run_host_rc(in_missing, small_definition);
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err.rfind("host-rc: " + in_missing + ": cannot be written (", 0), 0u)
		<< result.err;
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names,
		(std::vector<std::string>{
			"big.rsrc", "fifo", "notes.txt", "program", "small.rdef", "small.rsrc"}));
}

TEST(Resources, FilesWithoutOrWithDamagedResourcesAreReportedClearly)
{
	scratch_folder scratch;
	std::string original = read_file(module("KeswoldCut"));
	size_t magic = original.find("KRSC");
	ASSERT_NE(magic, std::string::npos);

	struct damage
	{
		const char* what;
		size_t offset;
		std::string bytes;
	};
	const damage damages[] = {
		{"a huge count", magic + 8, std::string("\xff\xff\xff\x7f", 4)},
		{"a bad magic", magic, "XRSC"},
		{"a resource longer than the section", magic + 12 + 12 + 15,
			std::string("\xff\xff\0\0", 4)},
	};
	for (const damage& item : damages) {
		std::string damaged = original;
		damaged.replace(item.offset, item.bytes.size(), item.bytes);
		std::string path =
			scratch.make_file(std::string("damaged-") + std::to_string(&item - damages), damaged);
		int status;
		std::string listed = run_listres(path, &status);
		EXPECT_EQ(status, 1) << item.what;
		EXPECT_EQ(listed, "listres: " + path + ": its resources are damaged\n") << item.what;
	}
	// A resource file with bytes after its last resource is damaged too.
	std::string rsrc = scratch.path() + "/tail.rsrc";
	ASSERT_EQ(run_program({program("host-rc"), "-o", rsrc, definition_of("KeswoldCut")}).status, 0);
	std::string tailed = scratch.make_file("tailed.rsrc", read_file(rsrc) + "x");
	int status;
	EXPECT_EQ(run_listres(tailed, &status), "listres: " + tailed + ": its resources are damaged\n");
	EXPECT_EQ(status, 1);
	// listres goes on past a file it cannot list, and ends with 1.
	program_result several =
		run_program({program("listres"), rsrc, scratch.path() + "/missing", module("KeswoldCut")});
	EXPECT_EQ(several.status, 1);
	EXPECT_EQ(several.err, "listres: " + scratch.path() + "/missing: No such file or directory\n");
	EXPECT_EQ(several.out.rfind(rsrc + ": 7 resources\n", 0), 0u) << several.out;
	EXPECT_NE(several.out.find(module("KeswoldCut") + ": 7 resources\n"), std::string::npos)
		<< several.out;

	std::string plain = scratch.make_file("text", "not a program");
	EXPECT_EQ(run_listres(plain, &status),
		"listres: " + plain + ": it is not a program or add-on file\n");
	EXPECT_EQ(status, 1);
	// A program without resources has none, which is not a failure.
	std::string tool = program("listattr");
	EXPECT_EQ(run_listres(tool, &status), tool + ": 0 resources\n");
	EXPECT_EQ(status, 0);
}

} // namespace
