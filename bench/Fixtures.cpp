/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "Fixtures.h"

#include "Runs.h"

#include <Clipboard.h>
#include <Message.h>
#include <Node.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// Makes the data that the benchmark runs on: view values, folders that carry them, clipboard
// contents and text files. Each view value is written once through BNode on a scratch folder, and
// the extended attribute that appears there is read back; put_stored() can then set the same bytes
// on other folders with setxattr() alone, knowing nothing of how the platform layer names or
// encodes them. Failed checks go to die(), and the code after them relies on it not returning.
std::vector<std::string> host_attribute_names(const std::string& path)
{
	ssize_t size = listxattr(path.c_str(), nullptr, 0);
	if (size < 0)
		die("cannot list the attributes of " + path + ": " + strerror(errno));
	std::string list(size_t(size), '\0');
	size = listxattr(path.c_str(), list.data(), list.size());
	if (size < 0)
		die("cannot list the attributes of " + path + ": " + strerror(errno));
	// The list may have shrunk between the two calls, so it is cut to what the second one
	// returned.
	list.resize(size_t(size));
	std::vector<std::string> names;
	// Names lie end to end, each closed by a NUL. In "user.a" NUL "user.b" NUL they start at 0 and
	// 7, and the loop ends at 14.
	for (size_t start = 0; start < list.size(); start += names.back().size() + 1)
		names.push_back(list.c_str() + start);
	return names;
}

std::string host_attribute(const std::string& path, const std::string& host_name)
{
	ssize_t size = getxattr(path.c_str(), host_name.c_str(), nullptr, 0);
	std::string bytes(size_t(size < 0 ? 0 : size), '\0');
	// The second read must return exactly the size first reported, so a value that changed in
	// between is refused.
	if (size < 0 || getxattr(path.c_str(), host_name.c_str(), bytes.data(), bytes.size()) != size)
		die("cannot read " + host_name + " of " + path + ": " + strerror(errno));
	return bytes;
}

} // namespace

// Repeatable filler: seed 1 gives 1, 8, 15 and so on, wrapping at 256. Different small seeds
// differ at each position, so the values cannot be mistaken for one another.
std::string pattern(size_t size, int seed)
{
	std::string bytes(size, '\0');
	for (size_t i = 0; i < size; i++)
		bytes[i] = char((seed + i * 7) & 0xff);
	return bytes;
}

// Follows the rows of kViewAttributes in order, and the last member has to agree with that table's
// applied flag.
std::vector<ViewValue> view_values()
{
	float frame[4] = {120, 80, 860, 620};
	int32_t workspaces = 1;
	return {
		{"_trk/windframe", B_RECT_TYPE, std::string(reinterpret_cast<char*>(frame), 16), true},
		{"_trk/windwkspc", B_INT32_TYPE, std::string(reinterpret_cast<char*>(&workspaces), 4),
			true},
		{"_trk/columns_le", B_RAW_TYPE, pattern(312, 1), true},
		{"_trk/viewstate_le", B_RAW_TYPE, pattern(84, 2), true},
		{"_trk/pinfo_le", B_RAW_TYPE, pattern(40, 3), false},
		{"_trk/xtpinfo_le", B_RAW_TYPE, pattern(64, 4), false},
	};
}

void write_view_values(const std::string& folder, const std::vector<ViewValue>& values)
{
	BNode node(folder.c_str());
	if (node.InitCheck() != B_OK)
		die("cannot open " + folder);
	for (const ViewValue& value : values) {
		if (node.WriteAttr(value.name, value.type, 0, value.bytes.data(), value.bytes.size()) !=
			ssize_t(value.bytes.size()))
			die(std::string("cannot write ") + value.name + " on " + folder);
	}
}

std::vector<StoredAttribute> stored_forms(
	const std::string& scratch, const std::vector<ViewValue>& values)
{
	// The result is not tested, as the folder may exist already; if it could not be made, the
	// mkdir() inside it fails and is reported.
	mkdir(scratch.c_str(), 0755);
	std::vector<StoredAttribute> forms;
	for (size_t i = 0; i < values.size(); i++) {
		std::string folder = scratch + "/" + std::to_string(i);
		if (mkdir(folder.c_str(), 0755) != 0)
			die("cannot make " + folder + ": " + strerror(errno));
		// A new folder can carry attributes of its own from the host, so only names that were not
		// there before the write count.
		std::vector<std::string> before = host_attribute_names(folder);
		write_view_values(folder, {values[i]});
		std::vector<std::string> gained;
		for (const std::string& name : host_attribute_names(folder)) {
			if (std::find(before.begin(), before.end(), name) == before.end())
				gained.push_back(name);
		}
		// One folder per value and exactly one new name is what ties a host attribute to its
		// value.
		if (gained.size() != 1)
			die(std::string("writing ") + values[i].name + " gave " +
				std::to_string(gained.size()) + " extended attributes, not one");
		forms.push_back({gained[0], host_attribute(folder, gained[0]), values[i].pasted});
	}
	return forms;
}

// With only_pasted set, the two rows that a paste does not write are left out. Values already on
// the folder are replaced.
void put_stored(
	const std::string& folder, const std::vector<StoredAttribute>& attributes, bool only_pasted)
{
	for (const StoredAttribute& attribute : attributes) {
		if (only_pasted && !attribute.pasted)
			continue;
		if (setxattr(folder.c_str(), attribute.host_name.c_str(), attribute.stored.data(),
				attribute.stored.size(), 0) != 0)
			die("cannot set attributes on " + folder + ": " + strerror(errno));
	}
}

// Runs change on the live clipboard data under the lock, commits it, and returns the size in bytes
// of the store file, measured after the commit so that it includes the change.
size_t commit_clipboard(const std::string& store_path, const std::function<void(BMessage&)>& change)
{
	if (!be_clipboard->Lock() || be_clipboard->Data() == nullptr)
		die("cannot lock the benchmark's clipboard");
	change(*be_clipboard->Data());
	if (be_clipboard->Commit() != B_OK)
		die("cannot commit the benchmark's clipboard");
	be_clipboard->Unlock();
	struct stat st;
	if (stat(store_path.c_str(), &st) != 0)
		die("no clipboard store at " + store_path);
	return size_t(st.st_size);
}

void write_text(const std::string& path, const std::string& text)
{
	std::ofstream out(path, std::ios::binary);
	out << text;
	if (!out)
		die("cannot write " + path);
}

std::string hex(const std::string& bytes)
{
	static const char digits[] = "0123456789abcdef";
	std::string out;
	// The byte is taken as unsigned because a negative char would index before the digits: 0xe9
	// gives 14 and 9, written "e9".
	for (unsigned char c : bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}
