/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef END_TO_END_H
#define END_TO_END_H

#include <Clipboard.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "TestSupport.h"

// What the end-to-end tests share: the build's programs and modules, ways to run them, and a
// scratch tree with a private clipboard and a folder A that holds window settings.
namespace end_to_end {

using namespace test_support;

struct deliverable
{
	const char* name;
	const char* display_line;
	const char* long_info;
};

inline const deliverable deliverables[] = {
	{"KeswoldCopy", "Keswold Copy v001",
		"Tracker add-on that copies the attributes of a folder to the clipboard."},
	{"KeswoldPaste", "Keswold Paste v001",
		"Tracker add-on that reads a set of attributes and values from the clipboard, put "
		"there by KeswoldCut/Copy, and pastes them onto the folders you've selected."},
	{"KeswoldCut", "Keswold Cut v001",
		"Tracker add-on that cuts the attributes of a folder and pastes them to the "
		"clipboard."},
};

inline std::string program_path(const std::string& name)
{
	return name.find('/') == std::string::npos ? std::string(KESWOLD_BIN_DIR) + "/" + name : name;
}
inline std::string module_path(const std::string& name)
{
	return std::string(KESWOLD_ADDON_DIR) + "/" + name + ".so";
}

// Runs a program of the build, named by its name or its path.
inline program_result run(const std::vector<std::string>& args, const std::string& input = "")
{
	std::vector<std::string> located = args;
	located[0] = program_path(args[0]);
	return run_program(located, input);
}

// Runs a program of the build in the folder given.
inline program_result run_in(const std::string& folder, const std::vector<std::string>& args)
{
	std::vector<std::string> command = {"/usr/bin/env", "-C", folder, program_path(args[0])};
	command.insert(command.end(), args.begin() + 1, args.end());
	return run_program(command);
}

// The clipboard's text/plain as be-clipboard set-text puts it, or "<none>" when it has none.
inline std::string clipboard_text()
{
	BMessage data = clipboard_snapshot();
	const void* text = NULL;
	ssize_t size = 0;
	if (data.FindData("text/plain", B_MIME_TYPE, &text, &size) != B_OK)
		return "<none>";
	return std::string(static_cast<const char*>(text), size_t(size));
}

// Runs a program of the build with a module preloaded, and with the environment given. The
// loader splits LD_PRELOAD at blanks, so the module is named by its file name alone and found
// in its folder through LD_LIBRARY_PATH, which is split only at colons: a build folder whose
// path holds a blank preloads the module as any other.
inline program_result run_preloaded(const std::string& module, const std::vector<std::string>& args,
	const std::vector<std::string>& environment = {})
{
	size_t slash = module.rfind('/');
	std::string folder = module.substr(0, slash), file = module.substr(slash + 1);
	const char* library_path = getenv("LD_LIBRARY_PATH");
	std::string asan_options = getenv("ASAN_OPTIONS") == NULL ? "" : getenv("ASAN_OPTIONS");
	std::vector<std::string> command = {"/usr/bin/env", "LD_PRELOAD=" + file,
		"LD_LIBRARY_PATH=" + folder + (library_path == NULL ? "" : ":" + std::string(library_path)),
		// The module is loaded before the sanitizer's runtime in a sanitized build.
		"ASAN_OPTIONS=" + asan_options + ":verify_asan_link_order=0"};
	command.insert(command.end(), environment.begin(), environment.end());
	command.push_back(program_path(args[0]));
	command.insert(command.end(), args.begin() + 1, args.end());
	return run_program(command);
}

// text as one word of a shell's command line, whatever it holds.
inline std::string shell_quoted(const std::string& text)
{
	std::string quoted = "'";
	for (char c : text)
		quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return quoted + "'";
}

inline std::string run_listres(const std::string& path, int* status)
{
	program_result result = run_program({program_path("listres"), path}, "", true);
	*status = result.status;
	return result.out + result.err;
}

inline std::string definition_of(const std::string& name)
{
	return std::string(KESWOLD_SOURCE_DIR) + "/" + name + "/" + name + ".rdef";
}

inline program_result run_host_rc(const std::string& output, const std::string& definition)
{
	return run_program({program_path("host-rc"), "-o", output, definition}, "", true);
}

inline const char* const applied_names[] = {
	"_trk/windframe", "_trk/windwkspc", "_trk/columns_le", "_trk/viewstate_le"};

class EndToEndTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		put_raw_attribute(a, "_trk/windframe", B_RECT_TYPE, rect_bytes(120, 80, 860, 620));
		put_raw_attribute(a, "_trk/windwkspc", B_INT32_TYPE, int32_bytes(3));
		put_raw_attribute(a, "_trk/columns_le", B_RAW_TYPE, pattern_bytes(312, 1));
		put_raw_attribute(a, "_trk/viewstate_le", B_RAW_TYPE, pattern_bytes(84, 2));
		put_raw_attribute(a, "_trk/pinfo_le", B_RAW_TYPE, pattern_bytes(40, 3));
		put_raw_attribute(a, "_trk/xtpinfo_le", B_RAW_TYPE, pattern_bytes(64, 4));
		for (const char* name : applied_names)
			a_values.push_back(get_raw_attribute(a, name));
	}
	void TearDown() override { unsetenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS"); }

	void expect_holds_a(const std::string& folder) const
	{
		for (size_t i = 0; i < 4; i++) {
			raw_attribute value = get_raw_attribute(folder, applied_names[i]);
			ASSERT_TRUE(value.present) << folder << " " << applied_names[i];
			EXPECT_EQ(value.type, a_values[i].type) << folder << " " << applied_names[i];
			EXPECT_EQ(value.bytes, a_values[i].bytes) << folder << " " << applied_names[i];
		}
	}
	static int applied_left(const std::string& folder)
	{
		int left = 0;
		for (const char* name : applied_names)
			left += get_raw_attribute(folder, name).present ? 1 : 0;
		return left;
	}

	scratch_folder scratch;
	private_clipboard clipboard{scratch};
	std::string a = scratch.make_folder("A");
	std::vector<raw_attribute> a_values;
};

} // namespace end_to_end

#endif
