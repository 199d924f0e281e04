/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <Message.h>

#include "HostFaults.h"
#include "HostMessage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

std::vector<char> flatten(const BMessage& message)
{
	std::vector<char> flat(size_t(message.FlattenedSize()));
	EXPECT_EQ(message.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
	return flat;
}

BMessage sample_message()
{
	BMessage message(0x54455354);
	message.AddRect("frame", BRect(1, 2, 3, 4));
	message.AddInt32("count", -7);
	message.AddInt32("count", 9);
	message.AddData("raw", B_RAW_TYPE, "\x00\x01\x02", 3);
	test_support::add_zero_byte_item(message, "empty", B_RAW_TYPE);
	message.AddString("text", "hello");
	entry_ref ref = test_support::ref_for("/tmp/some folder");
	message.AddRef("refs", &ref);
	BMessage nested(7);
	nested.AddInt32("inner", 42);
	message.AddMessage("nested", &nested);
	return message;
}

TEST(Message, FindsEachTypeItAdded)
{
	BMessage message = sample_message();
	BRect rect;
	ASSERT_EQ(message.FindRect("frame", &rect), B_OK);
	EXPECT_EQ(rect, BRect(1, 2, 3, 4));
	int32 value = 0;
	ASSERT_EQ(message.FindInt32("count", 1, &value), B_OK);
	EXPECT_EQ(value, 9);
	const void* data = NULL;
	ssize_t size = -1;
	ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, &data, &size), B_OK);
	EXPECT_EQ(
		std::string(static_cast<const char*>(data), size_t(size)), std::string("\x00\x01\x02", 3));
	ASSERT_EQ(message.FindData("empty", B_RAW_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
	EXPECT_NE(data, nullptr);
	const char* text = NULL;
	ASSERT_EQ(message.FindString("text", &text), B_OK);
	EXPECT_STREQ(text, "hello");
	entry_ref ref;
	ASSERT_EQ(message.FindRef("refs", &ref), B_OK);
	EXPECT_EQ(ref.path, "/tmp/some folder");
	BMessage nested;
	ASSERT_EQ(message.FindMessage("nested", &nested), B_OK);
	EXPECT_EQ(nested.what, 7u);
	ASSERT_EQ(nested.FindInt32("inner", &value), B_OK);
	EXPECT_EQ(value, 42);
}

// As the platform's do, a find that fails resets what it would have given, whatever the
// reason: a missing field, another type or an index past the items.
TEST(Message, FindsFailWithTheReasonAndResetTheirOutput)
{
	BMessage message = sample_message();
	BRect rect;
	int32 value;
	const void* data;
	ssize_t size;
	const char* text;
	entry_ref ref;
	BMessage nested;
	// Each find with its output set to something else first, and whether it was reset.
	const struct
	{
		const char* what;
		const char* own_field;
		int32 own_items;
		std::function<status_t(const char*, int32)> find;
		std::function<bool()> reset;
	} finds[] = {
		{"FindRect", "frame", 1,
			[&](const char* name, int32 index) {
				rect = BRect(5, 6, 7, 8);
				return message.FindRect(name, index, &rect);
			},
			[&] { return rect == BRect(); }},
		{"FindInt32", "count", 2,
			[&](const char* name, int32 index) {
				value = 77;
				return message.FindInt32(name, index, &value);
			},
			[&] { return value == 0; }},
		{"FindData", "raw", 1,
			[&](const char* name, int32 index) {
				data = &value;
				return message.FindData(name, B_RAW_TYPE, index, &data, &size);
			},
			[&] { return data == nullptr; }},
		{"FindString", "text", 1,
			[&](const char* name, int32 index) {
				text = "kept";
				return message.FindString(name, index, &text);
			},
			[&] { return text == nullptr; }},
		{"FindRef", "refs", 1,
			[&](const char* name, int32 index) {
				ref = test_support::ref_for("/kept");
				return message.FindRef(name, index, &ref);
			},
			[&] { return ref == entry_ref(); }},
		{"FindMessage", "nested", 1,
			[&](const char* name, int32 index) {
				nested = BMessage(9);
				nested.AddInt32("left", 1);
				return message.FindMessage(name, index, &nested);
			},
			[&] { return nested.what == 0 && nested.IsEmpty(); }},
	};
	for (const auto& find : finds) {
		const char* other_type = strcmp(find.own_field, "text") == 0 ? "count" : "text";
		const struct
		{
			const char* name;
			int32 index;
			status_t expected;
		} misses[] = {
			{"missing", 0, B_NAME_NOT_FOUND},
			{other_type, 0, B_BAD_TYPE},
			{find.own_field, find.own_items, B_BAD_INDEX},
		};
		for (const auto& miss : misses) {
			EXPECT_EQ(find.find(miss.name, miss.index), miss.expected)
				<< find.what << " " << miss.name;
			EXPECT_TRUE(find.reset()) << find.what << " " << miss.name;
		}
	}
	type_code type = 0;
	int32 count = -1;
	EXPECT_EQ(message.GetInfo("nothing", &type, &count), B_NAME_NOT_FOUND);
	EXPECT_EQ(count, 0);
}

// An item of no bytes arrives only in a flattened message: AddData refuses one and adds
// nothing, while one read from flattened bytes is found with its size of 0.
TEST(Message, AddDataRefusesNoBytesButAFlattenedEmptyItemIsKept)
{
	BMessage message;
	EXPECT_EQ(message.AddData("empty", B_RAW_TYPE, "", 0), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("empty", B_RAW_TYPE, "x", -1), B_BAD_VALUE);
	EXPECT_TRUE(message.IsEmpty());
	test_support::add_zero_byte_item(message, "empty", B_RAW_TYPE);
	const void* data = NULL;
	ssize_t size = -1;
	ASSERT_EQ(message.FindData("empty", B_RAW_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
	EXPECT_NE(data, nullptr);
}

TEST(Message, FlattenAndUnflattenReportWhatThePlatformReports)
{
	BMessage message = sample_message();
	std::vector<char> flat(size_t(message.FlattenedSize()));
	EXPECT_EQ(message.Flatten(flat.data(), ssize_t(flat.size()) - 1), B_BUFFER_OVERFLOW);
	EXPECT_EQ(message.Flatten(NULL, ssize_t(flat.size())), B_BAD_VALUE);
	ASSERT_EQ(message.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
	std::string not_a_message(flat.size(), 'n');
	BMessage restored;
	EXPECT_EQ(restored.Unflatten(not_a_message.data()), B_NOT_A_MESSAGE);
	EXPECT_EQ(restored.Unflatten(flat.data()), B_OK);
	EXPECT_EQ(restored.CountNames(B_ANY_TYPE), message.CountNames(B_ANY_TYPE));
}

TEST(Message, AddingToAFieldOfAnotherTypeFails)
{
	BMessage message;
	message.AddInt32("value", 1);
	EXPECT_EQ(message.AddRect("value", BRect()), B_BAD_TYPE);
	type_code type;
	int32 count;
	ASSERT_EQ(message.GetInfo("value", &type, &count), B_OK);
	EXPECT_EQ(type, uint32(B_INT32_TYPE));
	EXPECT_EQ(count, 1);
}

TEST(Message, RemoveDataMovesLaterItemsDownAndDropsTheEmptiedField)
{
	BMessage message;
	for (const char* path : {"/a", "/b", "/c"}) {
		entry_ref ref = test_support::ref_for(path);
		message.AddRef("refs", &ref);
	}
	EXPECT_EQ(message.RemoveData("refs", 1), B_OK);
	entry_ref ref;
	ASSERT_EQ(message.FindRef("refs", 1, &ref), B_OK);
	EXPECT_EQ(ref.path, "/c");
	EXPECT_EQ(message.RemoveData("refs", 0), B_OK);
	ASSERT_EQ(message.FindRef("refs", &ref), B_OK);
	EXPECT_EQ(ref.path, "/c");
	EXPECT_EQ(message.RemoveData("refs", 1), B_BAD_INDEX);
	EXPECT_EQ(message.RemoveData("refs", 0), B_OK);
	EXPECT_EQ(message.GetInfo("refs", NULL), B_NAME_NOT_FOUND);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.RemoveData("refs", 0), B_NAME_NOT_FOUND);
}

// Cut takes its refs from the front one by one; every later find must see the rest in order.
TEST(Message, RemovingFromTheFrontAgainAndAgainKeepsTheRestInOrder)
{
	BMessage message;
	const int32 count = 100;
	for (int32 i = 0; i < count; i++)
		message.AddInt32("n", i);
	for (int32 removed = 0; removed < count - 2; removed++) {
		int32 first = -1, last = -1, items = 0;
		ASSERT_EQ(message.FindInt32("n", 0, &first), B_OK);
		ASSERT_EQ(message.GetInfo("n", NULL, &items), B_OK);
		ASSERT_EQ(message.FindInt32("n", items - 1, &last), B_OK);
		EXPECT_EQ(first, removed);
		EXPECT_EQ(last, count - 1);
		EXPECT_EQ(items, count - removed);
		ASSERT_EQ(message.RemoveData("n", 0), B_OK);
	}
	ASSERT_EQ(message.RemoveData("n", 1), B_OK);
	int32 only = -1;
	EXPECT_EQ(message.FindInt32("n", &only), B_OK);
	EXPECT_EQ(only, count - 2);
	std::vector<char> flat = flatten(message);
	BMessage restored;
	ASSERT_EQ(host_message_io::unflatten(restored, flat.data(), flat.size()), B_OK);
	EXPECT_EQ(restored.FindInt32("n", &only), B_OK);
	EXPECT_EQ(only, count - 2);
}

// Fields are found by name in the message itself, never in the one it was copied from.
TEST(Message, ACopyFindsItsOwnFieldsAfterTheOriginalIsGone)
{
	BMessage assigned;
	assigned.AddInt32("stale", 1);
	{
		BMessage original = sample_message();
		BMessage constructed(original);
		assigned = original;
		original.MakeEmpty();
		original.AddInt32("count", 99);
		int32 count = 0;
		EXPECT_EQ(constructed.FindInt32("count", &count), B_OK);
		EXPECT_NE(count, 99);
		EXPECT_EQ(constructed.RemoveName("frame"), B_OK);
		EXPECT_EQ(constructed.AddInt32("frame", 5), B_OK);
		EXPECT_EQ(constructed.FindInt32("frame", &count), B_OK);
		EXPECT_EQ(count, 5);
	}
	int32 count = 0;
	EXPECT_EQ(assigned.FindInt32("count", &count), B_OK);
	EXPECT_NE(count, 99);
	EXPECT_EQ(assigned.GetInfo("stale", NULL), B_NAME_NOT_FOUND);
	EXPECT_EQ(assigned.CountNames(B_ANY_TYPE), sample_message().CountNames(B_ANY_TYPE));
	BRect frame;
	EXPECT_EQ(assigned.FindRect("frame", &frame), B_OK);
}

// A name finds the field of exactly that name: never one it begins, nor one it begins with.
TEST(Message, NamesMatchWholeInEveryCall)
{
	BMessage message;
	entry_ref ref = test_support::ref_for("/a");
	BMessage nested;
	nested.AddInt32("inner", 1);
	message.AddRef("refs_extra", &ref);
	message.AddRef("ref", &ref);
	message.AddMessage("bundle-notes", &nested);
	message.AddInt32("coun", 1);
	message.AddRect("frame2", BRect(1, 2, 3, 4));
	message.AddString("tex", "t");
	message.AddData("rawer", B_RAW_TYPE, "r", 1);

	entry_ref found_ref;
	BMessage found_message;
	int32 number;
	BRect rect;
	const char* text;
	const void* data;
	ssize_t size;
	type_code type;
	const std::pair<const char*, std::function<status_t()>> calls[] = {
		{"GetInfo", [&] { return message.GetInfo("refs", &type); }},
		{"FindRef", [&] { return message.FindRef("refs", &found_ref); }},
		{"FindMessage", [&] { return message.FindMessage("bundle", &found_message); }},
		{"FindInt32", [&] { return message.FindInt32("count", &number); }},
		{"FindRect", [&] { return message.FindRect("frame", &rect); }},
		{"FindString", [&] { return message.FindString("text", &text); }},
		{"FindData", [&] { return message.FindData("raw", B_RAW_TYPE, &data, &size); }},
		{"RemoveData", [&] { return message.RemoveData("refs", 0); }},
		{"RemoveName", [&] { return message.RemoveName("bundle"); }},
	};
	for (const auto& [what, call] : calls)
		EXPECT_EQ(call(), B_NAME_NOT_FOUND) << what;
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 7);
	EXPECT_EQ(message.FindRef("refs_extra", &found_ref), B_OK);
}

TEST(Message, RemoveNameDropsAllItemsAndReportsAMissingField)
{
	BMessage message = sample_message();
	EXPECT_EQ(message.RemoveName("count"), B_OK);
	EXPECT_EQ(message.GetInfo("count", NULL), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.RemoveName("count"), B_NAME_NOT_FOUND);
}

TEST(Message, FieldsKeepTheirOrderAndCopiesAreIndependent)
{
	BMessage message = sample_message();
	BMessage copy = message;
	copy.RemoveName("frame");
	const char* names[] = {"frame", "count", "raw", "empty", "text", "refs", "nested"};
	for (int32 i = 0; i < 7; i++) {
		SCOPED_TRACE(names[i]);
		char* name = NULL;
		EXPECT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, NULL), B_OK);
		EXPECT_STREQ(name, names[i]);
	}
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 7);
	EXPECT_EQ(copy.CountNames(B_ANY_TYPE), 6);
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 1);
}

