/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Node.h>

#include <sys/stat.h>
#include <unistd.h>

#include "AddonFixture.h"

using namespace test_support;

namespace {

// Runs the KeswoldPaste add-on against clipboards in various states and checks the text it prints
// and the attributes left on the selected entries. A bundle gets onto the clipboard through a Copy
// run in copy_source() or by hand through put_bundle(); paste_onto() then runs Paste, and
// expect_applied_from() compares a target with the source on disk. The expected stages are lock,
// lookup and unlock, then the dump, the applied fields, the refs and at last the writes, so a
// failure in an early stage must leave the folders bare. Refs are handled from the last to the
// first, which sets the order of the printed lines.
const char* const applied_names[] = {
	"_trk/windframe", "_trk/windwkspc", "_trk/columns_le", "_trk/viewstate_le"};

// Unlock() comes before the dump and the writes: the clipboard is held only while the bundle is
// taken out.
const char* const paste_start = "\nKeswoldPaste -- process_refs()\n"
								"LOCK()\n"
								"clipper is not NULL. Good.\n"
								"Unlock()\n";

// One folder's lines when all four writes succeed: four floats make 16 bytes, the int32 makes 4,
// and the raw values have the fixture's sizes. The bundle's other two fields have no line because
// they are not written.
const char* const source_written = "windframe written: 16\n"
								   "windwkspc written: 4\n"
								   "columns_le written: 148\n"
								   "viewstate_le written: 37\n";

class PasteTest : public AddonTest
{
protected:
	void SetUp() override { put_view_attributes(source, source_values); }

	// Fills the clipboard by running Copy itself, so the tests paste a bundle in the form that
	// Copy makes.
	void copy_source()
	{
		BMessage msg = refs_message({source});
		copy.run(ref_for(scratch.path()), &msg);
	}

	// The window's folder is the scratch root, so the targets come from the selection alone.
	std::string paste_onto(const std::vector<std::string>& selection)
	{
		BMessage msg = refs_message(selection);
		return paste.run(ref_for(scratch.path()), &msg);
	}

	// What Paste prints before its first write: the dump of the bundle on the clipboard, the
	// size lines and the count.
	static std::string paste_preamble(const char* sizes, int refs)
	{
		// The expected dump is printed from the stored bundle, so the bundle must already be in
		// place when this is called, and a change to it afterwards would make the text wrong.
		BMessage bundle = bundle_on_clipboard();
		return std::string(paste_start) + capture_stdout([&] { bundle.PrintToStream(); }) + sizes +
			"BMessage contains " + std::to_string(refs) + " refs.\n";
	}

	// An absent attribute ends this helper at once, as its type and bytes would mean nothing, but
	// the calling test goes on.
	static void expect_applied_from(const std::string& folder, const std::string& from)
	{
		for (const char* name : applied_names) {
			raw_attribute expected = get_raw_attribute(from, name);
			raw_attribute written = get_raw_attribute(folder, name);
			ASSERT_TRUE(written.present) << folder << " " << name;
			EXPECT_EQ(written.type, expected.type) << folder << " " << name;
			EXPECT_EQ(written.bytes, expected.bytes) << folder << " " << name;
		}
	}

	static void put_bundle(const std::function<void(BMessage&)>& fill)
	{
		put_on_clipboard([&](BMessage& data) {
			BMessage bundle;
			fill(bundle);
			// Without this an older bundle would stay first under the name, and a lookup by name
			// alone gives the first item.
			data.RemoveName("Tavernock-KeswoldCCP");
			data.AddMessage("Tavernock-KeswoldCCP", &bundle);
		});
	}

