/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Node.h>

#include <cfloat>
#include <unistd.h>

#include "AddonFixture.h"

using namespace test_support;

namespace {

// Runs the KeswoldCopy add-on on folders of a scratch tree and checks two results: the text it
// prints and the bundle it leaves on a private clipboard. SetUp() gives the source folder its six
// attributes, copy_selection() wraps paths in a message and returns the printed text, and
// bundle_on_clipboard() reads back what was published. The clipboard carries over from one run to
// the next within a test, so whether a bundle is already there decides if first_publish is
// expected. Host faults must be set before the run and reset before the clipboard is read back.
const char* const copy_header = "\nKeswoldCopy -- process_refs()\n"
								"msg->FindRef()B_OK \n"
								"folder_node.SetTo()B_OK \n";

class CopyTest : public AddonTest
{
protected:
	// The base class has made the scratch tree and the source folder by now, since gtest calls
	// SetUp() after construction.
	void SetUp() override { put_view_attributes(source, source_values); }

	// The window's folder is the scratch root, which gets no view attributes, so six good rows can
	// only come from the selection. The message is local: a test that must look at it after the
	// run builds its own.
	std::string copy_selection(const std::vector<std::string>& selection)
	{
		BMessage msg = refs_message(selection);
		return copy.run(ref_for(scratch.path()), &msg);
	}