TEST(Message, FlattenRoundTripGivesTheSameFieldsAndBytes)
{
	BMessage message = sample_message();
	std::vector<char> flat = flatten(message);
	BMessage restored;
	ASSERT_EQ(host_message_io::unflatten(restored, flat.data(), flat.size()), B_OK);
	EXPECT_EQ(restored.what, message.what);
	EXPECT_EQ(flatten(restored), flat);
	int32 value;
	ASSERT_EQ(restored.FindInt32("count", &value), B_OK);
	EXPECT_EQ(value, -7);
}

TEST(Message, EveryTruncationOfAFlatMessageIsRejected)
{
	std::vector<char> flat = flatten(sample_message());
	for (size_t length = 0; length < flat.size(); length++) {
		SCOPED_TRACE(length);
		BMessage restored(0x4f4c445f);
		restored.AddInt32("old", 1);
		// Too short to hold the magic is no message at all, which leaves the target as it was;
		// the rest is a damaged one, which empties it.
		bool no_message = length < 4;
		EXPECT_EQ(host_message_io::unflatten(restored, flat.data(), length),
			no_message ? B_NOT_A_MESSAGE : B_BAD_DATA);
		EXPECT_EQ(restored.IsEmpty(), !no_message);
		EXPECT_EQ(restored.what, no_message ? uint32(0x4f4c445f) : 0u);
	}
}

