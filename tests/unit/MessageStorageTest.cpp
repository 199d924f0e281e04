/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The message's storage and its name index on their own, below BMessage's calls.

#include <TypeConstants.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "HostFaults.h"
#include "MessageFormat.h"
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

// The platform's name hash, one byte at a time as its kit takes them, signed.
uint32 hash_byte_by_byte(const std::string& name)
{
	uint32 hash = 0;
	for (char byte : name) {
		hash = (hash << 7) ^ (hash >> 24);
		hash ^= uint32(int32(static_cast<signed char>(byte)));
	}
	return hash ^ (hash << 12);
}

// The hash taken four bytes at a step gives the platform's value for names of every length,
// of bytes above 127 too, and the NUL check finds a NUL wherever it lies.
TEST(MessageFormat, NameHashAndNulCheckHoldForNamesOfEveryLength)
{
	uint32 seed = 12345;
	auto next_byte = [&seed]() {
		seed = seed * 1103515245u + 12345u;
		return char(1 + (seed >> 16) % 255);
	};
	for (size_t length = 0; length <= 40; length++) {
		for (int round = 0; round < 20; round++) {
			std::string name;
			for (size_t i = 0; i < length; i++)
				name += next_byte();
			SCOPED_TRACE(name);
			EXPECT_EQ(message_format::name_hash(name.data(), name.size()), hash_byte_by_byte(name));
			EXPECT_FALSE(message_format::holds_nul(name.data(), name.size()));
			for (size_t at = 0; at < length && round == 0; at++) {
				std::string with_nul = name;
				with_nul[at] = '\0';
				EXPECT_TRUE(message_format::holds_nul(with_nul.data(), with_nul.size())) << at;
			}
		}
	}
}

uint32 tag_of(const std::string& name)
{
	return message_name_index::tag_of(name.data(), name.size());
}

// Every name is found after others are removed around it: removal shifts the entries that
// follow back to their homes, and numbers the later fields down as they become.
TEST(MessageNameIndex, FindsEveryNameThatIsLeftAfterRemovals)
{
	vector_names fields;
	message_name_index index;
	const int count = 3000;
	for (int i = 0; i < count; i++) {
		fields.names.push_back("field-" + std::to_string(i));
		index.reserve(fields.names.size());
		index.add(uint32(i), tag_of(fields.names.back()));
	}
	for (int i = count - 2; i >= 0; i -= 2) {
		index.remove(uint32(i), tag_of(fields.names[size_t(i)]));
		fields.names.erase(fields.names.begin() + i);
	}
	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(i);
		std::string name = "field-" + std::to_string(i);
		int32 found = index.find(name.data(), name.size(), fields);
		EXPECT_EQ(found, i % 2 == 0 ? -1 : i / 2);
	}
}

