/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The message's storage and its name index on their own, below BMessage's calls.

#include <TypeConstants.h>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "HostFaults.h"
#include "MessageNameIndex.h"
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

std::vector<char> flattened(const message_storage& storage)
{
	std::vector<char> flat(flattened_size(storage));
	flatten_into(storage, 0, flat.data());
	return flat;
}

// Items are found by field and place through moves, removals from anywhere and compaction;
// what is left behind is dropped once it is most of the buffer.
TEST(MessageStorage, KeepsEachFieldsItemsThroughMovesAndRemovals)
{
	message_storage storage;
	ASSERT_EQ(storage.add_data("a", B_RAW_TYPE, "a0", 2, false), B_OK);
	ASSERT_EQ(storage.add_data("b", B_RAW_TYPE, "b0", 2, false), B_OK);
	ASSERT_EQ(storage.add_data("a", B_RAW_TYPE, "a1xx", 4, false), B_OK);
	ASSERT_EQ(storage.add_data("a", B_RAW_TYPE, "a2", 2, false), B_OK);
	EXPECT_GT(storage.dead_bytes(), 0u) << "a grew behind b, so it moved";
	ASSERT_EQ(storage.remove_data("a", 1), B_OK);
	EXPECT_EQ(item_text(storage, "a", 0), "a0");
	EXPECT_EQ(item_text(storage, "a", 1), "a2");
	EXPECT_EQ(item_text(storage, "a", 2), "<none>");
	EXPECT_EQ(item_text(storage, "b", 0), "b0");
	EXPECT_EQ(flattened_size(storage), 68u + 2 * 24 + (2 + 6 + 6) + (2 + 6));

	message_storage many;
	for (int i = 0; i < 10000; i++)
		ASSERT_EQ(many.add_data("refs", B_RAW_TYPE, "0123456789", 10, false), B_OK);
	for (int i = 0; i < 9990; i++)
		ASSERT_EQ(many.remove_data("refs", 0), B_OK);
	EXPECT_LT(many.buffer_size(), size_t(50000)) << "what was removed was never dropped";
	EXPECT_EQ(item_text(many, "refs", 9), "0123456789");
}

// A field's items found by number through the marks of every sixteenth item, while items go
// from its front, its back and its middle, and it moves behind another field.
TEST(MessageStorage, ItemsOfTheirOwnSizesAreFoundByNumberThroughEveryKindOfRemoval)
{
	message_storage storage;
	std::vector<std::string> model;
	for (int i = 0; i < 200; i++) {
		std::string item(size_t(1 + i % 7), char('a' + i % 26));
		ASSERT_EQ(storage.add_data("v", B_RAW_TYPE, item.data(), item.size(), false), B_OK);
		model.push_back(item);
		if (i % 50 == 0) {
			std::string other = "other" + std::to_string(i);
			ASSERT_EQ(storage.add_data(other.c_str(), B_RAW_TYPE, "o", 1, false), B_OK);
		}
	}
	const struct
	{
		const char* what;
		int32 index;
	} removals[] = {{"front", 0}, {"front", 0}, {"back", -1}, {"middle", 37}, {"front", 0},
		{"middle", 100}, {"back", -1}, {"front", 0}};
	for (const auto& removal : removals) {
		SCOPED_TRACE(removal.what);
		int32 index = removal.index < 0 ? int32(model.size()) - 1 : removal.index;
		ASSERT_EQ(storage.remove_data("v", index), B_OK);
		model.erase(model.begin() + index);
		std::string item = "added";
		ASSERT_EQ(storage.add_data("v", B_RAW_TYPE, item.data(), item.size(), false), B_OK);
		model.push_back(item);
		for (size_t i = 0; i < model.size(); i++)
			ASSERT_EQ(item_text(storage, "v", int32(i)), model[i]) << i;
	}
}

