/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <gtest/gtest.h>
#include <string>

#include "HostText.h"

namespace {

const struct
{
	std::string text;
	std::string name, terminal;
} escapes[] = {
	{"plain name", "plain name", "plain name"},
	{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
		"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
	{"esc \x1b[2J", "\"esc \\x1b[2J\"", "esc \\x1b[2J"},
	{"bell \x07 del \x7f", "\"bell \\x07 del \\x7f\"", "bell \\x07 del \\x7f"},
	{"csi \xc2\x9b osc \xc2\x9d end \xc2\x9f", "\"csi \\xc2\\x9b osc \\xc2\\x9d end \\xc2\\x9f\"",
		"csi \\xc2\\x9b osc \\xc2\\x9d end \\xc2\\x9f"},
	{"nbsp \xc2\xa0", "nbsp \xc2\xa0", "nbsp \xc2\xa0"},
	{"surrogate \xed\xa0\x80", "\"surrogate \\xed\\xa0\\x80\"", "surrogate \\xed\\xa0\\x80"},
	{"bad \xff \xc3", "\"bad \\xff \\xc3\"", "bad \\xff \\xc3"},
	{"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\"", "say \"hi\" \\"},
	{"line\nend\ttab", "\"line\\x0aend\\x09tab\"", "line\nend\ttab"},
};

// A name is shown as it is when it is printable ASCII or valid UTF-8, and quoted with the rest
// escaped otherwise; text for a terminal keeps its layout and escapes only what a terminal
// takes as a command or what is no UTF-8. The C1 controls are escaped in both.
TEST(HostText, NamesAndTerminalTextEscapeControlsAndKeepValidUtf8)
{
	for (const auto& item : escapes) {
		SCOPED_TRACE(item.name);
		EXPECT_EQ(printable_name(item.text), item.name);
		EXPECT_EQ(terminal_text(item.text.data(), item.text.size()), item.terminal);
	}
}

// Text given in pieces: a character cut at the end of one piece waits for the next, and is
// escaped only when nothing follows.
TEST(HostText, TerminalTextLeavesACharacterCutAtTheEndForTheNextPiece)
{
	const struct
	{
		std::string piece;
		size_t used;
		std::string shown;
	} cases[] = {
		{"ab\xc3", 2, "ab"},
		{"ab\xe2\x82", 2, "ab"},
		{"ab\xf0\x9f\x98", 2, "ab"},
		{"ab\xc3\xa9", 4, "ab\xc3\xa9"},
		{"ab\xff", 3, "ab\\xff"},
		{"ab\xc3x", 4, "ab\\xc3x"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.shown);
		size_t used = 0;
		EXPECT_EQ(terminal_text(item.piece.data(), item.piece.size(), &used), item.shown);
		EXPECT_EQ(used, item.used);
	}
	EXPECT_EQ(terminal_text("ab\xc3", 3), "ab\\xc3");
}

} // namespace
