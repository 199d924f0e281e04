/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "TestSupport.h"

#include <Clipboard.h>
#include <Resources.h>

#include "HostMessage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <regex>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace test_support {

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
	return remove(path);
}

std::string read_fd(int fd)
{
	std::string text;
	// The sink's descriptor shares its offset with the copy that fn wrote through, so it stands at
	// the end until it is moved back.
	lseek(fd, 0, SEEK_SET);
	char chunk[4096];
	ssize_t got;
	while ((got = read(fd, chunk, sizeof(chunk))) > 0)
		text.append(chunk, size_t(got));
	return text;
}

// Swaps the descriptor itself, not just the stream, so output written straight to it is caught as
// well. The first fflush sends older text to the real target, and the second pushes fn's text into
// the sink before the target is put back; without them text would end up on the wrong side.
std::string capture_fd(int target, FILE* stream, const std::function<void()>& fn)
{
	fflush(stream);
	FILE* sink = tmpfile();
	if (sink == NULL)
		throw std::runtime_error("no temporary file for captured output");
	int saved = dup(target);
	dup2(fileno(sink), target);
	fn();
	fflush(stream);
	dup2(saved, target);
	close(saved);
	std::string text = read_fd(fileno(sink));
	fclose(sink);
	return text;
}

} // namespace

scratch_folder::scratch_folder(scratch_place place)
{
	std::string base = KESWOLD_TEST_SCRATCH;
	const char* temporary = getenv("TMPDIR");
	if (place == scratch_place::system_temp)
		base = temporary != NULL && temporary[0] == '/' ? temporary : "/tmp";
	else if (place == scratch_place::shared_memory)
		base = "/dev/shm";
	else
		mkdir(base.c_str(), 0755);
	std::string pattern = base + "/keswold-test-XXXXXX";
	std::vector<char> name(pattern.begin(), pattern.end());
	name.push_back('\0');
	if (mkdtemp(name.data()) == NULL)
		throw std::runtime_error("cannot make a scratch folder under " + base);
	path_ = name.data();
	// Readable by the unprivileged user that some tests switch to.
	chmod(path_.c_str(), 0755);
}