// Any run of additions copies, to make room, a bounded multiple of what it adds, whatever the
// order of the fields it adds to: counted through the test build's seam, a run twice as long
// moves at most twice as much, where moving a field to the end on each addition moved the
// square of it.
TEST(MessageStorage, AnyRunOfAdditionsMovesBytesInProportionToWhatItAdds)
{
	const struct
	{
		const char* what;
		std::function<std::string(int)> name_of;
		bool fixed;
	} runs[] = {
		{"two names in turn", [](int i) { return i % 2 == 0 ? "types" : "extensions"; }, false},
		{"fifty names round and round", [](int i) { return "n" + std::to_string(i % 50); }, false},
		{"one field, and a new field after each item",
			[](int i) { return i % 2 == 0 ? "grows" : "new-" + std::to_string(i); }, false},
		{"items of one size, two names in turn", [](int i) { return i % 2 ? "a" : "b"; }, true},
	};
	for (const auto& run : runs) {
		SCOPED_TRACE(run.what);
		size_t moved[2] = {0, 0}, added[2] = {0, 0};
		for (int round = 0; round < 2; round++) {
			const int count = 20000 << round;
			host_faults::reset();
			message_storage storage;
			for (int i = 0; i < count; i++) {
				std::string item = "application/x-" + std::to_string(run.fixed ? 0 : i);
				ASSERT_EQ(storage.add_data(run.name_of(i).c_str(), B_STRING_TYPE, item.data(),
							  item.size(), run.fixed),
					B_OK);
				added[round] += item.size();
			}
			moved[round] = host_faults::message_bytes_moved();
			EXPECT_LT(moved[round], 16 * added[round]) << count << " additions";
		}
		EXPECT_LT(double(moved[1]) / double(added[1]), 1.5 * double(moved[0]) / double(added[0]))
			<< "twice the additions moved " << moved[1] << " bytes against " << moved[0];
	}
	host_faults::reset();
}

class vector_names : public message_name_index::names
{
public:
	std::vector<std::string> names;
	const char* name_of(uint32 field, size_t* length) const override
	{
		*length = names[field].size();
		return names[field].data();
	}
};

// Every name is found after others are removed around it: removal shifts the entries that
// follow back to their homes, and numbers the later fields down as they become.
TEST(MessageNameIndex, FindsEveryNameThatIsLeftAfterRemovals)
{
	vector_names fields;
	message_name_index index;
	const int count = 3000;
	for (int i = 0; i < count; i++) {
		fields.names.push_back("field-" + std::to_string(i));
		index.reserve(fields.names.size(), fields);
		index.add(uint32(i), fields);
	}
	for (int i = count - 2; i >= 0; i -= 2) {
		index.remove(uint32(i), fields);
		fields.names.erase(fields.names.begin() + i);
	}
	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(i);
		std::string name = "field-" + std::to_string(i);
		int32 found = index.find(name.data(), name.size(), fields);
		EXPECT_EQ(found, i % 2 == 0 ? -1 : i / 2);
	}
}

// Built at once, the index finds every field, and refuses two fields of one name.
TEST(MessageNameIndex, BuiltAtOnceFindsEveryFieldAndRefusesANameTwice)
{
	vector_names fields;
	fields.names = {"x", "y", "z", ""};
	message_name_index index;
	ASSERT_TRUE(index.build(fields.names.size(), fields));
	for (size_t i = 0; i < fields.names.size(); i++)
		EXPECT_EQ(index.find(fields.names[i].data(), fields.names[i].size(), fields), int32(i));
	EXPECT_EQ(index.find("w", 1, fields), -1);
	fields.names.push_back("y");
	EXPECT_FALSE(index.build(fields.names.size(), fields));
}

typedef std::vector<std::pair<std::string, std::vector<std::string>>> storage_model;

// What write_flattened writes of storage, read back from the file.
message_storage::byte_buffer written_to_file(const message_storage& storage)
{
	message_storage::byte_buffer bytes;
	int fd = memfd_create("message", MFD_CLOEXEC);
	EXPECT_GE(fd, 0);
	if (fd < 0)
		return bytes;
	EXPECT_TRUE(write_flattened(storage, 0, fd));
	off_t size = lseek(fd, 0, SEEK_CUR);
	bytes.resize(size_t(size));
	EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), ssize_t(size));
	close(fd);
	return bytes;
}

void expect_matches(const message_storage& storage, const storage_model& model, int step)
{
	ASSERT_EQ(storage.count_names(B_ANY_TYPE), int32(model.size())) << "step " << step;
	for (size_t i = 0; i < model.size(); i++) {
		message_storage::field_view field = storage.field(i);
		ASSERT_EQ(std::string(field.name, field.name_length), model[i].first) << "step " << step;
		ASSERT_EQ(field.count, model[i].second.size()) << "step " << step;
		for (size_t j = 0; j < model[i].second.size(); j++)
			ASSERT_EQ(item_text(storage, model[i].first.c_str(), int32(j)), model[i].second[j])
				<< "step " << step << " " << model[i].first << "[" << j << "]";
	}
}

