/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <cfloat>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "EndToEnd.h"
#include "HostMessage.h"
#include "TestSupport.h"

using namespace test_support;
using namespace end_to_end;

namespace {

const std::string unflatten_tool = std::string(KESWOLD_PLATFORM_TOOLS) + "/bin/unflatten";

void write_file(const std::string& path, const std::string& bytes)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(fd, 0) << path;
	EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
	close(fd);
}

// What the platform's unflatten tool prints of the file; "" when it refuses it.
std::string unflattened(const std::string& path)
{
	program_result result = run_program({unflatten_tool, path});
	EXPECT_EQ(result.status, 0) << path << ": " << result.err;
	return result.out;
}

void expect_as_the_platform_prints(const std::string& ours, const std::string& path)
{
	for (const std::string& difference : unexplained_dump_differences(ours, unflattened(path)))
		ADD_FAILURE() << difference;
}

// The messages the add-ons print are the text the platform's unflatten prints of the same
// bytes: Paste's dump of the bundle that Copy or Cut published, frames of huge coordinates
// and negative workspaces among them, and be-clipboard show's dump of the whole store.
TEST_F(EndToEndTest, TheAddOnsDumpsAreThePlatformsTextOfTheSameBytes)
{
	if (access(unflatten_tool.c_str(), X_OK) != 0)
		GTEST_SKIP() << "the platform's unflatten tool is not here (" << unflatten_tool << ")";
	std::string huge = scratch.make_folder("huge"), four = scratch.make_folder("four");
	put_raw_attribute(
		huge, "_trk/windframe", B_RECT_TYPE, rect_bytes(FLT_MAX, -FLT_MAX, 1e30f, -0.0f));
	put_raw_attribute(huge, "_trk/windwkspc", B_INT32_TYPE, int32_bytes(-1));
	put_raw_attribute(huge, "_trk/columns_le", B_RAW_TYPE, pattern_bytes(3, 9));
	put_raw_attribute(
		four, "_trk/windframe", B_RECT_TYPE, rect_bytes(0.25f, 0.35f, 100.25f, 1e10f));
	put_raw_attribute(four, "_trk/windwkspc", B_INT32_TYPE, int32_bytes(INT32_MIN));
	put_raw_attribute(four, "_trk/columns_le", B_RAW_TYPE, pattern_bytes(148, 1));
	put_raw_attribute(four, "_trk/viewstate_le", B_RAW_TYPE, pattern_bytes(37, 2));
	put_on_clipboard(
		[](BMessage& data) { data.AddData("text/plain", B_MIME_TYPE, "some text", 9); });
	const struct
	{
		const char* publisher;
		std::string source;
	} cases[] = {
		{"KeswoldCopy", a},
		{"KeswoldCopy", huge},
		{"KeswoldCopy", four},
		{"KeswoldCut", a},
	};
	std::string target = scratch.make_folder("target");
	for (const auto& item : cases) {
		SCOPED_TRACE(std::string(item.publisher) + " " + item.source);
		ASSERT_EQ(run({"tracker-host", item.publisher, item.source}).status, 0);
		program_result pasted = run({"tracker-host", "KeswoldPaste", target});
		ASSERT_EQ(pasted.status, 0) << pasted.err;
		size_t dump_start = pasted.out.find("Unlock()\n") + strlen("Unlock()\n");
		// The dump ends at the first closing line at the line's start.
		size_t dump_end = pasted.out.find("\n}\n", dump_start);
		ASSERT_NE(dump_end, std::string::npos) << pasted.out;
		dump_end += 3;
		std::string dump = pasted.out.substr(dump_start, dump_end - dump_start);

		std::string store = read_file(clipboard.store_path());
		BMessage data;
		ASSERT_EQ(host_message_io::unflatten(data, store.data(), store.size()), B_OK);
		const void* bundle = NULL;
		ssize_t bundle_size = 0;
		ASSERT_EQ(
			data.FindData("Tavernock-KeswoldCCP", B_MESSAGE_TYPE, &bundle, &bundle_size), B_OK);
		std::string bundle_path = scratch.path() + "/bundle";
		write_file(bundle_path, std::string(static_cast<const char*>(bundle), size_t(bundle_size)));
		expect_as_the_platform_prints(dump, bundle_path);

		program_result shown = run({"be-clipboard", "show"});
		ASSERT_EQ(shown.status, 0) << shown.err;
		expect_as_the_platform_prints(shown.out, clipboard.store_path());
		EXPECT_NE(
			shown.out.find("        text/plain = (type = 'MIME')(size = 9)\n"), std::string::npos)
			<< shown.out;
	}
}

} // namespace
