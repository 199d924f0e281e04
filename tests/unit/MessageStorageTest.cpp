/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The message's storage and its name index on their own, below BMessage's calls.

#include <TypeConstants.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "MessageStorage.h"

namespace {

std::string item_text(const message_storage& storage, const char* name, int32 index)
{
	const char* data = NULL;
	size_t size = 0;
	if (storage.find_item(name, B_ANY_TYPE, index, &data, &size) != B_OK)
		return "<none>";
	return std::string(data, size);
}

// Items are found by field and place; removing from a field that is not last moves the rest
// of it after the others; compaction keeps every byte and drops what was left behind.
TEST(MessageStorage, KeepsEachFieldsItemsThroughMovesAndCompaction)
{
	message_storage storage;
	ASSERT_EQ(storage.add_data("a", B_RAW_TYPE, "a0", 2, false), B_OK);
	ASSERT_EQ(storage.add_data("b", B_RAW_TYPE, "b0", 2, false), B_OK);
	ASSERT_EQ(storage.add_data("a", B_RAW_TYPE, "a1xx", 4, false), B_OK);
	ASSERT_EQ(storage.add_data("a", B_RAW_TYPE, "a2", 2, false), B_OK);
	EXPECT_TRUE(storage.field_is_last(storage.fields_[0])) << "adding to a moves it last";
	ASSERT_EQ(storage.remove_data("a", 1), B_OK);
	EXPECT_EQ(item_text(storage, "a", 0), "a0");
	EXPECT_EQ(item_text(storage, "a", 1), "a2");
	EXPECT_EQ(item_text(storage, "a", 2), "<none>");
	EXPECT_EQ(item_text(storage, "b", 0), "b0");
	EXPECT_GT(storage.dead_data_, 0u);

	storage.compact();
	EXPECT_EQ(storage.dead_data_, 0u);
	EXPECT_EQ(storage.dead_items_, 0u);
	EXPECT_EQ(storage.data_.size(), std::string("a0a2b0").size());
	EXPECT_EQ(item_text(storage, "a", 0), "a0");
	EXPECT_EQ(item_text(storage, "a", 1), "a2");
	EXPECT_EQ(item_text(storage, "b", 0), "b0");

	// Many removals from the front are dropped once they are most of the buffers.
	message_storage many;
	for (int i = 0; i < 10000; i++)
		ASSERT_EQ(many.add_data("refs", B_RAW_TYPE, "0123456789", 10, false), B_OK);
	for (int i = 0; i < 9990; i++)
		ASSERT_EQ(many.remove_data("refs", 0), B_OK);
	EXPECT_LT(many.data_.size(), size_t(50000)) << "what was removed was never dropped";
	EXPECT_EQ(item_text(many, "refs", 9), "0123456789");
}

// Every name is found after others are removed around it: removal shifts the entries that
// follow back to their homes.
TEST(MessageStorage, TheIndexFindsEveryNameThatIsLeftAfterRemovals)
{
	message_storage storage;
	const int count = 3000;
	for (int i = 0; i < count; i++) {
		std::string name = "field-" + std::to_string(i);
		ASSERT_EQ(storage.add_data(name.c_str(), B_INT32_TYPE, &i, 4, true), B_OK);
	}
	for (int i = 0; i < count; i += 2)
		ASSERT_EQ(storage.remove_name(("field-" + std::to_string(i)).c_str()), B_OK);
	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(i);
		int32 found = storage.find_field(("field-" + std::to_string(i)).c_str());
		if (i % 2 == 0) {
			EXPECT_EQ(found, -1);
			continue;
		}
		ASSERT_GE(found, 0);
		EXPECT_EQ(std::string(storage.names_.data() + storage.fields_[size_t(found)].name_offset),
			"field-" + std::to_string(i));
	}
	EXPECT_EQ(storage.count_names(B_ANY_TYPE), count / 2);
}

// Built at once from the sorted hashes, the index finds every field, and refuses two fields of
// one name.
TEST(MessageStorage, TheIndexBuiltAtOnceFindsEveryFieldAndRefusesANameTwice)
{
	message_storage storage;
	for (const char* name : {"x", "y", "z"})
		ASSERT_EQ(storage.add_data(name, B_RAW_TYPE, "v", 1, false), B_OK);
	std::vector<uint64> pairs;
	for (size_t i = 0; i < storage.fields_.size(); i++) {
		const message_storage::field_header& field = storage.fields_[i];
		pairs.push_back(
			uint64(message_name_hash(storage.names_.data() + field.name_offset, field.name_length))
				<< 32 |
			i);
	}
	std::vector<uint64> same = pairs;
	ASSERT_TRUE(storage.build_index(pairs));
	for (const char* name : {"x", "y", "z"})
		EXPECT_GE(storage.find_field(name), 0) << name;
	EXPECT_EQ(storage.find_field("w"), -1);

	// A second field named "x": two pairs of one hash and one name.
	same.push_back(same[0] & ~uint64(0xffffffff));
	same.back() |= 3;
	storage.fields_.push_back(storage.fields_[0]);
	EXPECT_FALSE(storage.build_index(same));
}

} // namespace