// What the platform's kits leave in the target of a failed Unflatten or FindMessage.
TEST(Message, BytesThatAreNoMessageLeaveTheTargetAsItWas)
{
	BMessage holder;
	holder.AddData("raw", B_MESSAGE_TYPE, "not a message", 13);
	BMessage inner(0x494e4e52);
	inner.AddInt32("n", 7);
	holder.AddMessage("inner", &inner);
	const char not_a_message[] = "plain text, no message";
	const struct
	{
		const char* what;
		std::function<status_t(BMessage*)> call;
		status_t status;
		bool kept;
	} cases[] = {
		{"Unflatten of bytes that are no message",
			[&](BMessage* target) { return target->Unflatten(not_a_message); }, B_NOT_A_MESSAGE,
			true},
		{"FindMessage of an item that is no message",
			[&](BMessage* target) { return holder.FindMessage("raw", target); }, B_NOT_A_MESSAGE,
			true},
		{"FindMessage of a missing field",
			[&](BMessage* target) { return holder.FindMessage("missing", target); },
			B_NAME_NOT_FOUND, false},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		BMessage target(0x54524754);
		target.AddString("kept", "yes");
		EXPECT_EQ(item.call(&target), item.status);
		const char* kept = NULL;
		EXPECT_EQ(target.FindString("kept", &kept) == B_OK, item.kept);
		EXPECT_EQ(target.what, item.kept ? uint32(0x54524754) : 0u);
	}
	BMessage found;
	ASSERT_EQ(holder.FindMessage("inner", &found), B_OK);
	EXPECT_EQ(found.what, uint32(0x494e4e52));
}

// A flat message with one field: type, flags, name, items.
std::vector<char> handmade(uint32 version, uint32 field_count, uint32 type, uint32 flags,
	const std::string& name, const std::vector<std::string>& items, uint32 item_count,
	const std::string& trailer = "")
{
	std::string out = "HMSG";
	auto u32 = [&out](uint32 v) { out += test_support::bytes_of(&v, 4); };
	u32(version);
	u32(0);
	u32(field_count);
	u32(type);
	u32(flags);
	u32(uint32(name.size()));
	out += name;
	u32(item_count);
	for (const std::string& item : items) {
		u32(uint32(item.size()));
		out += item;
	}
	out += trailer;
	return std::vector<char>(out.begin(), out.end());
}

