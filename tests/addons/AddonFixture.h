/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef ADDON_FIXTURE_H
#define ADDON_FIXTURE_H

#include <Clipboard.h>
#include <HostFaults.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

// A scratch tree with a private clipboard, and a source folder that holds the six view
// attributes with values of realistic sizes.
class AddonTest : public ::testing::Test
{
protected:
	void TearDown() override { host_faults::reset(); }

	// What a folder's six view attributes are made of: the window frame's left edge, the
	// workspaces, and the first byte of the four raw values' patterns (one more for each).
	struct view_values
	{
		float left;
		int32 workspaces;
		unsigned char seed;
	};
	// The source folder's, the values expect_source_bundle looks for.
	static constexpr view_values source_values = {10, 1, 1};
	// The sizes of the four raw values: columns, view state, pose info, extra pose info.
	static constexpr size_t raw_sizes[] = {148, 37, 12, 20};

	static void put_view_attributes(const std::string& folder, const view_values& values)
	{
		using namespace test_support;
		put_raw_attribute(folder, "_trk/windframe", B_RECT_TYPE,
			rect_bytes(values.left, 20, values.left + 600, 420));
		put_raw_attribute(folder, "_trk/windwkspc", B_INT32_TYPE, int32_bytes(values.workspaces));
		const char* raw_names[] = {
			"_trk/columns_le", "_trk/viewstate_le", "_trk/pinfo_le", "_trk/xtpinfo_le"};
		for (int i = 0; i < 4; i++)
			put_raw_attribute(folder, raw_names[i], B_RAW_TYPE,
				pattern_bytes(raw_sizes[i], (unsigned char)(values.seed + i)));
	}

	// The bundle holds the six fields of the source folder's attributes (put there with
	// put_view_attributes(folder, source_values)), in order, each one item of its value.
	static void expect_source_bundle(const BMessage& bundle)
	{
		using namespace test_support;
		const char* names[] = {
			"windframe", "windwkspc", "columns_le", "viewstate_le", "pinfo_le", "xtpinfo_le"};
		const type_code types[] = {
			B_RECT_TYPE, B_INT32_TYPE, B_RAW_TYPE, B_RAW_TYPE, B_RAW_TYPE, B_RAW_TYPE};
		ASSERT_EQ(bundle.CountNames(B_ANY_TYPE), 6);
		for (int32 i = 0; i < 6; i++) {
			char* name;
			type_code type;
			int32 count;
			ASSERT_EQ(bundle.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
			EXPECT_STREQ(name, names[i]);
			EXPECT_EQ(type, types[i]);
			EXPECT_EQ(count, 1);
		}
		BRect frame;
		ASSERT_EQ(bundle.FindRect("windframe", &frame), B_OK);
		EXPECT_EQ(frame, BRect(source_values.left, 20, source_values.left + 600, 420));
		int32 workspaces = 0;
		ASSERT_EQ(bundle.FindInt32("windwkspc", &workspaces), B_OK);
		EXPECT_EQ(workspaces, source_values.workspaces);
		for (int32 i = 0; i < 4; i++) {
			const void* data;
			ssize_t size;
			ASSERT_EQ(bundle.FindData(names[i + 2], B_RAW_TYPE, &data, &size), B_OK);
			EXPECT_EQ(bytes_of(data, size_t(size)),
				pattern_bytes(raw_sizes[i], (unsigned char)(source_values.seed + i)))
				<< names[i + 2];
		}
	}

	// The bundle on the clipboard; what is 0xdead when there is none.
	static BMessage bundle_on_clipboard()
	{
		BMessage bundle(0xdead);
		test_support::clipboard_snapshot().FindMessage("Tavernock-KeswoldCCP", &bundle);
		return bundle;
	}

	static std::vector<char> flat(const BMessage& message)
	{
		std::vector<char> bytes(size_t(message.FlattenedSize()));
		message.Flatten(bytes.data(), ssize_t(bytes.size()));
		return bytes;
	}

	// An earlier bundle on the clipboard, told apart by its one field.
	static void put_earlier_bundle()
	{
		test_support::put_on_clipboard([](BMessage& data) {
			BMessage earlier;
			earlier.AddInt32("earlier", 1);
			data.AddMessage("Tavernock-KeswoldCCP", &earlier);
		});
	}

	test_support::scratch_folder scratch;
	test_support::private_clipboard clipboard{scratch};
	std::string source = scratch.make_folder("source");
};

// What the capture prints for the source folder's six attributes.
inline const char* const source_rows = "BRect(l:10.0, t:20.0, r:610.0, b:420.0)\n"
									   "Attr size:  16\t\tRead bytes: 16\n\n"
									   "windwkspc: 1\n"
									   "Attr size:  4\t\tRead bytes: 4\n\n"
									   "Attr size:  148\t\tRead bytes: 148\n\n"
									   "Attr size:  37\t\tRead bytes: 37\n\n"
									   "Attr size:  12\t\tRead bytes: 12\n\n"
									   "Attr size:  20\t\tRead bytes: 20\n\n";

inline const char* const first_publish = "RemoveName(Tavernock-KeswoldCCP): B_NAME_NOT_FOUND \n";

// The two reports of each of the six rows that could not be read, with the status each gave.
inline std::string unread_rows(const char* status_name)
{
	std::string rows;
	for (const char* name :
		{"windframe", "windwkspc", "columns_le", "viewstate_le", "pinfo_le", "xtpinfo_le"})
		rows += std::string("GetAttrInfo() ") + status_name + " \nCould not read " + name +
			" attribute " + status_name + " \n";
	return rows;
}

#endif
