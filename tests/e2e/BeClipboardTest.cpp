/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

// Showing the clipboard makes nothing where there is nothing to show; a clipboard folder that
// is refused is said once, in one line.
TEST_F(EndToEndTest, BeClipboardShowMakesNothingAndARefusalIsOneLine)
{
	std::string unmade = scratch.path() + "/unmade-clipboard";
	program_result shown =
		run({"/usr/bin/env", "BE_CLIPBOARD_DIR=" + unmade, program_path("be-clipboard"), "show"});
	EXPECT_EQ(shown.status, 0) << shown.err;
	EXPECT_EQ(shown.out, "BMessage(0x00000000) {\n}\n");
	EXPECT_NE(access(unmade.c_str(), F_OK), 0) << "the folder was made";

	std::string open_folder = scratch.make_folder("open-clipboard");
	ASSERT_EQ(chmod(open_folder.c_str(), 0755), 0);
	for (const char* command : {"set-text", "clear"}) {
		SCOPED_TRACE(command);
		std::vector<std::string> args = {"/usr/bin/env", "BE_CLIPBOARD_DIR=" + open_folder,
			program_path("be-clipboard"), command};
		if (std::string(command) == "set-text")
			args.push_back("x");
		program_result refused = run(args);
		EXPECT_EQ(refused.status, 1);
		EXPECT_EQ(refused.err,
			"be-clipboard: refusing the clipboard folder " + open_folder +
				": others may use it (mode 0755); it must be 0700\n");
	}
}

// An empty text is refused and leaves the text there as it was.
TEST_F(EndToEndTest, AnEmptyTextLeavesTheClipboardsTextAsItWas)
{
	ASSERT_EQ(run({"be-clipboard", "set-text", "kept"}).status, 0);
	EXPECT_EQ(run({"be-clipboard", "set-text", ""}).status, 2);
	EXPECT_EQ(clipboard_text(), "kept");
}

} // namespace