struct damaged_case
{
	const char* what;
	std::vector<char> bytes;
	status_t expected = B_BAD_DATA;
};

TEST(Message, DamagedInputIsRejected)
{
	const std::string four = "abcd";
	std::vector<char> bad_magic = handmade(1, 1, B_RAW_TYPE, 1, "f", {four}, 1);
	bad_magic[0] = 'X';
	std::vector<char> huge_item = handmade(1, 1, B_RAW_TYPE, 1, "f", {}, 1);
	uint32 huge = 0xfffffff0;
	const char* huge_bytes = reinterpret_cast<const char*>(&huge);
	huge_item.insert(huge_item.end(), huge_bytes, huge_bytes + 4);
	std::vector<char> two_fields_same_name = handmade(1, 2, B_RAW_TYPE, 1, "f", {four}, 1);
	std::vector<char> again = handmade(1, 1, B_RAW_TYPE, 1, "f", {four}, 1);
	two_fields_same_name.insert(two_fields_same_name.end(), again.begin() + 16, again.end());

	const damaged_case cases[] = {
		{"bad magic", bad_magic, B_NOT_A_MESSAGE},
		{"unknown version", handmade(2, 1, B_RAW_TYPE, 1, "f", {four}, 1)},
		{"more fields than present", handmade(1, 2, B_RAW_TYPE, 1, "f", {four}, 1)},
		{"a huge field count", handmade(1, 0x7fffffff, B_RAW_TYPE, 1, "f", {four}, 1)},
		{"a huge item count", handmade(1, 1, B_RAW_TYPE, 1, "f", {four}, 0x40000000)},
		{"no items", handmade(1, 1, B_RAW_TYPE, 1, "f", {}, 0)},
		{"an item longer than the input", huge_item},
		{"a NUL in a name", handmade(1, 1, B_RAW_TYPE, 1, std::string("a\0b", 3), {four}, 1)},
		{"unknown flags", handmade(1, 1, B_RAW_TYPE, 6, "f", {four}, 1)},
		{"a rectangle of the wrong size", handmade(1, 1, B_RECT_TYPE, 1, "f", {four}, 1)},
		{"fixed-size items of two sizes", handmade(1, 1, B_RAW_TYPE, 1, "f", {four, "ab"}, 2)},
		{"bytes after the message", handmade(1, 1, B_RAW_TYPE, 1, "f", {four}, 1, "x")},
		{"a field name twice", two_fields_same_name},
	};
	for (const damaged_case& damaged : cases) {
		BMessage restored;
		EXPECT_EQ(host_message_io::unflatten(restored, damaged.bytes.data(), damaged.bytes.size()),
			damaged.expected)
			<< damaged.what;
		EXPECT_TRUE(restored.IsEmpty()) << damaged.what;
	}
	std::vector<char> sound = handmade(1, 1, B_RAW_TYPE, 1, "f", {four}, 1);
	BMessage restored;
	EXPECT_EQ(host_message_io::unflatten(restored, sound.data(), sound.size()), B_OK);
}

// Whatever the add calls take, the reader takes back; an item that the reader would refuse is
// refused when it is added.
TEST(Message, EveryItemTheAddCallsAcceptFlattensAndUnflattensBack)
{
	const std::string eight(8, 'r'), sixteen(16, 'r'), four(4, 'i'), three(3, 'i');
	const struct
	{
		const char* name;
		type_code type;
		std::string bytes;
		bool fixed_size;
		status_t expected;
	} cases[] = {
		{"rect", B_RECT_TYPE, sixteen, true, B_OK},
		{"odd-rect", B_RECT_TYPE, eight, true, B_BAD_VALUE},
		{"odd-rect-unfixed", B_RECT_TYPE, eight, false, B_BAD_VALUE},
		{"int", B_INT32_TYPE, four, true, B_OK},
		{"odd-int", B_INT32_TYPE, three, true, B_BAD_VALUE},
		{"raw", B_RAW_TYPE, three, true, B_OK},
		{"empty-raw", B_RAW_TYPE, "", true, B_BAD_VALUE},
		{"text", B_STRING_TYPE, "text", false, B_OK},
	};
	BMessage message;
	for (const auto& item : cases) {
		EXPECT_EQ(message.AddData(item.name, item.type, item.bytes.data(),
					  ssize_t(item.bytes.size()), item.fixed_size),
			item.expected)
			<< item.name;
	}
	std::vector<char> flat(size_t(message.FlattenedSize()));
	ASSERT_EQ(message.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
	BMessage restored;
	ASSERT_EQ(host_message_io::unflatten(restored, flat.data(), flat.size()), B_OK);
	for (const auto& item : cases) {
		const void* data = NULL;
		ssize_t size = 0;
		status_t found = restored.FindData(item.name, item.type, &data, &size);
		if (item.expected != B_OK) {
			EXPECT_EQ(found, B_NAME_NOT_FOUND) << item.name;
			continue;
		}
		ASSERT_EQ(found, B_OK) << item.name;
		EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), item.bytes);
	}
}

