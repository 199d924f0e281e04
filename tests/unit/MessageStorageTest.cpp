/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The message's storage and its name index on their own, below BMessage's calls.

#include <TypeConstants.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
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
	EXPECT_EQ(storage.dead_marks_, 0u);
	// Nothing but the fields' forms is left: the flattened message less its own head.
	EXPECT_EQ(storage.data_.size(), storage.flattened_size() - 16);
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
		const message_storage::field_header& field = storage.fields_[size_t(found)];
		EXPECT_EQ(std::string(storage.name_of(field), storage.name_length(field)),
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
	message_storage::pair_buffer pairs;
	for (size_t i = 0; i < storage.fields_.size(); i++) {
		const message_storage::field_header& field = storage.fields_[i];
		pairs.push_back(
			uint64(message_name_hash(storage.name_of(field), storage.name_length(field))) << 32 |
			i);
	}
	message_storage::pair_buffer same = pairs;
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

namespace {

typedef std::vector<std::pair<std::string, std::vector<std::string>>> storage_model;

std::vector<char> flattened(const message_storage& storage)
{
	std::vector<char> flat(storage.flattened_size());
	storage.flatten_into(flat.data(), 0);
	return flat;
}

// What write_flattened writes of storage, read back from the file.
message_storage::byte_buffer written_to_file(const message_storage& storage)
{
	message_storage::byte_buffer bytes;
	int fd = memfd_create("message", MFD_CLOEXEC);
	EXPECT_GE(fd, 0);
	if (fd < 0)
		return bytes;
	EXPECT_TRUE(storage.write_flattened(fd, 0));
	off_t size = lseek(fd, 0, SEEK_CUR);
	bytes.resize(size_t(size));
	EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), ssize_t(size));
	close(fd);
	return bytes;
}

void expect_matches(const message_storage& storage, const storage_model& model, int step)
{
	ASSERT_EQ(storage.count_names(B_ANY_TYPE), int32(model.size())) << "step " << step;
	// What is not counted as left behind is the fields' forms and their marks, no more and no
	// less: a compaction to make room relies on it.
	size_t marks = 0;
	for (const message_storage::field_header& field : storage.fields_)
		marks += (storage.stored_count(field) - 1) / message_storage::mark_stride;
	ASSERT_EQ(storage.data_.size() - storage.dead_data_, storage.flattened_size() - 16)
		<< "step " << step;
	ASSERT_EQ(storage.item_marks_.size() - storage.dead_marks_, marks) << "step " << step;
	for (size_t i = 0; i < model.size(); i++) {
		const message_storage::field_header& field = storage.fields_[i];
		ASSERT_EQ(std::string(storage.name_of(field), storage.name_length(field)), model[i].first)
			<< "step " << step;
		ASSERT_EQ(storage.item_count(field), model[i].second.size()) << "step " << step;
		for (size_t j = 0; j < model[i].second.size(); j++)
			ASSERT_EQ(item_text(storage, model[i].first.c_str(), int32(j)), model[i].second[j])
				<< "step " << step << " " << model[i].first << "[" << j << "]";
	}
}

// Fields of many items, most taken from their ends as programs take them, with a message
// written to a file and read back as the buffer of the message now and then: at each step
// every item is where a plain list of fields says, and the file holds what flattening into
// memory gives, whichever fields were written as the bytes they were read as.
TEST(MessageStorage, FieldsOfManyItemsReadAndWrittenThroughFilesKeepEveryItem)
{
	uint32 seed = 777;
	auto next = [&seed](uint32 bound) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 8) % bound;
	};
	message_storage storage;
	storage_model model;
	for (int step = 0; step < 6000; step++) {
		std::string name = "f" + std::to_string(next(6));
		auto found = std::find_if(
			model.begin(), model.end(), [&name](const auto& field) { return field.first == name; });
		uint32 choice = next(100);
		if (choice < 60) {
			std::string bytes(next(12), char('a' + step % 26));
			if (bytes.empty())
				bytes = "x";
			ASSERT_EQ(storage.add_data(
						  name.c_str(), B_RAW_TYPE, bytes.data(), ssize_t(bytes.size()), false),
				B_OK);
			if (found == model.end())
				model.push_back({name, {bytes}});
			else
				found->second.push_back(bytes);
		} else if (choice < 92 && found != model.end()) {
			uint32 count = uint32(found->second.size());
			uint32 index = next(4) == 0 ? next(count) : (next(2) == 0 ? 0 : count - 1);
			ASSERT_EQ(storage.remove_data(name.c_str(), int32(index)), B_OK);
			found->second.erase(found->second.begin() + index);
			if (found->second.empty())
				model.erase(found);
		} else if (choice < 96) {
			message_storage::byte_buffer written = written_to_file(storage);
			ASSERT_EQ(std::vector<char>(written.begin(), written.end()), flattened(storage))
				<< "step " << step;
			const char* buffer = written.data();
			uint32 what = 1;
			ASSERT_EQ(storage.unflatten_taking(written, &what), B_OK) << "step " << step;
			EXPECT_EQ(storage.data_.data(), buffer) << "the bytes read are the message's own";
		} else if (choice < 98) {
			storage.compact();
		}
		if (step % 20 == 0)
			expect_matches(storage, model, step);
	}
	expect_matches(storage, model, -1);
}

} // namespace
