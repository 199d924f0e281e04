/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Node.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "AddonFixture.h"

using namespace test_support;

namespace {

// Runs the KeswoldCut add-on and checks that it publishes the same bundle as Copy and then removes
// the four applied attributes, but only once the clipboard has stored the bundle. The capture
// reads the first selected entry, or the window's folder when nothing is selected. The clearing
// pass then walks the message's refs in order, takes out each one it has dealt with and stops at
// the first that cannot be opened. The tests therefore keep their own message, and look at what is
// left with applied_left() on disk and refs_in() in the message.
const char* const cut_header = "\nKeswoldCut -- process_refs()\n"
							   "msg->FindRef()B_OK \n"
							   "folder_node.SetTo()B_OK \n";

// The attributes that Cut removes, which applied_left() counts.
const char* const applied_names[] = {
	"_trk/windframe", "_trk/windwkspc", "_trk/columns_le", "_trk/viewstate_le"};
// Captured into the bundle like the rest, yet left on the folders.
const char* const kept_names[] = {"_trk/pinfo_le", "_trk/xtpinfo_le"};

class CutTest : public AddonTest
{
protected:
	void SetUp() override
	{
		put_view_attributes(source, source_values);
		// Values unlike the source's, so that a bundle read from the wrong folder is noticed.
		put_view_attributes(b, {300, 4, 90});
	}

	// Gives 4 for an untouched folder and 0 for a cleared one. An attribute with a zero-byte value
	// still counts, as only its presence is tested.
	static int applied_left(const std::string& path)
	{
		int left = 0;
		for (const char* name : applied_names)
			left += get_raw_attribute(path, name).present ? 1 : 0;
		return left;
	}

	// Stops at the first index that gives no ref, so a message without a refs field yields an
	// empty list. The message's order is kept.
	static std::vector<std::string> refs_in(const BMessage& msg)
	{
		std::vector<std::string> paths;
		entry_ref ref;
		for (int32 i = 0; msg.FindRef("refs", i, &ref) == B_OK; i++)
			paths.push_back(ref.path);
		return paths;
	}