// A field added as fixed-size keeps every item at its first item's size; an item of another
// size is refused and the field stays as it was. A field that is not fixed takes any size.
// Bytes that FindData gave, and a text that FindString gave as a field's name, lie in the
// message itself; adding them to it as it grows, and as its fields move, keeps them whole.
TEST(Message, AddingBytesFoundInTheMessageItselfKeepsThemWhole)
{
	BMessage message;
	const std::string item = test_support::pattern_bytes(1000, 3);
	ASSERT_EQ(message.AddData("source", B_RAW_TYPE, item.data(), ssize_t(item.size())), B_OK);
	ASSERT_EQ(message.AddString("name", "copied"), B_OK);
	for (int i = 0; i < 200; i++) {
		SCOPED_TRACE(i);
		const void* found = NULL;
		ssize_t size = 0;
		ASSERT_EQ(message.FindData("source", B_RAW_TYPE, &found, &size), B_OK);
		const char* name = NULL;
		ASSERT_EQ(message.FindString("name", &name), B_OK);
		// The first adds a field named by the text; the others add to it, which moves it
		// after "source" each time "source" has grown. What was found lasts until the change.
		ASSERT_EQ(message.AddData(name, B_RAW_TYPE, found, size), B_OK);
		ASSERT_EQ(message.FindData("source", B_RAW_TYPE, &found, &size), B_OK);
		ASSERT_EQ(message.AddData("source", B_RAW_TYPE, found, size), B_OK);
	}
	int32 count = 0;
	ASSERT_EQ(message.GetInfo("copied", NULL, &count), B_OK);
	EXPECT_EQ(count, 200);
	for (const char* name : {"source", "copied"}) {
		for (int32 i = 0; i < 200; i++) {
			const void* data = NULL;
			ssize_t size = 0;
			ASSERT_EQ(message.FindData(name, B_RAW_TYPE, i, &data, &size), B_OK);
			ASSERT_EQ(std::string(static_cast<const char*>(data), size_t(size)), item)
				<< name << "[" << i << "]";
		}
	}
}

TEST(Message, AFixedSizeFieldRefusesAnItemOfAnotherSize)
{
	BMessage message;
	ASSERT_EQ(message.AddData("fixed", B_RAW_TYPE, "abc", 3, true), B_OK);
	EXPECT_EQ(message.AddData("fixed", B_RAW_TYPE, "abcd", 4, true), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("fixed", B_RAW_TYPE, "ab", 2, false), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("fixed", B_RAW_TYPE, "xyz", 3, true), B_OK);
	ASSERT_EQ(message.AddData("loose", B_RAW_TYPE, "abc", 3, false), B_OK);
	EXPECT_EQ(message.AddData("loose", B_RAW_TYPE, "abcd", 4, false), B_OK);

	std::vector<char> flat = flatten(message);
	BMessage restored;
	ASSERT_EQ(host_message_io::unflatten(restored, flat.data(), flat.size()), B_OK);
	int32 count = 0;
	ASSERT_EQ(restored.GetInfo("fixed", NULL, &count), B_OK);
	EXPECT_EQ(count, 2);
	const void* data = NULL;
	ssize_t size = 0;
	ASSERT_EQ(restored.FindData("fixed", B_RAW_TYPE, 1, &data, &size), B_OK);
	EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "xyz");
	ASSERT_EQ(restored.GetInfo("loose", NULL, &count), B_OK);
	EXPECT_EQ(count, 2);
}