// Fields of many items, fixed and of their own sizes, most taken from their ends as programs
// take them, with the message written to a file and read back as the buffer of the message
// now and then: at each step every item is where a plain list of fields says, and the file
// holds what flattening into memory gives, whichever fields were written as the bytes they
// were read as.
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
		uint32 which = next(6);
		std::string name = "f" + std::to_string(which);
		// f0 and f1 hold items of one size.
		bool fixed = which < 2;
		auto found = std::find_if(
			model.begin(), model.end(), [&name](const auto& field) { return field.first == name; });
		uint32 choice = next(100);
		if (choice < 60) {
			std::string bytes(fixed ? 3 : next(12), char('a' + step % 26));
			ASSERT_EQ(storage.add_data(name.c_str(), B_RAW_TYPE, bytes.data(), bytes.size(), fixed),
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
		} else if (choice < 98) {
			message_storage::byte_buffer written = written_to_file(storage);
			ASSERT_EQ(std::vector<char>(written.begin(), written.end()), flattened(storage))
				<< "step " << step;
			const char* buffer = written.data();
			size_t size = written.size();
			uint32 what = 1;
			ASSERT_EQ(storage.load_taking(written, &what), B_OK) << "step " << step;
			EXPECT_EQ(what, 0u);
			if (storage.field_count() > 0) {
				const char* name = storage.field(0).name;
				EXPECT_TRUE(name >= buffer && name < buffer + size)
					<< "the bytes read are the message's own";
			}
		}
		if (step % 20 == 0)
			expect_matches(storage, model, step);
	}
	expect_matches(storage, model, -1);
}

// A message read from bytes and then changed is written to a file as flattening it into
// memory lays it out, whichever of its first fields are still as they were read: fields of
// every bucket, each change below touching the fields at one place.
TEST(MessageStorage, FieldsKeptAsReadAreWrittenAsFlatteningLaysThemOut)
{
	struct change
	{
		const char* what;
		std::function<void(message_storage&)> apply;
	};
	auto add = [](message_storage& storage, const char* name, const std::string& bytes) {
		ASSERT_EQ(storage.add_data(name, B_RAW_TYPE, bytes.data(), bytes.size(), false), B_OK);
	};
	const std::vector<change> changes = {
		{"nothing", [](message_storage&) {}},
		{"a new field", [&](message_storage& s) { add(s, "new", "abc"); }},
		{"the last field removed", [](message_storage& s) { s.remove_name("f29"); }},
		{"the last field removed and added again",
			[&](message_storage& s) {
				s.remove_name("f29");
				add(s, "f29", "again");
			}},
		{"the first field removed", [](message_storage& s) { s.remove_name("f0"); }},
		{"a middle field removed", [](message_storage& s) { s.remove_name("f13"); }},
		{"an item added to the first field", [&](message_storage& s) { add(s, "f0", "more"); }},
		{"an item added to a middle field", [&](message_storage& s) { add(s, "f17", "more"); }},
		{"the first item of a middle field removed",
			[](message_storage& s) { ASSERT_EQ(s.remove_data("f11", 0), B_OK); }},
		{"the last item of the last field removed",
			[](message_storage& s) { ASSERT_EQ(s.remove_data("f29", 1), B_OK); }},
		{"every field removed and one added",
			[&](message_storage& s) {
				s.make_empty();
				add(s, "only", "x");
			}},
	};
	message_storage source;
	for (int i = 0; i < 30; i++) {
		std::string name = "f" + std::to_string(i);
		add(source, name.c_str(), std::string(size_t(i % 7), char('a' + i % 26)));
		add(source, name.c_str(), name);
	}
	const std::vector<char> original = flattened(source);
	for (const change& each : changes) {
		SCOPED_TRACE(each.what);
		message_storage storage;
		message_storage::byte_buffer bytes(original.begin(), original.end());
		uint32 what = 0;
		ASSERT_EQ(storage.load_taking(bytes, &what), B_OK);
		each.apply(storage);
		message_storage::byte_buffer written = written_to_file(storage);
		EXPECT_EQ(std::vector<char>(written.begin(), written.end()), flattened(storage));
		message_storage again;
		EXPECT_EQ(again.load_taking(written, &what), B_OK);
	}
}

} // namespace