	addon_module copy{"KeswoldCopy"};
};

TEST_F(CopyTest, CapturesTheSixAttributesOfTheFirstSelectedFolderInOrder)
{
	// The order matters: only the first turn finds a clipboard without a bundle, and there the
	// removal of the old one prints B_NAME_NOT_FOUND. In the second turn the removal succeeds and
	// prints nothing.
	for (bool earlier : {false, true}) {
		if (earlier)
			put_earlier_bundle();
		EXPECT_EQ(copy_selection({source}),
			std::string(copy_header) + source_rows + (earlier ? "" : first_publish) + "\n")
			<< "earlier bundle: " << earlier;

		BMessage bundle = bundle_on_clipboard();
		// A lookup that found no bundle would give 0xdead here.
		EXPECT_EQ(bundle.what, 0u);
		expect_source_bundle(bundle);
	}
}

TEST_F(CopyTest, TheBundleIsReadByAnotherProcessAndTheSourceIsUnchanged)
{
	std::vector<std::string> before = raw_xattr_names(source);
	copy_selection({source});
	// The child's verdict comes back as a number, 0 for a match, since a failed expectation
	// recorded in the child's own memory would not reach this process.
	int read = run_in_child([] {
		BMessage bundle = bundle_on_clipboard();
		int32 workspaces = 0;
		const void* data;
		ssize_t size;
		// The view state is the second raw value, so its pattern starts at 1 + 1 = 2 and has 37
		// bytes. The order of the && terms keeps data and size from being used unless FindData()
		// has succeeded.
		return bundle.FindInt32("windwkspc", &workspaces) == B_OK && workspaces == 1 &&
				bundle.FindData("viewstate_le", B_RAW_TYPE, &data, &size) == B_OK &&
				bytes_of(data, size_t(size)) == pattern_bytes(37, 2)
			? 0
			: 1;
	});
	EXPECT_EQ(read, 0);
	EXPECT_EQ(raw_xattr_names(source), before);
	EXPECT_EQ(get_raw_attribute(source, "_trk/windframe").bytes, rect_bytes(10, 20, 610, 420));
}

TEST_F(CopyTest, AFolderWithoutTheAttributesGivesTwoReportsPerRowAndAnEmptyBundle)
{
	std::string bare = scratch.make_folder("bare");
	// With a bundle to remove, no first_publish line is expected, and the old field would show if
	// the new bundle did not replace it.
	put_earlier_bundle();
	EXPECT_EQ(
		copy_selection({bare}), std::string(copy_header) + unread_rows("B_ENTRY_NOT_FOUND") + "\n");
	BMessage bundle = bundle_on_clipboard();
	// An absent bundle would be empty too; a what of 0 rather than 0xdead shows that an empty one
	// was stored.
	EXPECT_EQ(bundle.what, 0u);
	EXPECT_TRUE(bundle.IsEmpty());
}

TEST_F(CopyTest, ASourceThatCannotBeOpenedPublishesAnEmptyBundle)
{
	put_earlier_bundle();
	BMessage msg = refs_message({scratch.path() + "/gone"});
	// The window's folder is the source, with all six attributes, so a fall back to it would print
	// their values. Instead the node stays unopened and each row reports B_FILE_ERROR.
	EXPECT_EQ(copy.run(ref_for(source), &msg),
		"\nKeswoldCopy -- process_refs()\nmsg->FindRef()B_OK \n"
		"folder_node.SetTo()B_ENTRY_NOT_FOUND \n" +
			unread_rows("B_FILE_ERROR") + "\n");
	EXPECT_TRUE(bundle_on_clipboard().IsEmpty());
}

TEST_F(CopyTest, WithNothingSelectedTheWindowsFolderIsTheSource)
{
	BMessage msg;
	// An empty message has no refs field, so FindRef() fails and the folder passed to run() is
	// opened instead.
	EXPECT_EQ(copy.run(ref_for(source), &msg),
		std::string("\nKeswoldCopy -- process_refs()\nmsg->FindRef()B_NAME_NOT_FOUND \n"
					"folder_node.SetTo()B_OK \n") +
			source_rows + first_publish + "\n");
	int32 workspaces = 0;
	EXPECT_EQ(bundle_on_clipboard().FindInt32("windwkspc", &workspaces), B_OK);
	EXPECT_EQ(workspaces, 1);
}

// As on the platform, the node of a selected link is the link itself, which holds none of
// the settings: nothing is read from the folder it points at.
TEST_F(CopyTest, ASelectedLinkToAFolderIsReadAsTheLinkItself)
{
	std::string link = scratch.path() + "/link";
	ASSERT_EQ(symlink(source.c_str(), link.c_str()), 0);
	std::vector<std::string> before = raw_xattr_names(source);
	put_earlier_bundle();
	EXPECT_EQ(
		copy_selection({link}), std::string(copy_header) + unread_rows("B_ENTRY_NOT_FOUND") + "\n");
	EXPECT_TRUE(bundle_on_clipboard().IsEmpty());
	EXPECT_EQ(raw_xattr_names(source), before);
}

TEST_F(CopyTest, OnlyTheFirstOfSeveralEntriesIsReadAndMsgIsUnchanged)
{
	std::string other = scratch.make_folder("other");
	// These values differ from the source's throughout: a bundle taken from this folder would have
	// its left edge at 99, not 10.
	put_view_attributes(other, {99, 7, 50});
	std::string file = scratch.make_file("file");
	BMessage msg = refs_message({source, other, file});
	std::vector<char> before = flat(msg);
	EXPECT_EQ(copy.run(ref_for(scratch.path()), &msg),
		std::string(copy_header) + source_rows + first_publish + "\n");
	EXPECT_EQ(flat(msg), before);
	BRect frame;
	ASSERT_EQ(bundle_on_clipboard().FindRect("windframe", &frame), B_OK);
	EXPECT_EQ(frame, BRect(10, 20, 610, 420));
}

// One stored windframe value, the row it must print and the rectangle the bundle must hold. The
// what text also names the case's folder.
struct frame_case
{
	const char* what;
	std::string stored;
	std::string printed;
	BRect carried;
};

TEST_F(CopyTest, AFrameOfAnotherLengthIsCarriedAsSixteenBytesFromWhatWasRead)
{
	// Sixteen bytes are four floats. The short value has 8, left and top, so right and bottom come
	// out as 0. The long one has 16 + 4 = 20: the tail is dropped from the rectangle, though both
	// printed counts say 20.
	const frame_case cases[] = {
		{"short", rect_bytes(1, 2, 3, 4).substr(0, 8),
			"BRect(l:1.0, t:2.0, r:0.0, b:0.0)\n"
			"Attr size:  8\t\tRead bytes: 8\n\n",
			BRect(1, 2, 0, 0)},
		{"long", rect_bytes(5, 6, 7, 8) + "tail",
			"BRect(l:5.0, t:6.0, r:7.0, b:8.0)\n"
			"Attr size:  20\t\tRead bytes: 20\n\n",
			BRect(5, 6, 7, 8)},
		// Every digit, however many: 39 before the point of FLT_MAX.
		{"huge", rect_bytes(FLT_MAX, -FLT_MAX, 1e30f, 0),
			"BRect(l:340282346638528859811704183484516925440.0, "
			"t:-340282346638528859811704183484516925440.0, "
			"r:1000000015047466219876688855040.0, b:0.0)\n"
			"Attr size:  16\t\tRead bytes: 16\n\n",
			BRect(FLT_MAX, -FLT_MAX, 1e30f, 0)},
	};
	for (const frame_case& frame_row : cases) {
		std::string folder = scratch.make_folder(frame_row.what);
		put_raw_attribute(folder, "_trk/windframe", B_RECT_TYPE, frame_row.stored);
		std::string out = copy_selection({folder});
		// Only the header and the first row are compared: the new folder holds no other attribute,
		// so the five rows after it are failure reports.
		EXPECT_EQ(out.substr(0, strlen(copy_header) + frame_row.printed.size()),
			std::string(copy_header) + frame_row.printed)
			<< frame_row.what;
		BRect frame;
		ASSERT_EQ(bundle_on_clipboard().FindRect("windframe", &frame), B_OK);
		EXPECT_EQ(frame, frame_row.carried) << frame_row.what;
	}
}

TEST_F(CopyTest, AZeroSizeAttributeIsReportedAsFailedReadAndLeftOut)
{
	// The query succeeds with size 0, so no GetAttrInfo() line appears and the row is reported as
	// unread with the status B_OK.
	put_raw_attribute(source, "_trk/windframe", B_RECT_TYPE, "");
	std::string out = copy_selection({source});
	std::string expected = std::string(copy_header) +
		"Could not read windframe attribute B_OK \nwindwkspc: 1\n" +
		"Attr size:  4\t\tRead bytes: 4\n\n";
	EXPECT_EQ(out.substr(0, expected.size()), expected);
	BMessage bundle = bundle_on_clipboard();
	EXPECT_EQ(bundle.GetInfo("windframe", NULL), B_NAME_NOT_FOUND);
	EXPECT_EQ(bundle.CountNames(B_ANY_TYPE), 5);
}

TEST_F(CopyTest, AWorkspacesValueWithTheTopBitSetPrintsNegativeAndKeepsItsBits)
{
	// As a signed value this is -2147483648 + 1 = -2147483647.
	put_raw_attribute(source, "_trk/windwkspc", B_INT32_TYPE, int32_bytes(int32(0x80000001)));
	std::string out = copy_selection({source});
	EXPECT_NE(
		out.find("\nwindwkspc: -2147483647\nAttr size:  4\t\tRead bytes: 4\n\n"), std::string::npos)
		<< out;
	int32 workspaces = 0;
	ASSERT_EQ(bundle_on_clipboard().FindInt32("windwkspc", &workspaces), B_OK);
	EXPECT_EQ(uint32(workspaces), 0x80000001u);
}

TEST_F(CopyTest, AFailedAttributeQueryIsReportedForItsRowAndTheNextRowsGoOn)
{
	// windwkspc is missing: its query fails, its read asks for no bytes and the row reports
	// the query's failure, not the read's; the row is left out and the next rows go on.
	BNode(source.c_str()).RemoveAttr("_trk/windwkspc");
	std::string out = copy_selection({source});
	EXPECT_NE(out.find("Read bytes: 16\n\nGetAttrInfo() B_ENTRY_NOT_FOUND \n"
					   "Could not read windwkspc attribute B_ENTRY_NOT_FOUND \n"
					   "Attr size:  148\t\t"),
		std::string::npos)
		<< out;
	EXPECT_EQ(bundle_on_clipboard().CountNames(B_ANY_TYPE), 5);
	EXPECT_EQ(bundle_on_clipboard().GetInfo("windwkspc", NULL), B_NAME_NOT_FOUND);
}

// A fault to set before the run, the text that must follow the six rows, and whether the earlier
// bundle gives way to the new one.
struct outcome_case
{
	const char* what;
	std::function<void()> fault;
	const char* ending;
	bool bundle_replaced;
};

TEST_F(CopyTest, EachPublishOutcomeEndsTheOutputAsItShould)
{
	const outcome_case cases[] = {
		{"lock failed", [] { host_faults::fail_clipboard_lock(true); },
			"Could not lock clipboard,\nand thus could not copy folder attributes.\n\n", false},
		{"no data message", [] { host_faults::make_clipboard_data_null(true); },
			"be_clipboard->Data(): ", false},
		{"add failed", [] { host_faults::fail_add_message(B_NO_MEMORY); },
			"clipper->AddMessage(): B_NO_MEMORY \n", false},
		{"commit failed", [] { host_faults::fail_clipboard_commit(B_DEVICE_FULL); },
			"be_clipboard->Commit(): B_DEVICE_FULL \n\n", false},
		{"committed", [] {}, "\n", true},
	};
	for (const outcome_case& outcome : cases) {
		// Stored before the fault is set, so that the fault strikes the add-on's run and not this
		// step. It also keeps the first_publish line out of the expected endings.
		put_earlier_bundle();
		outcome.fault();
		EXPECT_EQ(copy_selection({source}), std::string(copy_header) + source_rows + outcome.ending)
			<< outcome.what;
		host_faults::reset();
		BMessage bundle = bundle_on_clipboard();
		// Compares two truth values: the earlier field must be found exactly when the bundle was
		// not replaced.
		EXPECT_EQ(bundle.GetInfo("earlier", NULL) == B_OK, !outcome.bundle_replaced)
			<< outcome.what;
		// Three of the faults strike after Lock() has succeeded, so those exits must unlock as
		// well.
		EXPECT_FALSE(be_clipboard->IsLocked()) << outcome.what;
	}
}

TEST_F(CopyTest, AnotherProgramsClipboardFieldsStay)
{
	put_on_clipboard([](BMessage& data) {
		data.what = 0x434c4950;
		data.AddString("text/plain", "somebody's text");
		// Names that begin with, or are the start of, the bundle's own.
		data.AddString("Tavernock-KeswoldCCP-notes", "notes");
		data.AddString("Tavernock-Keswold", "shorter");
	});
	// Two runs, because a copy that added its bundle without removing the last one would show only
	// on the second, as a count of 2.
	copy_selection({source});
	copy_selection({source});
	BMessage data = clipboard_snapshot();
	const char* text = NULL;
	ASSERT_EQ(data.FindString("text/plain", &text), B_OK);
	EXPECT_STREQ(text, "somebody's text");
	EXPECT_EQ(data.what, 0x434c4950u);
	ASSERT_EQ(data.FindString("Tavernock-KeswoldCCP-notes", &text), B_OK);
	EXPECT_STREQ(text, "notes");
	ASSERT_EQ(data.FindString("Tavernock-Keswold", &text), B_OK);
	EXPECT_STREQ(text, "shorter");
	int32 bundles = 0;
	EXPECT_EQ(data.GetInfo("Tavernock-KeswoldCCP", NULL, &bundles), B_OK);
	EXPECT_EQ(bundles, 1);
}

} // namespace