scratch_folder::~scratch_folder()
{
	// FTW_DEPTH visits a folder after its contents, so it is empty when its turn comes, and
	// FTW_PHYS removes symbolic links instead of following them.
	nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string scratch_folder::make_folder(const std::string& name) const
{
	std::string path = path_ + "/" + name;
	if (mkdir(path.c_str(), 0755) != 0)
		throw std::runtime_error("cannot make " + path + ": " + strerror(errno));
	return path;
}

std::string scratch_folder::make_file(const std::string& name, const std::string& contents) const
{
	std::string path = path_ + "/" + name;
	FILE* file = fopen(path.c_str(), "w");
	if (file == NULL)
		throw std::runtime_error("cannot make " + path);
	fwrite(contents.data(), 1, contents.size(), file);
	fclose(file);
	return path;
}

private_clipboard::private_clipboard(const scratch_folder& scratch)
	: path_(scratch.path() + "/clipboard")
{
	mkdir(path_.c_str(), 0700);
	// The variable belongs to the whole process, so only one private_clipboard should live at a
	// time: a second would take over the folder, and the first to go unsets it for both.
	setenv("BE_CLIPBOARD_DIR", path_.c_str(), 1);
}

private_clipboard::~private_clipboard()
{
	unsetenv("BE_CLIPBOARD_DIR");
}

// A slash becomes a percent sign and a backslash, and a percent sign is doubled, so different
// names stay different: _trk/windframe is stored as user.haiku._trk%\windframe.
std::string raw_xattr_name(const std::string& attribute_name)
{
	std::string name = "user.haiku.";
	for (char c : attribute_name) {
		if (c == '/')
			name += "%\\";
		else if (c == '%')
			name += "%%";
		else
			name += c;
	}
	return name;
}

void put_raw_attribute(
	const std::string& path, const std::string& name, type_code type, const std::string& bytes)
{
	// The type goes in front as four bytes in the machine's order, where get_raw_attribute cuts it
	// off again: a two-byte value is stored as six.
	std::string value = bytes_of(&type, sizeof(type)) + bytes;
	if (setxattr(path.c_str(), raw_xattr_name(name).c_str(), value.data(), value.size(), 0) != 0)
		throw std::runtime_error("setxattr " + name + " on " + path + ": " + strerror(errno));
}

raw_attribute get_raw_attribute(const std::string& path, const std::string& name)
{
	raw_attribute attribute;
	std::string xattr_name = raw_xattr_name(name);
	// The first call only asks for the size. A value of fewer than four bytes cannot hold a type
	// and is reported like one that is missing.
	ssize_t size = getxattr(path.c_str(), xattr_name.c_str(), NULL, 0);
	if (size < 0)
		return attribute;
	std::string value(size_t(size), '\0');
	size = getxattr(path.c_str(), xattr_name.c_str(), value.data(), value.size());
	if (size < 4)
		return attribute;
	attribute.present = true;
	memcpy(&attribute.type, value.data(), 4);
	attribute.bytes = value.substr(4, size_t(size) - 4);
	return attribute;
}

std::vector<std::string> raw_xattr_names(const std::string& path)
{
	std::vector<std::string> names;
	char list[65536];
	ssize_t size = listxattr(path.c_str(), list, sizeof(list));
	// The names come one after another, each ended by a NUL. A failed call gives -1, so the loop
	// does not start and the list is empty.
	for (ssize_t start = 0; start < size; start += ssize_t(strlen(list + start)) + 1)
		names.push_back(list + start);
	return names;
}

// Works on a copy, edits its flat bytes and unflattens them into message, which keeps its old
// contents if a check on the way fails. The name must be new to the message; a field made last is
// also the last in the data.
void add_zero_byte_item(BMessage& message, const char* name, type_code type)
{
	// The placeholder item of one byte is flattened last, as its size then the byte; it is
	// written back as a size of 0, its field and the message one byte shorter.
	BMessage placed(message);
	ASSERT_EQ(placed.GetInfo(name, NULL), B_NAME_NOT_FOUND) << "a field of its own, made last";
	ASSERT_EQ(placed.AddData(name, type, "x", 1, false), B_OK);
	std::vector<char> flat(size_t(placed.FlattenedSize()));
	ASSERT_EQ(placed.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
	const char placeholder[] = {1, 0, 0, 0, 'x'};
	ASSERT_GE(flat.size(), sizeof(placeholder));
	ASSERT_EQ(
		memcmp(flat.data() + flat.size() - sizeof(placeholder), placeholder, sizeof(placeholder)),
		0);
	auto shorten = [&flat](size_t at) {
		uint32 value;
		memcpy(&value, flat.data() + at, 4);
		value--;
		memcpy(flat.data() + at, &value, 4);
	};
	const size_t header_size = 68, field_header_size = 24;
	uint32 field_count;
	memcpy(&field_count, flat.data() + 40, 4);
	shorten(36);
	// With three fields the last field header starts at 68 + 2 * 24 = 116, and its data size is at
	// 128.
	shorten(header_size + field_header_size * (field_count - 1) + 12);
	flat.resize(flat.size() - 1);
	// With the placeholder gone, the buffer ends in the item's size, 1 0 0 0; clearing the low
	// byte makes it 0.
	flat[flat.size() - 4] = 0;
	ASSERT_EQ(host_message_io::unflatten(message, flat.data(), flat.size()), B_OK);
}

std::string bytes_of(const void* data, size_t size)
{
	return std::string(static_cast<const char*>(data), size);
}

std::vector<resource_item> resources_in(const std::string& path)
{
	BResources resources;
	EXPECT_EQ(resources.SetTo(path.c_str()), B_OK) << path;
	std::vector<resource_item> found;
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	for (int32 index = 0; resources.GetResourceInfo(index, &type, &id, &name, &size); index++) {
		const void* data = resources.LoadResource(type, id, &size);
		found.push_back({type, id, name, bytes_of(data, size)});
	}
	return found;
}

std::string rect_bytes(float left, float top, float right, float bottom)
{
	float sides[4] = {left, top, right, bottom};
	return bytes_of(sides, sizeof(sides));
}

std::string int32_bytes(int32 value)
{
	return bytes_of(&value, sizeof(value));
}

// Byte i is seed plus 7 times i modulo 256, so seed 1 starts 1, 8, 15. As 7 is odd, all 256 values
// pass before the row repeats, and a piece out of place is noticed unless it moved by a multiple
// of 256.
std::string pattern_bytes(size_t size, unsigned char seed)
{
	std::string bytes(size, '\0');
	for (size_t i = 0; i < size; i++)
		bytes[i] = char((seed + i * 7) & 0xff);
	return bytes;
}

std::string capture_stdout(const std::function<void()>& fn)
{
	return capture_fd(1, stdout, fn);
}

std::string capture_stderr(const std::function<void()>& fn)
{
	return capture_fd(2, stderr, fn);
}

entry_ref ref_for(const std::string& path)
{
	entry_ref ref;
	if (get_ref_for_path(path.c_str(), &ref) != B_OK)
		throw std::runtime_error("no entry_ref for " + path);
	return ref;
}

BMessage refs_message(const std::vector<std::string>& paths)
{
	BMessage msg(0x52454653); // 'REFS'
	for (const std::string& path : paths) {
		entry_ref ref = ref_for(path);
		msg.AddRef("refs", &ref);
	}
	return msg;
}

BMessage clipboard_snapshot()
{
	// Comes back with this what and no fields when the lock or the data is missing, which tells a
	// failed read from an empty clipboard.
	BMessage copy(0xdead);
	if (!be_clipboard->Lock())
		return copy;
	// Copied while the lock is held, so the caller gets one state of the clipboard and can use it
	// after Unlock.
	if (be_clipboard->Data() != NULL)
		copy = *be_clipboard->Data();
	be_clipboard->Unlock();
	return copy;
}

void put_on_clipboard(const std::function<void(BMessage&)>& change)
{
	ASSERT_TRUE(be_clipboard->Lock());
	ASSERT_NE(be_clipboard->Data(), nullptr);
	change(*be_clipboard->Data());
	ASSERT_EQ(be_clipboard->Commit(), B_OK);
	be_clipboard->Unlock();
}

// Gives the child's exit code, 128 plus the signal number if a signal ended it (137 for SIGKILL),
// or -1 when the fork failed. Without root, unprivileged changes nothing and fn runs as the
// current user.
int run_in_child(const std::function<int()>& fn, bool unprivileged)
{
	// Text still buffered here would be copied into the child and printed a second time by its own
	// fflush.
	fflush(stdout);
	fflush(stderr);
	pid_t child = fork();
	if (child < 0)
		return -1;
	if (child == 0) {
		if (unprivileged && geteuid() == 0) {
			// The group goes first, because after setuid the process may no longer change it.
			if (setgid(nobody_uid) != 0 || setuid(nobody_uid) != 0)
				_exit(120);
		}
		int code = fn();
		fflush(stdout);
		fflush(stderr);
		_exit(code);
	}
	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	if (WIFSIGNALED(status))
		return 128 + WTERMSIG(status);
	return WEXITSTATUS(status);
}

// The first number in statm is the process's whole address space in pages, so 10000 pages of 4096
// bytes and a room of 1000000 give a cap of 41960000. The hard limit drops too and cannot be
// raised again without privilege, so this belongs in a child process.
bool cap_address_space(size_t room)
{
	std::ifstream statm("/proc/self/statm");
	size_t pages = 0;
	if (!(statm >> pages))
		return false;
	rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(room);
	struct rlimit limit = {cap, cap};
	return setrlimit(RLIMIT_AS, &limit) == 0;
}

bool unprivileged_user_can_enter(const std::string& path)
{
	return run_in_child([&] { return access(path.c_str(), R_OK | X_OK) == 0 ? 0 : 1; }, true) == 0;
}

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

program_result run_program(
	const std::vector<std::string>& args, const std::string& input, bool own_session)
{
	// Input and output go through files, so a program that prints a lot never waits for a reader.
	// The folder goes away on return, after both files have been read.
	scratch_folder io;
	std::string in_path = io.make_file("in", input);
	std::string out_path = io.path() + "/out", err_path = io.path() + "/err";
	fflush(stdout);
	pid_t child = fork();
	if (child == 0) {
		if (own_session)
			setsid();
		int in = open(in_path.c_str(), O_RDONLY);
		int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		dup2(in, 0);
		dup2(out, 1);
		dup2(err, 2);
		std::vector<std::string> owned = args;
		std::vector<char*> argv;
		for (std::string& arg : owned)
			argv.push_back(arg.data());
		argv.push_back(NULL);
		execv(argv[0], argv.data());
		_exit(127);
	}
	program_result result;
	int status = 0;
	waitpid(child, &status, 0);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	result.out = read_file(out_path);
	result.err = read_file(err_path);
	return result;
}

addon_module::addon_module(const std::string& name) : handle_(NULL), process_refs_(NULL)
{
	std::string path = std::string(KESWOLD_ADDON_DIR) + "/" + name + ".so";
	// RTLD_NOW makes a missing function fail here and not in the middle of a test. RTLD_LOCAL
	// keeps the process_refs of one add-on apart from that of another.
	handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle_ == NULL)
		throw std::runtime_error("cannot load " + path + ": " + dlerror());
	process_refs_ = reinterpret_cast<process_refs_function>(dlsym(handle_, "process_refs"));
	if (process_refs_ == NULL)
		throw std::runtime_error(path + " has no process_refs");
}

addon_module::~addon_module()
{
	if (handle_ != NULL)
		dlclose(handle_);
}

std::string addon_module::run(const entry_ref& dir_ref, BMessage* msg) const
{
	return capture_stdout([&] { process_refs_(dir_ref, msg, NULL); });
}

namespace {
bool change_immutable_flag(const std::string& path, bool immutable)
{
	int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return false;
	int flags = 0;
	// The present flags are read first so that only the immutable bit changes.
	bool changed = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
	if (changed) {
		flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
		changed = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
	}
	close(fd);
	return changed;
}
} // namespace

// While the flag is set nothing can be made or removed in the folder, so this object has to go
// before the scratch_folder around it.
immutable_folder::immutable_folder(const std::string& path)
	: path_(path), active_(change_immutable_flag(path, true))
{
}

immutable_folder::~immutable_folder()
{
	if (active_)
		change_immutable_flag(path_, false);
}

namespace {

// Text with the byte that the platform's kit writes at the end of an int8 or uint8 line
// taken out, as its Linux build writes none: "int8(0x41 or 65 or 'A')" as "... or '')". The
// byte may be an LF or a NUL.
std::string without_int8_bytes(const std::string& text)
{
	std::string out;
	size_t from = 0;
	// The search also finds uint8, which ends in the same letters. The byte sits five characters
	// after the start of the second " or ", and it is dropped only when a quote and a closing
	// parenthesis follow it.
	for (size_t at = text.find("int8(0x"); at != std::string::npos;
		 at = text.find("int8(0x", at + 1)) {
		size_t second_or = text.find(" or ", text.find(" or ", at) + 1);
		if (second_or == std::string::npos)
			break;
		size_t byte = second_or + 5;
		if (text.compare(second_or, 5, " or '") != 0 || byte + 3 > text.size() ||
			text.compare(byte + 1, 2, "')") != 0)
			continue;
		out.append(text, from, byte - from);
		from = byte + 1;
	}
	return out + text.substr(from);
}

std::vector<std::string> dump_lines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		lines.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

// A line with what the two builds are known to print differently put in the same words.
std::string comparable_line(std::string line, bool ours)
{
	static const std::regex entry_ref_text(R"(entry_ref\(device=.*\)$)");
	static const std::regex failure_text(R"(failed unflatten: .*$)");
	static const std::regex our_node_ref(R"(node_ref\(device=-?\d+, node=-?\d+\)$)");
	static const std::regex their_node_ref(R"(\(type = 'NREF'\)\(size = \d+\)$)");
	static const std::regex our_color(R"(rgb_color\(\d+, \d+, \d+, \d+\)$)");
	static const std::regex their_color(R"(\(type = 'RGBB'\)\(size = \d+\)$)");
	static const std::regex closed_unsigned(R"((uint(16|32|64)\(0x[0-9a-f]+ or -?\d+)\)$)");
	size_t indent = line.find_first_not_of(' ');
	if (indent != std::string::npos && indent > 1023)
		line.erase(1023, indent - 1023);
	if (line.find("entry_ref(") != std::string::npos)
		line = std::regex_replace(line, entry_ref_text, "entry_ref(...)");
	if (line.find("failed unflatten: ") != std::string::npos)
		line = std::regex_replace(line, failure_text, "failed unflatten: ...");
	if (ours) {
		if (line.find("node_ref(") != std::string::npos)
			line = std::regex_replace(line, our_node_ref, "node_ref(...)");
		if (line.find("rgb_color(") != std::string::npos)
			line = std::regex_replace(line, our_color, "rgb_color(...)");
		// Drops the closing parenthesis of our line: "uint32(0x1f or 31)" becomes "uint32(0x1f or
		// 31".
		if (line.find("uint") != std::string::npos)
			line = std::regex_replace(line, closed_unsigned, "$1");
	} else {
		if (line.find("'NREF'") != std::string::npos)
			line = std::regex_replace(line, their_node_ref, "node_ref(...)");
		if (line.find("'RGBB'") != std::string::npos)
			line = std::regex_replace(line, their_color, "rgb_color(...)");
	}
	return line;
}

// The name a top-level field's line starts with, when it is one of names.
bool is_line_of(const std::string& line, const std::vector<std::string>& names)
{
	for (const std::string& name : names) {
		for (const std::string& start : {"        " + name + " = ", "        " + name + "["}) {
			if (line.compare(0, start.size(), start) == 0)
				return true;
		}
	}
	return false;
}

} // namespace

// Puts both dumps into comparable words and walks them in step, one line against one line. It
// never searches for where they meet again, so one extra line on a side can make the lines after
// it differ too.
std::vector<std::string> unexplained_dump_differences(const std::string& ours,
	const std::string& linux_build, const std::vector<std::string>& fields_read_otherwise)
{
	// The int8 bytes go before the split, as one that is an LF would break its line in two.
	std::vector<std::string> our_lines = dump_lines(without_int8_bytes(ours));
	std::vector<std::string> their_lines = dump_lines(linux_build);
	for (std::string& line : our_lines)
		line = comparable_line(line, true);
	for (std::string& line : their_lines)
		line = comparable_line(line, false);
	std::vector<std::string> unexplained;
	size_t i = 0, j = 0;
	while (i < our_lines.size() && j < their_lines.size()) {
		const std::string& our = our_lines[i];
		const std::string& their = their_lines[j];
		const std::string zero_size = "(size = 0)";
		// The min keeps a line shorter than the suffix from wrapping below 0. A line of theirs
		// ending in "(size = 0)" then matches ours with the same start and, say, "(size = 12)".
		size_t their_size = their.size() - std::min(their.size(), zero_size.size());
		bool size_shown_as_zero = ends_with(their, zero_size) &&
			our.compare(0, their_size, their, 0, their_size) == 0 &&
			our.compare(their_size, 8, "(size = ") == 0;
		if (our == their || size_shown_as_zero) {
			i++;
			j++;
		} else if (is_line_of(their, fields_read_otherwise) &&
			is_line_of(our, fields_read_otherwise)) {
			// A nested message that one side could not read is a block of lines in the other.
			if (ends_with(their, "failed unflatten: ...") && ends_with(our, ") {")) {
				// Skips our block up to the brace at the same indent as its first line; the steps
				// below then pass that brace and their one line.
				std::string closing = std::string(our.find_first_not_of(' '), ' ') + "}";
				while (i < our_lines.size() && our_lines[i] != closing)
					i++;
			} else if (ends_with(our, "failed unflatten: ...") && ends_with(their, ") {")) {
				std::string closing = std::string(their.find_first_not_of(' '), ' ') + "}";
				while (j < their_lines.size() && their_lines[j] != closing)
					j++;
			}
			i++;
			j++;
		} else {
			unexplained.push_back("ours: " + our + "\n  the Linux build's: " + their);
			i++;
			j++;
		}
	}
	for (; i < our_lines.size(); i++)
		unexplained.push_back("ours only: " + our_lines[i]);
	for (; j < their_lines.size(); j++)
		unexplained.push_back("the Linux build's only: " + their_lines[j]);
	return unexplained;
}

} // namespace test_support