// Loading compares each name with the names seen before; many fields load as they were
// written, and a name given twice is still refused.
TEST(Message, AMessageOfManyFieldsLoadsWholeAndADuplicateNameAmongThemIsRefused)
{
	BMessage message;
	const int32 count = 5000;
	for (int32 i = 0; i < count; i++)
		message.AddInt32(("field-" + std::to_string(i)).c_str(), i);
	std::vector<char> flat(size_t(message.FlattenedSize()));
	ASSERT_EQ(message.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
	BMessage restored;
	ASSERT_EQ(host_message_io::unflatten(restored, flat.data(), flat.size()), B_OK);
	EXPECT_EQ(restored.CountNames(B_ANY_TYPE), count);
	int32 last = 0;
	EXPECT_EQ(restored.FindInt32(("field-" + std::to_string(count - 1)).c_str(), &last), B_OK);
	EXPECT_EQ(last, count - 1);

	// Two fields, then the second renamed to the first's name.
	BMessage duplicate_source;
	duplicate_source.AddInt32("aa", 1);
	duplicate_source.AddInt32("bb", 2);
	std::vector<char> pair(size_t(duplicate_source.FlattenedSize()));
	duplicate_source.Flatten(pair.data(), ssize_t(pair.size()));
	std::string dup(pair.begin(), pair.end());
	dup.replace(dup.find("bb"), 2, "aa");
	BMessage refused;
	EXPECT_EQ(host_message_io::unflatten(refused, dup.data(), dup.size()), B_BAD_DATA);
	EXPECT_TRUE(refused.IsEmpty());
}

// A name can hold any byte but NUL; printed, it never reaches the terminal raw.
TEST(Message, PrintToStreamEscapesNamesThatHoldControlCharacters)
{
	BMessage message;
	message.AddInt32("\x1b[2J", 1);
	message.AddInt32("title\x1b]0;owned\x07", 2);
	message.AddInt32("two\nlines", 3);
	message.AddInt32("plain", 4);
	message.AddInt32("a\"b", 5);
	message.AddInt32("back\\slash", 6);
	std::string out = test_support::capture_stdout([&] { message.PrintToStream(); });
	EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
	EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
	EXPECT_NE(out.find("\"\\x1b[2J\" ('LONG', 1 item): 1"), std::string::npos) << out;
	EXPECT_NE(out.find("\"title\\x1b]0;owned\\x07\""), std::string::npos) << out;
	EXPECT_NE(out.find("\"two\\x0alines\""), std::string::npos) << out;
	EXPECT_NE(out.find("  plain ('LONG', 1 item): 4"), std::string::npos) << out;
	// A quote or a backslash in a name is escaped too, so that no name reads as another.
	EXPECT_NE(out.find("  \"a\\\"b\" ('LONG', 1 item): 5"), std::string::npos) << out;
	EXPECT_NE(out.find("  \"back\\\\slash\" ('LONG', 1 item): 6"), std::string::npos) << out;
}

TEST(Message, PrintToStreamListsEveryFieldWithItsTypeCountAndValue)
{
	BMessage message;
	message.AddRect("windframe", BRect(10, 20, 610, 420.5f));
	message.AddInt32("windwkspc", -1);
	message.AddData("columns_le", B_RAW_TYPE, test_support::pattern_bytes(20, 1).data(), 20);
	test_support::add_zero_byte_item(message, "empty", B_RAW_TYPE);
	message.AddString("text/plain", "say \"hi\"\n");
	entry_ref a = test_support::ref_for("/a"), b = test_support::ref_for("/b");
	message.AddRef("refs", &a);
	message.AddRef("refs", &b);
	BMessage nested;
	nested.AddInt32("inner", 3);
	message.AddMessage("bundle", &nested);

	std::string out = test_support::capture_stdout([&] { message.PrintToStream(); });
	EXPECT_EQ(out,
		"BMessage(0x00000000) {\n"
		"    windframe ('RECT', 1 item): BRect(l:10.0, t:20.0, r:610.0, b:420.5)\n"
		"    windwkspc ('LONG', 1 item): -1 (0xffffffff)\n"
		"    columns_le ('RAWT', 1 item): 20 bytes: 01 08 0f 16 1d 24 2b 32 39 40 47 "
		"4e 55 5c 63 6a ...\n"
		"    empty ('RAWT', 1 item): 0 bytes\n"
		"    text/plain ('CSTR', 1 item): \"say \\\"hi\\\"\\x0a\"\n"
		"    refs ('RREF', 2 items):\n"
		"        [0] entry_ref(\"/a\")\n"
		"        [1] entry_ref(\"/b\")\n"
		"    bundle ('MSGG', 1 item): BMessage(0x00000000) {\n"
		"        inner ('LONG', 1 item): 3 (0x00000003)\n"
		"    }\n"
		"}\n");
}

// A text shows as its first 64 characters; past that "..." and the text's whole length in
// bytes (its NUL not counted) say that some were left out, and only then.
TEST(Message, PrintToStreamCutsATextAtSixtyFourCharactersAndSaysSoOnlyWhenItDid)
{
	const std::string text_of_64 = std::string(60, 'a') + "bcde";
	const std::pair<std::string, std::string> cases[] = {
		{text_of_64.substr(0, 63), "\"" + text_of_64.substr(0, 63) + "\""},
		{text_of_64, "\"" + text_of_64 + "\""},
		{text_of_64 + "f", "\"" + text_of_64 + "\"... (65 bytes)"},
		{text_of_64 + std::string(100, 'z'), "\"" + text_of_64 + "\"... (164 bytes)"},
	};
	for (const auto& [text, shown] : cases) {
		SCOPED_TRACE(text.size());
		BMessage message;
		message.AddString("t", text.c_str());
		std::string out = test_support::capture_stdout([&] { message.PrintToStream(); });
		EXPECT_EQ(out, "BMessage(0x00000000) {\n    t ('CSTR', 1 item): " + shown + "\n}\n");
	}
}

// A string item without its terminating NUL, which only another program's message holds, is
// found as damaged: B_BAD_DATA and no text.
TEST(Message, AStringItemWithoutItsNulIsFoundAsDamaged)
{
	BMessage message;
	ASSERT_EQ(message.AddData("t", B_STRING_TYPE, "abc", 3, false), B_OK);
	const char* text = "left";
	EXPECT_EQ(message.FindString("t", &text), B_BAD_DATA);
	EXPECT_EQ(text, nullptr);
	ASSERT_EQ(message.AddData("u", B_STRING_TYPE, "abc", 4, false), B_OK);
	EXPECT_EQ(message.FindString("u", &text), B_OK);
	EXPECT_STREQ(text, "abc");
}

// Raw bytes show as their first sixteen in hex; " ..." says that some were left out, and
// only then.
TEST(Message, PrintToStreamCutsTheHexAtSixteenBytesAndSaysSoOnlyWhenItDid)
{
	const std::string hex_of_16 = "01 08 0f 16 1d 24 2b 32 39 40 47 4e 55 5c 63 6a";
	const std::pair<size_t, std::string> cases[] = {
		{15, "15 bytes: " + hex_of_16.substr(0, 15 * 3 - 1)},
		{16, "16 bytes: " + hex_of_16},
		{17, "17 bytes: " + hex_of_16 + " ..."},
	};
	for (const auto& [size, shown] : cases) {
		BMessage message;
		message.AddData(
			"raw", B_RAW_TYPE, test_support::pattern_bytes(size, 1).data(), ssize_t(size));
		std::string out = test_support::capture_stdout([&] { message.PrintToStream(); });
		EXPECT_EQ(out, "BMessage(0x00000000) {\n    raw ('RAWT', 1 item): " + shown + "\n}\n");
	}
}

} // namespace

namespace {

// What a message should hold: its fields in order, each with its items.
typedef std::vector<std::pair<std::string, std::vector<std::string>>> message_model;

void expect_matches(const BMessage& message, const message_model& model, int step)
{
	ASSERT_EQ(message.CountNames(B_ANY_TYPE), int32(model.size())) << "step " << step;
	for (size_t i = 0; i < model.size(); i++) {
		char* name = NULL;
		int32 count = 0;
		ASSERT_EQ(message.GetInfo(B_RAW_TYPE, int32(i), &name, NULL, &count), B_OK);
		ASSERT_EQ(std::string(name), model[i].first) << "step " << step;
		ASSERT_EQ(count, int32(model[i].second.size())) << "step " << step << " " << name;
		for (size_t j = 0; j < model[i].second.size(); j++) {
			const void* data;
			ssize_t size;
			ASSERT_EQ(message.FindData(name, B_RAW_TYPE, int32(j), &data, &size), B_OK);
			ASSERT_EQ(std::string(static_cast<const char*>(data), size_t(size)), model[i].second[j])
				<< "step " << step << " " << name << "[" << j << "]";
		}
	}
}

} // namespace