	std::string b = scratch.make_folder("B");
	addon_module cut{"KeswoldCut"};
};

TEST_F(CutTest, PublishesLikeCopyThenClearsTheAppliedSetFromEverySelectedFolder)
{
	// Saved before the run, so that the kept attributes can be shown to hold the same bytes and
	// not merely to exist.
	std::string pinfo_a = get_raw_attribute(source, "_trk/pinfo_le").bytes;
	std::string pinfo_b = get_raw_attribute(b, "_trk/pinfo_le").bytes;
	BMessage msg = refs_message({source, b});
	EXPECT_EQ(cut.run(ref_for(scratch.path()), &msg),
		std::string(cut_header) + source_rows + first_publish + "\n");

	expect_source_bundle(bundle_on_clipboard());

	for (const std::string& folder : {source, b}) {
		EXPECT_EQ(applied_left(folder), 0) << folder;
		for (const char* name : kept_names)
			EXPECT_TRUE(get_raw_attribute(folder, name).present) << folder << " " << name;
	}
	EXPECT_EQ(get_raw_attribute(source, "_trk/pinfo_le").bytes, pinfo_a);
	EXPECT_EQ(get_raw_attribute(b, "_trk/pinfo_le").bytes, pinfo_b);
	// Once the last ref is taken out, the refs field itself no longer exists.
	EXPECT_EQ(msg.GetInfo("refs", NULL), B_NAME_NOT_FOUND);
}

// A fault to set before the run and the text that must follow the six rows. The outcome for the
// folders and the message is the same in each case: nothing changes.
struct failed_publish_case
{
	const char* what;
	std::function<void()> fault;
	const char* ending;
};

TEST_F(CutTest, AClipboardThatDoesNotStoreTheBundleCostsNoFolderAnything)
{
	const failed_publish_case cases[] = {
		{"lock failed", [] { host_faults::fail_clipboard_lock(true); },
			"Could not lock clipboard,\nand thus could not copy folder attributes.\n\n"},
		{"no data message", [] { host_faults::make_clipboard_data_null(true); },
			"be_clipboard->Data(): "},
		{"add failed", [] { host_faults::fail_add_message(B_NO_MEMORY); },
			"clipper->AddMessage(): B_NO_MEMORY \n"},
		{"commit failed", [] { host_faults::fail_clipboard_commit(B_DEVICE_FULL); },
			"be_clipboard->Commit(): B_DEVICE_FULL \n\n"},
	};
	// Stored once for all cases: none of them may replace it, and the check at the end of each
	// turn shows that it is still there for the next.
	put_earlier_bundle();
	for (const failed_publish_case& failed : cases) {
		BMessage msg = refs_message({source, b});
		// A clearing pass that started in spite of the fault would take refs out, and the
		// flattened bytes would differ.
		std::vector<char> before = flat(msg);
		failed.fault();
		EXPECT_EQ(cut.run(ref_for(scratch.path()), &msg),
			std::string(cut_header) + source_rows + failed.ending)
			<< failed.what;
		host_faults::reset();
		EXPECT_EQ(flat(msg), before) << failed.what;
		EXPECT_EQ(applied_left(source), 4) << failed.what;
		EXPECT_EQ(applied_left(b), 4) << failed.what;
		EXPECT_EQ(bundle_on_clipboard().GetInfo("earlier", NULL), B_OK) << failed.what;
	}
}

TEST_F(CutTest, WithNothingSelectedOnlyTheWindowsFolderIsCapturedAndCleared)
{
	BMessage msg;
	EXPECT_EQ(cut.run(ref_for(source), &msg),
		std::string("\nKeswoldCut -- process_refs()\nmsg->FindRef()B_NAME_NOT_FOUND \n"
					"folder_node.SetTo()B_OK \n") +
			source_rows + first_publish + "\n");
	EXPECT_EQ(applied_left(source), 0);
	EXPECT_TRUE(get_raw_attribute(source, "_trk/xtpinfo_le").present);
	// No ref names this folder and it is not the window's, so it keeps its attributes.
	EXPECT_EQ(applied_left(b), 4);
	EXPECT_EQ(bundle_on_clipboard().CountNames(B_ANY_TYPE), 6);
}

// The source loses only the rows its capture took, whether it is the window's folder or a
// selected entry that the clearing pass visits again: a zero-byte value is not captured and
// so stays. The other selected folder is cleared whole.
TEST_F(CutTest, AnUncapturedRowOfTheSourceStaysWhetherTheSourceIsSelectedOrNot)
{
	for (bool selected : {false, true}) {
		// The turn before has cleared these, so both folders are filled again before the one value
		// is emptied.
		put_view_attributes(source, source_values);
		put_view_attributes(b, {300, 4, 90});
		put_raw_attribute(source, "_trk/windwkspc", B_INT32_TYPE, "");
		BMessage msg = selected ? refs_message({source, b}) : BMessage();
		// Selected, the source is reached through the refs with the scratch root as the window;
		// otherwise it is the window's folder itself.
		std::string out = cut.run(ref_for(selected ? scratch.path() : source), &msg);
		EXPECT_NE(out.find("Could not read windwkspc attribute B_OK \n"), std::string::npos) << out;
		EXPECT_EQ(bundle_on_clipboard().GetInfo("windwkspc", NULL), B_NAME_NOT_FOUND);
		raw_attribute kept = get_raw_attribute(source, "_trk/windwkspc");
		EXPECT_TRUE(kept.present) << "selected: " << selected;
		EXPECT_EQ(kept.bytes, "") << "selected: " << selected;
		// Three of the four were captured and removed; 4 - 3 = 1, the zero-byte windwkspc.
		EXPECT_EQ(applied_left(source), 1) << "selected: " << selected;
		EXPECT_EQ(applied_left(b), selected ? 0 : 4);
	}
}

TEST_F(CutTest, ARowMissingFromTheSourceIsReportedAndTheRestIsCleared)
{
	// Unlike a zero-byte value, a missing one already fails at the query, and it leaves nothing on
	// the source to keep, so the count ends at 0.
	BNode(source.c_str()).RemoveAttr("_trk/windwkspc");
	BMessage msg = refs_message({source, b});
	std::string out = cut.run(ref_for(scratch.path()), &msg);
	EXPECT_NE(out.find("GetAttrInfo() B_ENTRY_NOT_FOUND \n"
					   "Could not read windwkspc attribute B_ENTRY_NOT_FOUND \n"),
		std::string::npos)
		<< out;
	EXPECT_EQ(bundle_on_clipboard().GetInfo("windwkspc", NULL), B_NAME_NOT_FOUND);
	EXPECT_EQ(applied_left(source), 0);
	EXPECT_EQ(applied_left(b), 0);
}

// As on the platform, the node of a selected link is the link itself: nothing is captured
// from the folder it points at, and neither the capture nor the clearing pass removes
// anything from it; the other selected folders are cleared as ever.
TEST_F(CutTest, ASelectedLinkToAFolderCostsThatFolderNothing)
{
	std::string link = scratch.path() + "/link";
	ASSERT_EQ(symlink(source.c_str(), link.c_str()), 0);
	BMessage msg = refs_message({link, b});
	put_earlier_bundle();
	EXPECT_EQ(cut.run(ref_for(scratch.path()), &msg),
		std::string(cut_header) + unread_rows("B_ENTRY_NOT_FOUND") + "\n");
	EXPECT_TRUE(bundle_on_clipboard().IsEmpty());
	EXPECT_EQ(applied_left(source), 4);
	EXPECT_EQ(applied_left(b), 0);
	// The link can be opened, as a node of its own, so the pass goes on past it and both refs are
	// taken out.
	EXPECT_TRUE(refs_in(msg).empty());
}

TEST_F(CutTest, APlainFileAndARepeatedEntryAreClearedLikeFolders)
{
	std::string file = scratch.make_file("file", "text");
	put_view_attributes(file, {50, 2, 30});
	// The file is listed twice: on the second visit its attributes are already gone, which must
	// neither end the pass nor keep the ref.
	BMessage msg = refs_message({source, file, b, file});
	cut.run(ref_for(scratch.path()), &msg);
	EXPECT_EQ(applied_left(file), 0);
	EXPECT_TRUE(get_raw_attribute(file, "_trk/pinfo_le").present);
	EXPECT_EQ(applied_left(b), 0);
	EXPECT_EQ(msg.GetInfo("refs", NULL), B_NAME_NOT_FOUND);
}

TEST_F(CutTest, AnEntryThatCannotBeOpenedEndsTheClearingPassAndStaysInRefs)
{
	std::string gone = scratch.make_folder("gone");
	std::string third = scratch.make_folder("third");
	put_view_attributes(third, {70, 8, 60});
	BMessage msg = refs_message({source, gone, third});
	// Removed only after the message is made, so the ref names an entry that existed at the time
	// of the selection.
	ASSERT_EQ(rmdir(gone.c_str()), 0);
	// The pass that stops early prints nothing about it: the text is that of a full success.
	EXPECT_EQ(cut.run(ref_for(scratch.path()), &msg),
		std::string(cut_header) + source_rows + first_publish + "\n");
	EXPECT_EQ(applied_left(source), 0);
	EXPECT_EQ(applied_left(third), 4);
	// The source's ref was taken out before the stop; the failing one and the one behind it
	// remain, in order.
	EXPECT_EQ(refs_in(msg), (std::vector<std::string>{gone, third}));
}

// A ref names its entry by the folder's path: once that folder is renamed the entry cannot be
// opened, so the pass ends there, and the entry, in its new place, keeps its settings.
TEST_F(CutTest, AnEntryWhoseFolderIsRenamedAfterTheSelectionEndsThePassAndKeepsItsSettings)
{
	std::string child = scratch.make_folder("parent") + "/child";
	ASSERT_EQ(mkdir(child.c_str(), 0755), 0);
	put_view_attributes(child, {70, 8, 60});
	// The failing entry stands in the middle: the source before it is cleared, while the folder
	// behind it keeps all four attributes.
	BMessage msg = refs_message({source, child, b});
	std::string moved = scratch.path() + "/moved";
	ASSERT_EQ(rename((scratch.path() + "/parent").c_str(), moved.c_str()), 0);
	EXPECT_EQ(cut.run(ref_for(scratch.path()), &msg),
		std::string(cut_header) + source_rows + first_publish + "\n");
	EXPECT_EQ(applied_left(source), 0);
	EXPECT_EQ(applied_left(moved + "/child"), 4);
	EXPECT_EQ(applied_left(b), 4);
	EXPECT_EQ(refs_in(msg), (std::vector<std::string>{child, b}));
}

TEST_F(CutTest, ABundleWrittenByCutPastesExactlyAsOneWrittenByCopy)
{
	addon_module copy{"KeswoldCopy"};
	addon_module paste{"KeswoldPaste"};
	std::string by_copy = scratch.make_folder("by-copy"), by_cut = scratch.make_folder("by-cut");

	// Copy goes first because it leaves the source whole. After the cut, four of the six
	// attributes would no longer be there to copy.
	BMessage copy_msg = refs_message({source});
	copy.run(ref_for(scratch.path()), &copy_msg);
	std::vector<char> copied = flat(bundle_on_clipboard());
	BMessage paste_msg = refs_message({by_copy});
	// The output holds the bundle's dump and the counts but no folder path, so the text from two
	// different targets can be compared as it is.
	std::string pasted_from_copy = paste.run(ref_for(scratch.path()), &paste_msg);

	BMessage cut_msg = refs_message({source});
	cut.run(ref_for(scratch.path()), &cut_msg);
	EXPECT_EQ(flat(bundle_on_clipboard()), copied);
	paste_msg = refs_message({by_cut});
	EXPECT_EQ(paste.run(ref_for(scratch.path()), &paste_msg), pasted_from_copy);
	for (const char* name : applied_names) {
		EXPECT_EQ(get_raw_attribute(by_cut, name).bytes, get_raw_attribute(by_copy, name).bytes);
		EXPECT_EQ(get_raw_attribute(by_cut, name).type, get_raw_attribute(by_copy, name).type);
	}
}

} // namespace