// Names of every length, short and past what the hash of short names takes, and names that
// differ only in their last byte or in their length, are each found as themselves, and a
// name noted once is a suspect when it comes a second time.
TEST(MessageNameIndex, FindsNamesOfEveryLengthAndSetsAsideANameGivenTwice)
{
	vector_names fields;
	for (size_t length = 0; length <= 80; length++) {
		fields.names.push_back(std::string(length, 'x'));
		if (length > 0) {
			fields.names.push_back(std::string(length - 1, 'x') + 'y');
			fields.names.push_back(std::string(length - 1, 'x') + char(0xff));
		}
	}
	message_name_index index;
	message_name_check check;
	index.reserve(fields.names.size());
	check.reserve(2 * fields.names.size());
	for (size_t i = 0; i < fields.names.size(); i++) {
		index.add(uint32(i), tag_of(fields.names[i]));
		check.note(tag_of(fields.names[i]));
	}
	for (size_t i = 0; i < fields.names.size(); i++) {
		const std::string& name = fields.names[i];
		EXPECT_EQ(index.find(name.data(), name.size(), fields), int32(i)) << name;
		check.note(tag_of(name));
	}
	// Every name noted a second time is a suspect.
	const std::vector<uint32>& suspects = check.suspects();
	for (const std::string& name : fields.names)
		EXPECT_TRUE(std::binary_search(suspects.begin(), suspects.end(), tag_of(name))) << name;
	EXPECT_EQ(index.find("w", 1, fields), -1);
	std::string longer(81, 'x');
	EXPECT_EQ(index.find(longer.data(), longer.size(), fields), -1);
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

// A message read from bytes is searched without an index until its finds have walked it a few
// times over: through removals and additions from the middle, the end and the front, every
// find agrees with a plain list of the names, before the index is made and after.
TEST(MessageStorage, FindsInAMessageReadAgreeWithItsNamesBeforeAndAfterItsIndexIsMade)
{
	const int count = 2000;
	message_storage source;
	std::vector<std::string> names;
	for (int i = 0; i < count; i++) {
		names.push_back("read-" + std::to_string(i));
		ASSERT_EQ(source.add_data(names.back().c_str(), B_RAW_TYPE, "x", 1, false), B_OK);
	}
	std::vector<char> flat = flattened(source);
	message_storage storage;
	uint32 what = 0;
	ASSERT_EQ(storage.load(flat.data(), flat.size(), &what), B_OK);

	auto expect_all_found = [&](const char* when) {
		for (size_t i = 0; i < names.size(); i++)
			ASSERT_EQ(storage.find(names[i].c_str()), int32(i)) << when << ": " << names[i];
		ASSERT_EQ(storage.find("never-added"), -1) << when;
	};
	auto remove = [&](size_t at) {
		ASSERT_EQ(storage.remove_name(names[at].c_str()), B_OK);
		names.erase(names.begin() + long(at));
	};
	auto add = [&](const std::string& name) {
		ASSERT_EQ(storage.add_data(name.c_str(), B_RAW_TYPE, "y", 1, false), B_OK);
		names.push_back(name);
	};
	// A few finds, as Copy makes, walk the fields: none of the names is lost by a change.
	remove(names.size() - 1);
	add("added-at-the-end");
	remove(count / 2);
	add("added-after-a-middle-removal");
	for (const char* name : {"read-7", "added-at-the-end", "read-1999", "never-added"}) {
		auto at = std::find(names.begin(), names.end(), name);
		EXPECT_EQ(storage.find(name), at == names.end() ? -1 : int32(at - names.begin())) << name;
	}
	// Every name found, which takes the finds past what pays for the index.
	expect_all_found("all found");
	remove(0);
	add("added-after-the-front-went");
	expect_all_found("with the index");
	std::vector<char> again = flattened(storage);
	message_storage reread;
	ASSERT_EQ(reread.load(again.data(), again.size(), &what), B_OK);
	for (size_t i = 0; i < names.size(); i++)
		ASSERT_EQ(reread.find(names[i].c_str()), int32(i)) << names[i];
}

// A copy of a message read, made after a change in its middle, holds the same fields, and
// goes its own way from there.
TEST(MessageStorage, ACopyOfAMessageReadHoldsItsFieldsAndChangesApart)
{
	message_storage source;
	for (int i = 0; i < 100; i++) {
		std::string name = "f" + std::to_string(i);
		ASSERT_EQ(source.add_data(name.c_str(), B_RAW_TYPE, name.data(), name.size(), false), B_OK);
	}
	std::vector<char> flat = flattened(source);
	message_storage read;
	uint32 what = 0;
	ASSERT_EQ(read.load(flat.data(), flat.size(), &what), B_OK);
	ASSERT_EQ(read.add_data("f50", B_RAW_TYPE, "more", 4, false), B_OK);
	message_storage copy(read);
	ASSERT_EQ(copy.remove_name("f10"), B_OK);
	ASSERT_EQ(read.add_data("f10", B_RAW_TYPE, "again", 5, false), B_OK);
	for (int i = 0; i < 100; i++) {
		std::string name = "f" + std::to_string(i);
		SCOPED_TRACE(name);
		EXPECT_EQ(item_text(read, name.c_str(), 0), name);
		EXPECT_EQ(item_text(copy, name.c_str(), 0), i == 10 ? "<none>" : name);
	}
	EXPECT_EQ(item_text(read, "f50", 1), "more");
	EXPECT_EQ(item_text(copy, "f50", 1), "more");
	EXPECT_EQ(item_text(read, "f10", 1), "again");
	EXPECT_EQ(copy.field_count() + 1, read.field_count());
}

// A flattened message of fields of int32 items, every field in one bucket, laid out as the
// platform's Flatten lays it out; the names are given, so that one may come many times.
std::vector<char> one_bucket_message(const std::vector<std::string>& names)
{
	uint32 data_size = 0;
	for (const std::string& name : names)
		data_size += uint32(name.size() + 1 + 4);
	std::vector<char> flat(
		message_format::header_size + names.size() * message_format::field_header_size + data_size);
	message_format::header head;
	head.what = 0;
	message_format::default_header_words(head.words);
	head.data_size = data_size;
	head.field_count = uint32(names.size());
	head.hash_table_size = message_format::bucket_count;
	for (int32& first : head.hash_table)
		first = -1;
	char* table = flat.data() + message_format::header_size;
	char* data = table + names.size() * message_format::field_header_size;
	uint32 offset = 0;
	for (size_t i = 0; i < names.size(); i++) {
		uint32 bucket = message_format::bucket_of(names[i].data(), names[i].size());
		EXPECT_EQ(bucket, message_format::bucket_of(names[0].data(), names[0].size()));
		if (i == 0)
			head.hash_table[bucket] = 0;
		message_format::field_header field{
			uint16(message_format::field_flag_valid | message_format::field_flag_fixed_size),
			uint16(names[i].size() + 1), B_INT32_TYPE, 1, 4, offset,
			i + 1 < names.size() ? int32(i + 1) : -1};
		message_format::encode_field(field, table + i * message_format::field_header_size);
		memcpy(data + offset, names[i].c_str(), names[i].size() + 1);
		int32 value = int32(i);
		memcpy(data + offset + names[i].size() + 1, &value, 4);
		offset += uint32(names[i].size() + 1 + 4);
	}
	message_format::encode_header(head, flat.data());
	return flat;
}

// A name that comes many times over, or once more after many others, is refused as damage
// and leaves the storage as it was; the same message with the names told apart reads whole.
TEST(MessageStorage, ANameThatComesTwiceIsRefusedHoweverOftenItComes)
{
	const size_t count = 50000;
	struct layout
	{
		const char* what;
		std::function<std::string(size_t)> name;
		bool refused;
	};
	const std::vector<layout> layouts = {
		{"one name every time", [](size_t) { return std::string("same"); }, true},
		{"the first name again at the end",
			[count](
				size_t i) { return i + 1 == count ? std::string("n0") : "n" + std::to_string(i); },
			true},
		{"every name its own", [](size_t i) { return "n" + std::to_string(i); }, false},
	};
	for (const layout& case_ : layouts) {
		SCOPED_TRACE(case_.what);
		std::vector<std::string> names;
		for (size_t i = 0; i < count; i++) {
			std::string name = case_.name(i);
			// Names of other buckets are left out, so that every chain is sound.
			if (message_format::bucket_of(name.data(), name.size()) ==
				message_format::bucket_of(case_.name(0).data(), case_.name(0).size()))
				names.push_back(name);
		}
		if (case_.refused)
			names.push_back(names.front());
		std::vector<char> flat = one_bucket_message(names);
		message_storage storage;
		ASSERT_EQ(storage.add_data("kept", B_RAW_TYPE, "k", 1, false), B_OK);
		uint32 what = 7;
		EXPECT_EQ(
			storage.load(flat.data(), flat.size(), &what), case_.refused ? B_BAD_VALUE : B_OK);
		if (case_.refused) {
			EXPECT_EQ(what, 7u);
			EXPECT_EQ(storage.field_count(), 1u);
			EXPECT_EQ(item_text(storage, "kept", 0), "k");
		} else {
			EXPECT_EQ(storage.field_count(), names.size());
			EXPECT_EQ(storage.find(names.back().c_str()), int32(names.size() - 1));
		}
	}
}

} // namespace