// Adds to any field, removals at the front, the back and in the middle, whole fields
// removed, copies and flattened round trips, in a long seeded sequence: the message holds
// at each step what a plain list of fields says it should, however its buffers were moved
// and compacted on the way.
TEST(Message, ALongSequenceOfChangesKeepsEveryFieldAndItemInOrder)
{
	uint32 seed = 12345;
	auto next = [&seed](uint32 bound) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 8) % bound;
	};
	BMessage message;
	message_model model;
	for (int step = 0; step < 20000; step++) {
		std::string name = "f" + std::to_string(next(40));
		auto found = std::find_if(
			model.begin(), model.end(), [&name](const auto& field) { return field.first == name; });
		uint32 choice = next(100);
		if (choice < 65) {
			std::string bytes = test_support::pattern_bytes(1 + next(40), (unsigned char)step);
			ASSERT_EQ(message.AddData(
						  name.c_str(), B_RAW_TYPE, bytes.data(), ssize_t(bytes.size()), false),
				B_OK);
			if (found == model.end())
				model.push_back({name, {bytes}});
			else
				found->second.push_back(bytes);
		} else if (choice < 90 && found != model.end()) {
			uint32 count = uint32(found->second.size());
			// The front most often, as a program taking its refs one by one does.
			uint32 index = next(3) == 0 ? next(count) : (next(2) == 0 ? 0 : count - 1);
			ASSERT_EQ(message.RemoveData(name.c_str(), int32(index)), B_OK);
			found->second.erase(found->second.begin() + index);
			if (found->second.empty())
				model.erase(found);
		} else if (choice < 94 && found != model.end()) {
			ASSERT_EQ(message.RemoveName(name.c_str()), B_OK);
			model.erase(found);
		} else if (choice < 97) {
			BMessage copy(message);
			message.MakeEmpty();
			message = copy;
		} else {
			std::vector<char> flat = flatten(message);
			ASSERT_EQ(host_message_io::unflatten(message, flat.data(), flat.size()), B_OK);
		}
		if (step % 50 == 0 || step > 19900)
			expect_matches(message, model, step);
	}
	std::vector<char> flat = flatten(message);
	BMessage restored;
	ASSERT_EQ(host_message_io::unflatten(restored, flat.data(), flat.size()), B_OK);
	expect_matches(restored, model, -1);
}

namespace {

// Names are names whatever their length, "" included, and survive flattening.
TEST(Message, AFieldOfAnyNameIsAFieldLikeAnyOther)
{
	const std::string names[] = {
		"", "n", std::string(255, 'n'), std::string(256, 'n'), std::string(100000, 'n')};
	BMessage message;
	for (const std::string& name : names)
		EXPECT_EQ(message.AddInt32(name.c_str(), int32(name.size())), B_OK) << name.size();
	BMessage restored;
	std::vector<char> flat = flatten(message);
	ASSERT_EQ(host_message_io::unflatten(restored, flat.data(), flat.size()), B_OK);
	for (const std::string& name : names) {
		SCOPED_TRACE(name.size());
		int32 value = -1;
		EXPECT_EQ(restored.FindInt32(name.c_str(), &value), B_OK);
		EXPECT_EQ(value, int32(name.size()));
	}
	EXPECT_EQ(restored.CountNames(B_ANY_TYPE), 5);
}

// The statuses and outputs of the platform's kits for the message calls at their edges.
TEST(Message, CallsAtTheirEdgesGiveThePlatformsStatuses)
{
	BMessage empty;
	BMessage message;
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);
	message.AddData("raw", B_RAW_TYPE, "ab", 2);
	const void* data = NULL;
	ssize_t size = -1;
	char* name = NULL;
	type_code type = 0;
	int32 count = -1;
	char buffer[256];
	const struct
	{
		const char* what;
		std::function<status_t()> call;
		status_t status;
	} cases[] = {
		{"FindData without a size pointer",
			[&] { return message.FindData("raw", B_RAW_TYPE, &data, NULL); }, B_OK},
		{"FindData of a NULL name",
			[&] { return message.FindData(NULL, B_RAW_TYPE, &data, &size); }, B_BAD_VALUE},
		{"FindInt32 of a NULL name", [&] { return message.FindInt32(NULL, &count); }, B_BAD_VALUE},
		{"GetInfo of a NULL name", [&] { return message.GetInfo(NULL, &type, &count); },
			B_BAD_VALUE},
		{"RemoveData of a NULL name", [&] { return message.RemoveData(NULL, 0); }, B_BAD_VALUE},
		{"RemoveData at -1 of a missing name", [&] { return message.RemoveData("gone", -1); },
			B_BAD_INDEX},
		{"GetInfo by type on an empty message",
			[&] { return empty.GetInfo(B_INT32_TYPE, 0, &name, &type, &count); }, B_BAD_INDEX},
		{"GetInfo by type past the fields",
			[&] { return message.GetInfo(B_INT32_TYPE, 2, &name, &type, &count); }, B_BAD_INDEX},
		{"GetInfo by type of a type no field has",
			[&] { return message.GetInfo(B_RECT_TYPE, 0, &name, &type, &count); }, B_BAD_TYPE},
		{"Flatten with a size of -1", [&] { return message.Flatten(buffer, -1); }, B_BAD_VALUE},
		{"AddData of B_ANY_TYPE onto a field",
			[&] { return message.AddData("raw", B_ANY_TYPE, "cd", 2); }, B_OK},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		EXPECT_EQ(item.call(), item.status);
	}
	EXPECT_EQ(message.GetInfo("raw", &type, &count), B_OK);
	EXPECT_EQ(type, type_code(B_RAW_TYPE));
	EXPECT_EQ(count, 2) << "B_ANY_TYPE added to the field that is there";
	ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, 1, &data, &size), B_OK);
	EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "cd");
}

} // namespace

