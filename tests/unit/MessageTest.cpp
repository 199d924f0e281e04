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
#include <fcntl.h>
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
		// Too short to hold the format is no message at all, the rest a damaged one; either
		// way the target is left as it was.
		bool no_message = length < 4;
		EXPECT_EQ(host_message_io::unflatten(restored, flat.data(), length),
			no_message ? B_NOT_A_MESSAGE : B_BAD_VALUE);
		EXPECT_EQ(restored.CountNames(B_ANY_TYPE), 1);
		EXPECT_EQ(restored.GetInfo("old", NULL), B_OK);
		EXPECT_EQ(restored.what, uint32(0x4f4c445f));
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

uint32 word_at(const std::vector<char>& bytes, size_t at)
{
	uint32 value;
	memcpy(&value, bytes.data() + at, 4);
	return value;
}

void set_word(std::vector<char>& bytes, size_t at, uint32 value)
{
	memcpy(bytes.data() + at, &value, 4);
}

const size_t header_size = 68, field_header_size = 24;

// Where field number field's header word of offset at lies.
size_t field_word(size_t field, size_t at)
{
	return header_size + field * field_header_size + at;
}

// A sound message: "s" holds "a" and "bb" with their sizes, "n" one int32, "f" three raw
// bytes; "s" and "n" share a bucket of the five, so that "s" chains to "n".
std::vector<char> sound_message()
{
	BMessage message;
	message.AddString("s", "a");
	message.AddString("s", "bb");
	message.AddInt32("n", 5);
	message.AddData("f", B_RAW_TYPE, "xyz", 3);
	return flatten(message);
}

