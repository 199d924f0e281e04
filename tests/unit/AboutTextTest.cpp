/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <gtest/gtest.h>

#include "ApplicationDescription.h"

namespace {

// The About text is the display line, one empty line and the credit lines, with no line end
// after the last: the alert adds its own.
TEST(AboutText, IsTheDisplayLineAnEmptyLineAndTheCreditsWithNoLineEndAtTheEnd)
{
	const std::string credits = "Made by Tavernock.\n"
								"Copies a folder's window frame, workspaces, columns and view\n"
								"state from one folder to others through the clipboard.";
	for (const char* display_line :
		{"Keswold Copy v001", "Keswold Paste v001", "Keswold Cut v001"}) {
		ApplicationDescription application = {};
		application.display_line = display_line;
		EXPECT_EQ(about_text(application), std::string(display_line) + "\n\n" + credits);
	}
}

} // namespace