namespace {

// Every offset into a message's buffers is 32 bits: a change that would put one past that is
// refused with B_NO_MEMORY and leaves the message as it was. The test build lowers the limit
// to a few hundred bytes, so that no test needs 4 GiB.
TEST(Message, AChangePastWhatItsOffsetsHoldIsRefusedAndChangesNothing)
{
	struct limit_guard
	{
		limit_guard() { host_faults::limit_message_offsets(1000); }
		~limit_guard() { host_faults::reset(); }
	} guard;
	const std::string item(300, 'a');
	auto make = [&item] {
		BMessage message;
		for (int i = 0; i < 3; i++)
			message.AddData("a", B_RAW_TYPE, item.data(), ssize_t(item.size()));
		message.AddData("b", B_RAW_TYPE, "bbbb", 4);
		return message;
	};
	const struct
	{
		const char* what;
		std::function<status_t(BMessage&)> change;
	} cases[] = {
		{"removing a middle item moves the rest of its field past the limit",
			[](BMessage& m) { return m.RemoveData("a", 1); }},
		{"adding to a field that is not last moves it past the limit",
			[&item](BMessage& m) {
				return m.AddData("a", B_RAW_TYPE, item.data(), ssize_t(item.size()));
			}},
		{"adding an item past the limit",
			[&item](BMessage& m) {
				return m.AddData("c", B_RAW_TYPE, item.data(), ssize_t(item.size()));
			}},
		{"a name past the limit",
			[](BMessage& m) { return m.AddInt32(std::string(1000, 'n').c_str(), 1); }},
	};
	for (const auto& item_case : cases) {
		SCOPED_TRACE(item_case.what);
		BMessage message = make();
		std::vector<char> before = flatten(message);
		EXPECT_EQ(item_case.change(message), B_NO_MEMORY);
		EXPECT_EQ(flatten(message), before);
		const void* data = NULL;
		ssize_t size = 0;
		ASSERT_EQ(message.FindData("b", B_RAW_TYPE, &data, &size), B_OK);
		EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "bbbb");
	}
	// Under the limit the same changes are made; dead bytes are dropped to make room.
	BMessage message = make();
	EXPECT_EQ(message.RemoveData("a", 2), B_OK);
	EXPECT_EQ(message.RemoveData("a", 1), B_OK);
	EXPECT_EQ(message.AddData("a", B_RAW_TYPE, item.data(), ssize_t(item.size())), B_OK);
	int32 count = 0;
	EXPECT_EQ(message.GetInfo("a", NULL, &count), B_OK);
	EXPECT_EQ(count, 2);

	// A middle item removed where only dropping the dead bytes of a removed field makes room
	// for the rest of its field: the field is found again after the compaction.
	BMessage sparse;
	sparse.AddData("dead", B_RAW_TYPE, std::string(450, 'd').data(), 450);
	for (char c : {'x', 'y', 'z'})
		sparse.AddData("a", B_RAW_TYPE, std::string(100, c).data(), 100);
	sparse.AddData("b", B_RAW_TYPE, "bbbb", 4);
	ASSERT_EQ(sparse.RemoveName("dead"), B_OK);
	EXPECT_EQ(sparse.RemoveData("a", 1), B_OK);
	ASSERT_EQ(sparse.GetInfo("a", NULL, &count), B_OK);
	EXPECT_EQ(count, 2);
	for (int32 i = 0; i < 2; i++) {
		const void* data = NULL;
		ssize_t size = 0;
		ASSERT_EQ(sparse.FindData("a", B_RAW_TYPE, i, &data, &size), B_OK);
		EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)),
			std::string(100, i == 0 ? 'x' : 'z'));
	}

	// A flattened message whose items would not fit is refused as too large.
	host_faults::reset();
	std::vector<char> large = flatten(make());
	host_faults::limit_message_offsets(500);
	BMessage restored;
	EXPECT_EQ(host_message_io::unflatten(restored, large.data(), large.size()), B_NO_MEMORY);
}

} // namespace

namespace {

// Out of memory, a change is refused with B_NO_MEMORY and the message is left as it was; no
// exception leaves the call.
TEST(Message, AChangeThatFindsNoMemoryIsRefusedAndChangesNothing)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
	int result = test_support::run_in_child([] {
		BMessage message;
		message.AddInt32("kept", 7);
		std::vector<char> before = flatten(message);
		if (!test_support::cap_address_space(64 << 20))
			return 3;
		// An item larger than the memory left: the bytes given need not exist, as the room is
		// taken before they are read.
		static const char byte = 'x';
		status_t added = message.AddData("huge", B_RAW_TYPE, &byte, ssize_t(1) << 30, false);
		if (added != B_NO_MEMORY)
			return 1;
		return flatten(message) == before ? 0 : 2;
	});
	EXPECT_EQ(result, 0);
}

// A new field that needs a larger name index, when there is no memory for one, is refused and
// every field is still found by its name.
TEST(Message, AFieldRefusedForWantOfALargerIndexLeavesEveryFieldFound)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
	int result = test_support::run_in_child([] {
		// As many fields as fill the index half, so that one more doubles it (to 8 MiB),
		// read from bytes so that every other buffer has room for one more field.
		const int32 count = 1 << 19;
		std::vector<char> bytes;
		{
			BMessage built;
			for (int32 i = 0; i < count; i++)
				built.AddInt32(("f-" + std::to_string(i)).c_str(), i);
			bytes = flatten(built);
		}
		BMessage message;
		if (host_message_io::unflatten(message, bytes.data(), bytes.size()) != B_OK)
			return 3;
		if (!test_support::cap_address_space(2 << 20))
			return 3;
		if (message.AddInt32("one-more", 1) != B_NO_MEMORY)
			return 1;
		for (int32 i : {0, count / 2, count - 1}) {
			int32 value = -1;
			if (message.FindInt32(("f-" + std::to_string(i)).c_str(), &value) != B_OK || value != i)
				return 2;
		}
		return message.CountNames(B_ANY_TYPE) == count ? 0 : 2;
	});
	EXPECT_EQ(result, 0);
}

} // namespace