// Every way the header, a field's header or an item can be wrong, each as a change to the
// sound message: each is refused as damaged and leaves the target as it was, what included.
TEST(Message, DamagedInputIsRejectedAndLeavesTheTargetAsItWas)
{
	const std::vector<char> sound = sound_message();
	ASSERT_EQ(word_at(sound, field_word(0, 20)), 1u) << "s chains to n";
	const uint32 data_size = word_at(sound, 36);
	const struct
	{
		const char* what;
		std::function<void(std::vector<char>&)> change;
		status_t expected;
	} cases[] = {
		{"another format word", [](auto& m) { m[3] = '2'; }, B_NOT_A_MESSAGE},
		{"the format word byte-swapped", [](auto& m) { std::reverse(m.begin(), m.begin() + 4); },
			B_NOT_A_MESSAGE},
		{"the valid flag clear", [](auto& m) { set_word(m, 8, 0); }, B_BAD_VALUE},
		{"an unknown flag", [](auto& m) { set_word(m, 8, 0x201); }, B_BAD_VALUE},
		{"passed by area", [](auto& m) { set_word(m, 8, 0x81); }, B_BAD_VALUE},
		{"a hash table of 0 buckets", [](auto& m) { set_word(m, 44, 0); }, B_BAD_VALUE},
		{"a hash table of 7 buckets", [](auto& m) { set_word(m, 44, 7); }, B_BAD_VALUE},
		{"a field count of 0", [](auto& m) { set_word(m, 40, 0); }, B_BAD_VALUE},
		{"one field more than there are", [](auto& m) { set_word(m, 40, 4); }, B_BAD_VALUE},
		{"a huge field count", [](auto& m) { set_word(m, 40, 0x7fffffff); }, B_BAD_VALUE},
		{"a data size too small", [=](auto& m) { set_word(m, 36, data_size - 1); }, B_BAD_VALUE},
		{"a data size too large", [=](auto& m) { set_word(m, 36, data_size + 1); }, B_BAD_VALUE},
		{"bytes after the message", [](auto& m) { m.push_back('x'); }, B_BAD_VALUE},
		{"a field not valid", [](auto& m) { m[field_word(2, 0)] = 0x02; }, B_BAD_VALUE},
		{"a field flag unknown", [](auto& m) { m[field_word(2, 0)] = 0x07; }, B_BAD_VALUE},
		{"a name of no bytes", [](auto& m) { m[field_word(2, 2)] = 0; }, B_BAD_VALUE},
		{"a name without its NUL", [](auto& m) { m[field_word(2, 2)] = 1; }, B_BAD_VALUE},
		{"a field count of items of 0", [](auto& m) { set_word(m, field_word(2, 8), 0); },
			B_BAD_VALUE},
		{"fixed items that do not divide the data",
			[](auto& m) { set_word(m, field_word(2, 8), 2); }, B_BAD_VALUE},
		{"one item more than the sizes hold", [](auto& m) { set_word(m, field_word(0, 8), 3); },
			B_BAD_VALUE},
		{"one item fewer than the sizes hold", [](auto& m) { set_word(m, field_word(0, 8), 1); },
			B_BAD_VALUE},
		{"an item size past its field",
			[](auto& m) { set_word(m, header_size + 3 * field_header_size + 2, 0x100); },
			B_BAD_VALUE},
		{"a field's data past the message's",
			[](auto& m) { set_word(m, field_word(2, 12), 0x1000); }, B_BAD_VALUE},
		{"a field out of place", [](auto& m) { set_word(m, field_word(1, 16), 1); }, B_BAD_VALUE},
		{"an int32 of 3 bytes", [](auto& m) { set_word(m, field_word(2, 4), B_INT32_TYPE); },
			B_BAD_VALUE},
		{"a chain that loops", [](auto& m) { set_word(m, field_word(1, 20), 0); }, B_BAD_VALUE},
		{"a chain to itself", [](auto& m) { set_word(m, field_word(1, 20), 1); }, B_BAD_VALUE},
		{"a chain past the fields", [](auto& m) { set_word(m, field_word(1, 20), 3); },
			B_BAD_VALUE},
		{"a chain that leaves a field out",
			[](auto& m) { set_word(m, field_word(0, 20), uint32(-1)); }, B_BAD_VALUE},
		{"a field in another bucket's chain",
			[](auto& m) {
				for (size_t b = 0; b < 5; b++) {
					if (word_at(m, 48 + 4 * b) == 2) {
						set_word(m, 48 + 4 * b, uint32(-1));
						set_word(m, 48 + 4 * ((b + 1) % 5), 2);
						break;
					}
				}
			},
			B_BAD_VALUE},
	};
	for (const auto& damaged : cases) {
		SCOPED_TRACE(damaged.what);
		std::vector<char> bytes = sound;
		damaged.change(bytes);
		BMessage restored(0x4b455054);
		restored.AddInt32("kept", 1);
		EXPECT_EQ(
			host_message_io::unflatten(restored, bytes.data(), bytes.size()), damaged.expected);
		EXPECT_EQ(restored.what, uint32(0x4b455054));
		EXPECT_EQ(restored.CountNames(B_ANY_TYPE), 1);
		EXPECT_EQ(restored.GetInfo("kept", NULL), B_OK);
	}
	BMessage restored;
	EXPECT_EQ(host_message_io::unflatten(restored, sound.data(), sound.size()), B_OK);
	EXPECT_EQ(restored.CountNames(B_ANY_TYPE), 3);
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

	// Two fields of one bucket, then the second renamed to the first's name: the chain still
	// holds, the name is there twice.
	for (char second = 'b'; second <= 'z'; second++) {
		BMessage pair_source;
		pair_source.AddInt32("a", 1);
		pair_source.AddInt32(std::string(1, second).c_str(), 2);
		std::vector<char> pair = flatten(pair_source);
		if (word_at(pair, field_word(0, 20)) != 1)
			continue;
		pair[pair.size() - 6] = 'a';
		BMessage refused;
		EXPECT_EQ(host_message_io::unflatten(refused, pair.data(), pair.size()), B_BAD_VALUE);
		EXPECT_TRUE(refused.IsEmpty());
		return;
	}
	FAIL() << "no name shares a bucket with \"a\"";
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
		"", "n", std::string(255, 'n'), std::string(256, 'n'), std::string(65534, 'n')};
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
	// A name's length with its NUL is 16 bits in the flattened form.
	EXPECT_EQ(message.AddInt32(std::string(65535, 'n').c_str(), 1), B_BAD_VALUE);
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
		{"GetInfo of a NULL name sets the count to 0",
			[&] {
				count = 5;
				status_t status = message.GetInfo(NULL, &type, &count);
				return count == 0 ? status : B_ERROR;
			},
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
	// Under the limit the same changes are made; dead bytes are dropped to make room. A
	// removal moves the items after it down within its field, so it always has its room.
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

// Items taken from the front of a large field, as Cut's pass over a large selection takes
// them, while no memory is left for the compaction that would drop what they leave behind:
// every removal succeeds, and every item left is whole.
TEST(Message, RemovalsWhoseCompactionFindsNoMemorySucceedAndLeaveEveryItemWhole)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#endif
	int result = test_support::run_in_child([] {
		const int32 count = 100000;
		auto item_of = [](int32 i) { return test_support::pattern_bytes(80, i % 251); };
		BMessage message;
		for (int32 i = 0; i < count; i++) {
			std::string item = item_of(i);
			if (message.AddData("refs", B_RAW_TYPE, item.data(), ssize_t(item.size()), false) !=
				B_OK)
				return 3;
		}
		message.AddInt32("after", 1);
		if (!test_support::cap_address_space(1 << 20))
			return 3;
		const int32 removed = count * 3 / 4;
		for (int32 i = 0; i < removed; i++) {
			if (message.RemoveData("refs", 0) != B_OK)
				return 1;
		}
		int32 left = 0;
		if (message.GetInfo("refs", NULL, &left) != B_OK || left != count - removed)
			return 2;
		for (int32 i = 0; i < left; i++) {
			const void* data = NULL;
			ssize_t size = 0;
			if (message.FindData("refs", B_RAW_TYPE, i, &data, &size) != B_OK ||
				std::string(static_cast<const char*>(data), size_t(size)) != item_of(removed + i))
				return 2;
		}
		int32 after = 0;
		return message.FindInt32("after", &after) == B_OK && after == 1 ? 0 : 2;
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

// What the layer's file writer writes of message, read back.
std::vector<char> written_to_file(const BMessage& message)
{
	test_support::scratch_folder scratch;
	std::string path = scratch.path() + "/message";
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	EXPECT_GE(fd, 0);
	EXPECT_EQ(host_message_io::write_flattened(message, fd), B_OK);
	close(fd);
	std::string bytes = test_support::read_file(path);
	return std::vector<char>(bytes.begin(), bytes.end());
}

// The file holds the flattened bytes, and they read back to the same fields, whatever the
// message's buffer holds where: a long name whose field lost items from its front, and more
// fields than the writer takes pieces at once whose data lie in the reverse of their order.
TEST(Message, WritingToAFileGivesTheFlattenedBytesWhereverTheFieldsLie)
{
	const std::string long_name(60000, 'L');
	const struct
	{
		const char* what;
		std::function<void(BMessage&)> build;
	} cases[] = {
		{"a long name with items taken from its front",
			[&long_name](BMessage& m) {
				for (int i = 0; i < 40; i++) {
					std::string item = test_support::pattern_bytes(size_t(5 + i), i);
					m.AddData(
						long_name.c_str(), B_RAW_TYPE, item.data(), ssize_t(item.size()), false);
				}
				m.AddString("after", "the last");
				for (int i = 0; i < 7; i++)
					m.RemoveData(long_name.c_str(), 0);
			}},
		{"fixed items taken from the front of a long name",
			[&long_name](BMessage& m) {
				for (int32 i = 0; i < 40; i++)
					m.AddInt32(long_name.c_str(), i);
				for (int i = 0; i < 7; i++)
					m.RemoveData(long_name.c_str(), 0);
			}},
		{"1,500 fields whose data lie in the reverse of their order",
			[](BMessage& m) {
				const int count = 1500;
				for (int i = 0; i < count; i++)
					m.AddString(("f" + std::to_string(i)).c_str(), "first");
				for (int i = count - 1; i >= 0; i--)
					m.AddString(("f" + std::to_string(i)).c_str(), std::to_string(i).c_str());
			}},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.what);
		BMessage message(0x46494c45);
		item.build(message);
		std::vector<char> flat = flatten(message);
		std::vector<char> file = written_to_file(message);
		ASSERT_EQ(file.size(), flat.size());
		EXPECT_TRUE(file == flat);
		BMessage restored;
		ASSERT_EQ(host_message_io::unflatten(restored, file.data(), file.size()), B_OK);
		EXPECT_EQ(restored.what, message.what);
		EXPECT_TRUE(flatten(restored) == flat);
		char* name = NULL;
		type_code type = 0;
		int32 count = 0;
		for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
			for (int32 j = 0; j < count; j++) {
				const void* expected = NULL;
				const void* found = NULL;
				ssize_t expected_size = 0, found_size = -1;
				ASSERT_EQ(message.FindData(name, type, j, &expected, &expected_size), B_OK);
				ASSERT_EQ(restored.FindData(name, type, j, &found, &found_size), B_OK);
				ASSERT_EQ(std::string(static_cast<const char*>(found), size_t(found_size)),
					std::string(static_cast<const char*>(expected), size_t(expected_size)))
					<< i << "[" << j << "]";
			}
		}
	}
}

} // namespace
