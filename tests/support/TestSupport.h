/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <Entry.h>
#include <Message.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Where a scratch folder lies: in the build tree; in the system's temporary folder for a
// test that switches to the unprivileged user, who may not enter the build tree (a checkout
// under /root, or in a folder made by mktemp -d); or in /dev/shm, a tmpfs, for attribute
// values as large as 64 KiB where ext4 takes no more than a block.
enum class scratch_place { build_tree, system_temp, shared_memory };

// A folder of its own, removed with everything in it at the end.
class scratch_folder
{
public:
	explicit scratch_folder(scratch_place place = scratch_place::build_tree);
	~scratch_folder();
	scratch_folder(const scratch_folder&) = delete;
	scratch_folder& operator=(const scratch_folder&) = delete;

	const std::string& path() const { return path_; }
	// Makes a folder (or a plain file) below the scratch folder and returns its path.
	std::string make_folder(const std::string& name) const;
	std::string make_file(const std::string& name, const std::string& contents = "") const;

private:
	std::string path_;
};

// Points BE_CLIPBOARD_DIR at a fresh private folder inside scratch for as long as it lives.
class private_clipboard
{
public:
	explicit private_clipboard(const scratch_folder& scratch);
	~private_clipboard();
	const std::string& path() const { return path_; }
	std::string store_path() const { return path_ + "/system.clip"; }

private:
	std::string path_;
};

// Attribute values as they lie on disk, read and written with raw xattr calls.
struct raw_attribute
{
	bool present = false;
	type_code type = 0;
	std::string bytes;
};
std::string raw_xattr_name(const std::string& attribute_name);
void put_raw_attribute(
	const std::string& path, const std::string& name, type_code type, const std::string& bytes);
raw_attribute get_raw_attribute(const std::string& path, const std::string& name);
std::vector<std::string> raw_xattr_names(const std::string& path);

std::string bytes_of(const void* data, size_t size);

// A resource as BResources lists and loads it.
struct resource_item
{
	type_code type;
	int32 id;
	std::string name;
	std::string data;
	bool operator==(const resource_item& other) const
	{
		return type == other.type && id == other.id && name == other.name && data == other.data;
	}
};
// The resources of the file at path, in the order GetResourceInfo gives them; a file that
// does not open as resources fails the test and gives none.
std::vector<resource_item> resources_in(const std::string& path);

// Appends to message a field of one item of no bytes, as a message that arrives flattened
// from another program may hold; AddData refuses to make one.
void add_zero_byte_item(BMessage& message, const char* name, type_code type);
inline bool ends_with(const std::string& text, const std::string& end)
{
	return text.size() >= end.size() &&
		text.compare(text.size() - end.size(), end.size(), end) == 0;
}
std::string rect_bytes(float left, float top, float right, float bottom);
std::string int32_bytes(int32 value);
// size bytes of a repeating pattern that starts at seed.
std::string pattern_bytes(size_t size, unsigned char seed);

// What fn writes to standard output (or standard error), flushed.
std::string capture_stdout(const std::function<void()>& fn);
std::string capture_stderr(const std::function<void()>& fn);

entry_ref ref_for(const std::string& path);
BMessage refs_message(const std::vector<std::string>& paths);

// A copy of the clipboard's data message, or a message with what = 0xdead when there was
// none to copy.
BMessage clipboard_snapshot();
// Puts fields of another program on the clipboard and commits.
void put_on_clipboard(const std::function<void(BMessage&)>& change);

struct program_result
{
	int status = -1;
	std::string out;
	std::string err;
};
// Runs a program to its end with input on its standard input; in a session of its own, and
// so without a controlling terminal, when own_session is true.
program_result run_program(
	const std::vector<std::string>& args, const std::string& input = "", bool own_session = false);
std::string read_file(const std::string& path);

// Runs fn in a child process and returns its exit status (or 128 + signal). A child of
// root gives up root for the "nobody" user first when unprivileged is true.
int run_in_child(const std::function<int()>& fn, bool unprivileged = false);
const uid_t nobody_uid = 65534;
// Caps the process's address space at what it takes now and room bytes more, so that an
// allocation past that fails; false when the cap cannot be set. For a child of run_in_child.
bool cap_address_space(size_t room);
// Whether the user that run_in_child switches to may enter and read path.
bool unprivileged_user_can_enter(const std::string& path);

typedef void (*process_refs_function)(entry_ref, BMessage*, void*);

// An add-on module of the build, loaded the way the Tracker loads it.
class addon_module
{
public:
	explicit addon_module(const std::string& name);
	~addon_module();
	addon_module(const addon_module&) = delete;
	addon_module& operator=(const addon_module&) = delete;

	// Calls process_refs and returns what it printed.
	std::string run(const entry_ref& dir_ref, BMessage* msg) const;

private:
	void* handle_;
	process_refs_function process_refs_;
};

// Makes a folder immutable for as long as it lives (root only); false when the file system
// or the user's rights do not allow it.
class immutable_folder
{
public:
	explicit immutable_folder(const std::string& path);
	~immutable_folder();
	bool active() const { return active_; }

private:
	std::string path_;
	bool active_;
};

// The lines where a message's dump in the platform's own kit's text (ours) and the dump of
// the same bytes by the platform's Linux build (linux_build, the unflatten tool's) differ
// otherwise than that build is known to print: it leaves int8 and uint8 without their byte
// and uint16, uint32 and uint64 without their closing parenthesis, shows a variable-size
// item's size as 0, prints node_ref and rgb_color items as untyped ones, reads entry_refs
// in its own layout and resolves no path, words a nested message's failure in its C
// library's words, and does not cut the indent of deep nesting. fields_read_otherwise names
// the top-level fields whose items that build reads from elsewhere (a variable-size field
// of a type of fixed size, a fixed-size string or message, a string without its NUL, a
// nested message read past its item).
std::vector<std::string> unexplained_dump_differences(const std::string& ours,
	const std::string& linux_build, const std::vector<std::string>& fields_read_otherwise = {});

} // namespace test_support

#endif