	addon_module copy{"KeswoldCopy"};
	addon_module paste{"KeswoldPaste"};
};

// The last two sizes are 0 even for a bundle that holds 12 and 20 bytes in those fields, so the
// lines are the same for a bundle without them.
const char* const source_sizes = "columns_size: 148 \n"
								 "viewstate_size: 37 \n"
								 "pinfo_size: 0 \n"
								 "xtpinfo_size: 0 \n";

TEST_F(PasteTest, ABundleCopiedFromOneFolderIsWrittenOntoTheSelectedFolders)
{
	std::string p = scratch.make_folder("P"), q = scratch.make_folder("Q");
	copy_source();
	// The bundle's dump is the platform's: a line for each field, its value's text.
	const char* const dump = "BMessage(0x0) {\n"
							 "        windframe = BRect(l:10.0, t:20.0, r:610.0, b:420.0)\n"
							 "        windwkspc = int32(0x1 or 1)\n"
							 "        columns_le = (type = 'RAWT')(size = 148)\n"
							 "        viewstate_le = (type = 'RAWT')(size = 37)\n"
							 "        pinfo_le = (type = 'RAWT')(size = 12)\n"
							 "        xtpinfo_le = (type = 'RAWT')(size = 20)\n"
							 "}\n";
	EXPECT_EQ(paste_onto({p, q}),
		std::string(paste_start) + dump + source_sizes + "BMessage contains 2 refs.\n" +
			source_written + source_written + "\n");
	for (const std::string& folder : {p, q}) {
		expect_applied_from(folder, source);
		// Present in the bundle and in its dump, but not put on the folder.
		EXPECT_FALSE(get_raw_attribute(folder, "_trk/pinfo_le").present);
		EXPECT_FALSE(get_raw_attribute(folder, "_trk/xtpinfo_le").present);
	}
}

TEST_F(PasteTest, AFourFieldBundlePastesLikeASixFieldOne)
{
	// The two attributes go before the copy, so that the bundle is captured without their fields.
	BNode node(source.c_str());
	node.RemoveAttr("_trk/pinfo_le");
	node.RemoveAttr("_trk/xtpinfo_le");
	std::string p = scratch.make_folder("P");
	copy_source();
	ASSERT_EQ(bundle_on_clipboard().CountNames(B_ANY_TYPE), 4);
	EXPECT_EQ(paste_onto({p}), paste_preamble(source_sizes, 1) + source_written + "\n");
	expect_applied_from(p, source);
}

// A change made to a good bundle and the report that must end the output, with no size lines after
// it.
struct missing_case
{
	const char* what;
	std::function<void(BMessage&)> change;
	const char* report;
};

TEST_F(PasteTest, AMissingOrMistypedAppliedFieldEndsThePasteBeforeAnyWrite)
{
	// With two fields gone only the first in the order windframe, windwkspc, columns_le,
	// viewstate_le is named, as the paste ends there. A field that exists with another type gives
	// B_BAD_TYPE instead of B_NAME_NOT_FOUND.
	const missing_case cases[] = {
		{"no windframe", [](BMessage& b) { b.RemoveName("windframe"); },
			"Could not find windframe in attr_msg.\nB_NAME_NOT_FOUND \n"},
		{"no windwkspc", [](BMessage& b) { b.RemoveName("windwkspc"); },
			"Could not find windwkspc in attr_msg.\nB_NAME_NOT_FOUND \n"},
		{"no columns_le", [](BMessage& b) { b.RemoveName("columns_le"); },
			"Could not find columns_le in attr_msg.\nB_NAME_NOT_FOUND \n"},
		{"no viewstate_le", [](BMessage& b) { b.RemoveName("viewstate_le"); },
			"Could not find viewstate_le in attr_msg.\nB_NAME_NOT_FOUND \n"},
		{"no windwkspc and no viewstate_le",
			[](BMessage& b) {
				b.RemoveName("windwkspc");
				b.RemoveName("viewstate_le");
			},
			"Could not find windwkspc in attr_msg.\nB_NAME_NOT_FOUND \n"},
		{"columns_le as text",
			[](BMessage& b) {
				b.RemoveName("columns_le");
				b.AddData("columns_le", B_STRING_TYPE, "abc", 4);
			},
			"Could not find columns_le in attr_msg.\nB_BAD_TYPE \n"},
		{"no fields at all", [](BMessage& b) { b.MakeEmpty(); },
			"Could not find windframe in attr_msg.\nB_NAME_NOT_FOUND \n"},
	};
	std::string p = scratch.make_folder("P");
	copy_source();
	BMessage captured = bundle_on_clipboard();
	for (const missing_case& missing : cases) {
		put_bundle([&](BMessage& bundle) {
			// Each case starts from the whole captured bundle, so the changes do not pile up.
			bundle = captured;
			missing.change(bundle);
		});
		BMessage bundle = bundle_on_clipboard();
		// Taken after the change, since the dump lists only the fields that are left.
		std::string dump = capture_stdout([&] { bundle.PrintToStream(); });
		EXPECT_EQ(paste_onto({p}), std::string(paste_start) + dump + missing.report)
			<< missing.what;
		// Even the fields that come before the missing one must not have been written. One folder
		// serves all the cases, so it has to stay bare through each.
		EXPECT_TRUE(raw_xattr_names(p).empty()) << missing.what;
	}
}

// A step that puts the clipboard in some state or sets a fault, and the whole text that Paste must
// then print.
struct clipboard_case
{
	const char* what;
	std::function<void()> prepare;
	const char* output;
};

TEST_F(PasteTest, AClipboardWithoutABundleEndsThePasteAndIsLeftUnlocked)
{
	// The last case puts a folder in the store's place and nothing undoes that, so no case that
	// needs a working store can follow it. The case without a data message prints no Unlock()
	// line, yet the loop still expects the clipboard to be unlocked.
	const clipboard_case cases[] = {
		{"empty clipboard", [] {},
			"\nKeswoldPaste -- process_refs()\nLOCK()\nclipper is not NULL. Good.\n"
			"Could not find attr_msg\nUnlock()\n"},
		{"another program's data only",
			[] { put_on_clipboard([](BMessage& d) { d.AddString("text/plain", "hello"); }); },
			"\nKeswoldPaste -- process_refs()\nLOCK()\nclipper is not NULL. Good.\n"
			"Could not find attr_msg\nUnlock()\n"},
		{"lock fails", [] { host_faults::fail_clipboard_lock(true); },
			"\nKeswoldPaste -- process_refs()\nCould not lock clipboard.\n"},
		{"no data message", [] { host_faults::make_clipboard_data_null(true); },
			"\nKeswoldPaste -- process_refs()\nLOCK()\nBMessage clipper is NULL. :("},
		// A store that cannot be read is a clipboard that cannot be locked.
		{"a folder where the store should be",
			[this] {
				ASSERT_EQ(unlink(clipboard.store_path().c_str()), 0);
				ASSERT_EQ(mkdir(clipboard.store_path().c_str(), 0700), 0);
			},
			"\nKeswoldPaste -- process_refs()\nCould not lock clipboard.\n"},
	};
	std::string p = scratch.make_folder("P");
	for (const clipboard_case& clipboard_state : cases) {
		clipboard_state.prepare();
		EXPECT_EQ(paste_onto({p}), clipboard_state.output) << clipboard_state.what;
		EXPECT_FALSE(be_clipboard->IsLocked()) << clipboard_state.what;
		host_faults::reset();
		EXPECT_TRUE(raw_xattr_names(p).empty()) << clipboard_state.what;
	}
}

TEST_F(PasteTest, ASelectionWithoutRefsOfTheRefTypeEndsAfterTheSizeLines)
{
	copy_source();
	BMessage bundle = bundle_on_clipboard();
	std::string before_refs =
		std::string(paste_start) + capture_stdout([&] { bundle.PrintToStream(); }) + source_sizes;
	BMessage no_refs;
	BMessage text_refs;
	// The field has the right name but holds a string, so it must be treated like a missing one.
	text_refs.AddString("refs", scratch.path().c_str());
	for (BMessage* msg : {&no_refs, &text_refs})
		EXPECT_EQ(paste.run(ref_for(scratch.path()), msg),
			before_refs + "BMessage did not contain refs.\n");
}

TEST_F(PasteTest, EntriesThatAreNotFoldersAreSkippedWithTheirPositionCountedFromOne)
{
	std::string file = scratch.make_file("file", "text");
	std::string a = scratch.make_folder("A"), target = scratch.make_folder("target");
	std::string link = scratch.path() + "/link";
	ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
	std::string gone = scratch.path() + "/gone";
	copy_source();
	// From the last ref to the first: the link is written, the missing entry is reported as 3, the
	// folder is written and the plain file is reported as 1.
	EXPECT_EQ(paste_onto({file, a, gone, link}),
		paste_preamble(source_sizes, 4) + source_written +
			"FindRef(\"refs\") and node.SetTo failed. index: 3\n" + source_written +
			"FindRef(\"refs\") and node.SetTo failed. index: 1\n\n");
	expect_applied_from(a, source);
	// The link is followed here: the attributes land on the folder it points at.
	expect_applied_from(target, source);
	EXPECT_TRUE(raw_xattr_names(file).empty());
	struct stat st;
	// The failed open must not have created the entry.
	EXPECT_NE(lstat(gone.c_str(), &st), 0);
}

// A refused write gives its status where the byte count would be, so the same negative number
// stands in all four reports. Any status other than B_NOT_ALLOWED is given the name
// B_PERMISSION_DENIED, so callers must pass one of these two.
std::string refused_lines(status_t status)
{
	std::string code = std::to_string(status);
	std::string name = status == B_NOT_ALLOWED ? "B_NOT_ALLOWED \n" : "B_PERMISSION_DENIED \n";
	return "windframe not saved. Written: " + code + " Length: 16\nerror-code: " + name +
		"windwkspc not saved. Written: " + code + " Length: 4\nerror-code: " + name +
		"columns_le not saved. Written: " + code + " Length: 148\nerror-code: " + name +
		"viewstate_le not saved. Written: " + code + " Length: 37\nerror-code: " + name;
}

TEST_F(PasteTest, AFolderThatRefusesWritesGetsFourFailureReportsAndTheNextFolderIsWritten)
{
	std::string locked = scratch.make_folder("locked"), open = scratch.make_folder("open");
	copy_source();
	std::string expected;
	std::string out;
	// Permission bits do not stop root, so mode 0555 would refuse it nothing. Root needs an
	// immutable folder, whose refusal is B_NOT_ALLOWED, while for other users the mode alone gives
	// B_PERMISSION_DENIED.
	if (geteuid() == 0) {
		immutable_folder immutable(locked);
		if (!immutable.active())
			GTEST_SKIP() << "this file system does not let root make a folder immutable";
		// The folder selected second is written first, so its four good lines come before the
		// refusals.
		expected =
			paste_preamble(source_sizes, 2) + source_written + refused_lines(B_NOT_ALLOWED) + "\n";
		// The paste has to run inside this block, while the immutable object is still in scope.
		out = paste_onto({locked, open});
	} else {
		ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
		expected = paste_preamble(source_sizes, 2) + source_written +
			refused_lines(B_PERMISSION_DENIED) + "\n";
		out = paste_onto({locked, open});
		chmod(locked.c_str(), 0755);
	}
	EXPECT_EQ(out, expected);
	EXPECT_TRUE(raw_xattr_names(locked).empty());
	expect_applied_from(open, source);
}

TEST_F(PasteTest, AShortWriteIsAFailureWhoseReportHasNoName)
{
	std::string p = scratch.make_folder("P");
	copy_source();
	std::string preamble = paste_preamble(source_sizes, 1);
	// Values of up to 10 bytes are still written whole, such as the 4 of windwkspc; the others
	// stop at 10 of 16, 148 and 37. A short count is no error status, so nothing follows
	// "error-code: ", not even a newline, and the next report continues on the same line.
	host_faults::limit_attribute_writes(10);
	EXPECT_EQ(paste_onto({p}),
		preamble +
			"windframe not saved. Written: 10 Length: 16\nerror-code: "
			"windwkspc written: 4\n"
			"columns_le not saved. Written: 10 Length: 148\nerror-code: "
			"viewstate_le not saved. Written: 10 Length: 37\nerror-code: "
			"\n");
	// The bytes that were stored stay on the folder after the failure report.
	EXPECT_EQ(get_raw_attribute(p, "_trk/columns_le").bytes, pattern_bytes(10, 1));
}

TEST_F(PasteTest, AZeroByteRawFieldIsWrittenWithLengthZero)
{
	std::string p = scratch.make_folder("P");
	put_bundle([](BMessage& bundle) {
		bundle.AddRect("windframe", BRect(1, 2, 3, 4));
		bundle.AddInt32("windwkspc", 2);
		// Made by another program; AddData takes no item of no bytes.
		add_zero_byte_item(bundle, "columns_le", B_RAW_TYPE);
		bundle.AddData("viewstate_le", B_RAW_TYPE, "vs", 2);
	});
	EXPECT_EQ(paste_onto({p}),
		paste_preamble("columns_size: 0 \nviewstate_size: 2 \n"
					   "pinfo_size: 0 \nxtpinfo_size: 0 \n",
			1) +
			"windframe written: 16\nwindwkspc written: 4\n"
			"columns_le written: 0\nviewstate_le written: 2\n\n");
	// An empty value differs from no attribute: it must be present and carry the raw type, though
	// it has no bytes.
	raw_attribute columns = get_raw_attribute(p, "_trk/columns_le");
	EXPECT_TRUE(columns.present);
	EXPECT_EQ(columns.type, uint32(B_RAW_TYPE));
	EXPECT_EQ(columns.bytes, "");
	EXPECT_EQ(get_raw_attribute(p, "_trk/windframe").bytes, rect_bytes(1, 2, 3, 4));
}

TEST_F(PasteTest, PastingTwiceGivesTheSameFoldersAndLeavesTheRecordOnTheClipboard)
{
	std::string p = scratch.make_folder("P");
	// The older value is longer, 900 bytes against 148, and of another type, so a write that only
	// covered its first bytes would leave a tail behind.
	put_raw_attribute(p, "_trk/columns_le", B_STRING_TYPE, pattern_bytes(900, 5));
	copy_source();
	// This is the whole data message and not just the bundle, so a change to any field on the
	// clipboard would show.
	std::vector<char> record = flat(clipboard_snapshot());
	std::string first = paste_onto({p});
	std::vector<raw_attribute> after_first;
	for (const char* name : applied_names)
		after_first.push_back(get_raw_attribute(p, name));
	EXPECT_EQ(flat(clipboard_snapshot()), record);
	// The second run meets attributes that already hold the pasted values and must still report
	// the same counts.
	EXPECT_EQ(paste_onto({p}), first);
	for (size_t i = 0; i < 4; i++)
		EXPECT_EQ(get_raw_attribute(p, applied_names[i]).bytes, after_first[i].bytes);
	EXPECT_EQ(flat(clipboard_snapshot()), record);
	expect_applied_from(p, source);
}

TEST_F(PasteTest, PastingOntoTheSourceWritesItsOwnValuesBack)
{
	// Saved first, because the folder that is read is also the one that is written; afterwards, a
	// comparison with the source would only compare it with itself.
	std::vector<raw_attribute> before;
	for (const char* name : applied_names)
		before.push_back(get_raw_attribute(source, name));
	copy_source();
	EXPECT_EQ(paste_onto({source}), paste_preamble(source_sizes, 1) + source_written + "\n");
	for (size_t i = 0; i < 4; i++) {
		raw_attribute after = get_raw_attribute(source, applied_names[i]);
		EXPECT_EQ(after.type, before[i].type);
		EXPECT_EQ(after.bytes, before[i].bytes);
	}
	// Paste does not write this attribute, and it must not remove it either.
	EXPECT_TRUE(get_raw_attribute(source, "_trk/pinfo_le").present);
}

} // namespace
