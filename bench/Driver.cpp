/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Times whole processes of the add-ons against the least the job can cost (the floor) and
// against a usual tool (the peer), on a scratch tree of folders, and prints one table.
// usage: bench-driver --bin DIR --floor PROGRAM --work DIR [--quick] [--sizes N,N,...]

#include <Clipboard.h>
#include <Message.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

struct attribute_value
{
	std::string name;  // the extended attribute's name
	std::string value; // as stored: type code, then the bytes
};

struct timing
{
	double median_ms = 0;
	long peak_kib = 0;
	bool ran = false;
	// System calls of one run, its children's included; -1 when strace is not there.
	long calls = -1;
};

struct row
{
	row(const std::string& scenario_name, const std::string& size_text)
		: scenario(scenario_name), size(size_text)
	{
	}
	std::string scenario;
	std::string size;
	timing ours, floor, peer;
	double per_folder_us = -1;
	// The folders of a tree row, by which its system calls are divided; 0 for other rows.
	size_t folders = 0;
};

std::string bin_dir, work_dir, floor_program;
int warmups = 1, runs = 5;
// Small trees go fast and vary more from run to run: they get more runs.
const size_t small_tree = 10000;
const int small_tree_runs = 9;

[[noreturn]] void die(const std::string& what)
{
	fprintf(stderr, "bench: %s\n", what.c_str());
	exit(1);
}

std::string pattern(size_t size, int seed)
{
	std::string bytes(size, '\0');
	for (size_t i = 0; i < size; i++)
		bytes[i] = char((seed + i * 7) & 0xff);
	return bytes;
}

std::string stored(uint32_t type, const std::string& bytes)
{
	return std::string(reinterpret_cast<const char*>(&type), 4) + bytes;
}

std::vector<attribute_value> source_values()
{
	float frame[4] = {120, 80, 860, 620};
	int32_t workspaces = 1;
	return {
		{"user.haiku._trk%\\windframe",
			stored(0x52454354, std::string(reinterpret_cast<char*>(frame), 16))},
		{"user.haiku._trk%\\windwkspc",
			stored(0x4c4f4e47, std::string(reinterpret_cast<char*>(&workspaces), 4))},
		{"user.haiku._trk%\\columns_le", stored(0x52415754, pattern(312, 1))},
		{"user.haiku._trk%\\viewstate_le", stored(0x52415754, pattern(84, 2))},
		{"user.haiku._trk%\\pinfo_le", stored(0x52415754, pattern(40, 3))},
		{"user.haiku._trk%\\xtpinfo_le", stored(0x52415754, pattern(64, 4))},
	};
}

void put_values(const std::string& folder, const std::vector<attribute_value>& values, size_t count)
{
	for (size_t i = 0; i < count; i++) {
		if (setxattr(folder.c_str(), values[i].name.c_str(), values[i].value.data(),
				values[i].value.size(), 0) != 0)
			die("cannot set attributes on " + folder + ": " + strerror(errno));
	}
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
	for (unsigned char c : bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

// Field names of 16 bytes that all hash alike under the standard library's std::hash, which
// the message index once used (libstdc++'s MurmurHash-based hash with its fixed seed): each
// 8-byte block is mixed by an invertible function, so for any first block there is a second
// that brings the hash back to the same value.
std::vector<std::string> names_hashing_alike(size_t count)
{
	const uint64_t mul = (uint64_t(0xc6a4a793u) << 32) + 0x5bd1e995u;
	uint64_t inverse = mul;
	for (int i = 0; i < 6; i++)
		inverse *= 2 - mul * inverse;
	auto shift_mix = [](uint64_t v) { return v ^ (v >> 47); };
	auto mix = [&](uint64_t k) { return shift_mix(k * mul) * mul; };
	auto unmix = [&](uint64_t y) { return shift_mix(y * inverse) * inverse; };
	const uint64_t start = 0xc70f6907u ^ (16 * mul);
	auto block = [](size_t i) {
		char text[32];
		snprintf(text, sizeof(text), "h%07zu", i % 10000000);
		uint64_t k;
		memcpy(&k, text, 8);
		return k;
	};
	uint64_t target = ((start ^ mix(block(0))) * mul) ^ mix(block(0));
	std::vector<std::string> names;
	size_t expected_hash = 0;
	for (size_t i = 0; names.size() < count; i++) {
		uint64_t first = block(i);
		uint64_t second = unmix(target ^ ((start ^ mix(first)) * mul));
		char bytes[16];
		memcpy(bytes, &first, 8);
		memcpy(bytes + 8, &second, 8);
		if (memchr(bytes, '\0', sizeof(bytes)) != NULL)
			continue;
		std::string name(bytes, sizeof(bytes));
		size_t hash = std::hash<std::string_view>()(name);
		if (names.empty())
			expected_hash = hash;
		else if (hash != expected_hash)
			die("this standard library's std::hash is not the one these names collide under");
		names.push_back(name);
	}
	return names;
}

// Commands run in a small process forked before the driver builds its tree, so that the
// peak memory a child reports is its own and not the driver's, which a fork would share.
struct launcher
{
	int requests = -1;
	int replies = -1;
};
launcher spawner;

struct outcome
{
	double ms;
	long peak_kib;
	int status;
};

bool read_all(int fd, void* data, size_t size)
{
	char* bytes = static_cast<char*>(data);
	while (size > 0) {
		ssize_t got = read(fd, bytes, size);
		if (got <= 0)
			return false;
		bytes += got;
		size -= size_t(got);
	}
	return true;
}

bool write_all(int fd, const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	while (size > 0) {
		ssize_t done = write(fd, bytes, size);
		if (done <= 0)
			return false;
		bytes += done;
		size -= size_t(done);
	}
	return true;
}

// A request: its size, then the standard output path and the arguments, each ended by NUL.
[[noreturn]] void serve(int requests, int replies)
{
	for (;;) {
		uint32_t size;
		if (!read_all(requests, &size, sizeof(size)))
			_exit(0);
		std::vector<char> request(size);
		if (!read_all(requests, request.data(), size))
			_exit(0);
		std::vector<char*> words;
		for (size_t start = 0; start < size; start += strlen(request.data() + start) + 1)
			words.push_back(request.data() + start);
		words.push_back(NULL);
		std::string out_path = words[0];
		auto start = std::chrono::steady_clock::now();
		pid_t child = fork();
		if (child == 0) {
			int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			int err = open((out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(out, 1);
			dup2(err, 2);
			execvp(words[1], words.data() + 1);
			_exit(127);
		}
		int status = 0;
		struct rusage usage;
		wait4(child, &status, 0, &usage);
		outcome result = {
			std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
				.count(),
			usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
		if (!write_all(replies, &result, sizeof(result)))
			_exit(0);
	}
}

void start_launcher()
{
	int requests[2], replies[2];
	if (pipe(requests) != 0 || pipe(replies) != 0)
		die("no pipes for the launcher");
	if (fork() == 0) {
		close(requests[1]);
		close(replies[0]);
		serve(requests[0], replies[1]);
	}
	close(requests[0]);
	close(replies[1]);
	spawner.requests = requests[1];
	spawner.replies = replies[0];
}

// One run of a command, its standard output to out_path; wall time and peak memory.
void run_once(const std::vector<std::string>& command, const std::string& out_path, double* ms,
	long* peak_kib)
{
	std::string request = out_path + '\0';
	for (const std::string& word : command)
		request += word + '\0';
	uint32_t size = uint32_t(request.size());
	outcome result;
	if (!write_all(spawner.requests, &size, sizeof(size)) ||
		!write_all(spawner.requests, request.data(), request.size()) ||
		!read_all(spawner.replies, &result, sizeof(result)))
		die("the launcher is gone");
	if (result.status != 0)
		die("failed: " + command[0] + " " + (command.size() > 1 ? command[1] : "") + " (see " +
			out_path + ".err)");
	*ms = result.ms;
	*peak_kib = result.peak_kib;
}

struct contender
{
	std::vector<std::string> command;
	std::string out_path;
	timing* result;
};

bool have_program(const char* name)
{
	std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
	return system(command.c_str()) == 0;
}

// The system calls of one run of a command, counted by strace (the "total" line of its
// summary), or -1 without strace.
long count_calls(const std::vector<std::string>& command, const std::string& out_path)
{
	static const bool have_strace = have_program("strace");
	if (!have_strace)
		return -1;
	std::string summary = out_path + ".calls";
	std::vector<std::string> traced = {"strace", "-f", "-c", "-o", summary};
	traced.insert(traced.end(), command.begin(), command.end());
	double ms;
	long peak;
	run_once(traced, out_path, &ms, &peak);
	std::ifstream in(summary);
	std::string line, last_total;
	while (std::getline(in, line)) {
		if (line.size() >= 5 && line.compare(line.size() - 5, 5, "total") == 0)
			last_total = line;
	}
	// % time, seconds, usecs/call, calls, [errors], total
	char* end = NULL;
	std::istringstream line_words(last_total);
	std::vector<std::string> words;
	for (std::string word; line_words >> word;)
		words.push_back(word);
	if (words.size() < 5)
		die("cannot read the system calls strace counted in " + summary);
	long calls = strtol(words[3].c_str(), &end, 10);
	if (end == NULL || *end != '\0')
		die("cannot read the system calls strace counted in " + summary);
	return calls;
}

// Warms each contender up, then runs them in turn, round after round, so that a slow
// moment of the machine falls on all of them alike; medians of the rounds.
void measure(const std::vector<contender>& contenders, const std::function<void()>& prepare,
	int timed_runs = runs)
{
	std::vector<std::vector<double>> times(contenders.size());
	for (int round = 0; round < warmups + timed_runs; round++) {
		for (size_t i = 0; i < contenders.size(); i++) {
			prepare();
			double ms;
			long peak;
			run_once(contenders[i].command, contenders[i].out_path, &ms, &peak);
			if (round >= warmups) {
				times[i].push_back(ms);
				contenders[i].result->peak_kib = std::max(contenders[i].result->peak_kib, peak);
			}
		}
	}
	for (size_t i = 0; i < contenders.size(); i++) {
		prepare();
		contenders[i].result->calls = count_calls(contenders[i].command, contenders[i].out_path);
		std::vector<double>& all = times[i];
		std::sort(all.begin(), all.end());
		size_t n = all.size();
		contenders[i].result->median_ms = n % 2 ? all[n / 2] : (all[n / 2 - 1] + all[n / 2]) / 2;
		contenders[i].result->ran = true;
	}
}

std::string cell(const timing& t)
{
	char text[32];
	if (!t.ran)
		return "-";
	snprintf(text, sizeof(text), "%.1f", t.median_ms);
	return text;
}

std::string ratio(const timing& ours, const timing& other)
{
	char text[32];
	if (!ours.ran || !other.ran || other.median_ms <= 0)
		return "-";
	snprintf(text, sizeof(text), "%.2f", ours.median_ms / other.median_ms);
	return text;
}

// System calls per folder for a tree row, per run for the others.
std::string calls_cell(const row& r, const timing& t)
{
	char text[32];
	if (!t.ran || t.calls < 0)
		return "-";
	if (r.folders > 0)
		snprintf(text, sizeof(text), "%.1f", double(t.calls) / double(r.folders));
	else
		snprintf(text, sizeof(text), "%ld", t.calls);
	return text;
}

void print_table(const std::vector<row>& rows)
{
	printf("\n| scenario | N | ours ms | floor ms | ours/floor | peer ms | ours/peer | "
		   "us/folder | peak RSS MiB | calls ours | calls floor |\n");
	printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
	for (const row& r : rows) {
		char per_folder[32] = "-";
		if (r.per_folder_us >= 0)
			snprintf(per_folder, sizeof(per_folder), "%.2f", r.per_folder_us);
		printf("| %s | %s | %s | %s | %s | %s | %s | %s | %.1f | %s | %s |\n", r.scenario.c_str(),
			r.size.c_str(), cell(r.ours).c_str(), cell(r.floor).c_str(),
			ratio(r.ours, r.floor).c_str(), cell(r.peer).c_str(), ratio(r.ours, r.peer).c_str(),
			per_folder, double(r.ours.peak_kib) / 1024.0, calls_cell(r, r.ours).c_str(),
			calls_cell(r, r.floor).c_str());
	}
	printf("\nSystem calls: per folder for Paste and Cut, per run for the other rows, startup "
		   "included (strace -f -c, one run each).\n");
}

} // namespace

int main(int argc, char** argv)
{
	std::vector<size_t> sizes = {1000, 10000, 100000};
	std::vector<size_t> foreign_sizes = {1 << 20, 10 << 20};
	std::vector<size_t> field_counts = {100000, 1000000};
	size_t alike_count = 40000;
	size_t empty_items_store = 255u << 20;
	size_t raw_literals = 800000;
	size_t many_resources = 200000;
	for (int i = 1; i < argc; i++) {
		std::string arg = argv[i];
		if (arg == "--help" || arg == "-h") {
			printf("usage: bench-driver --bin DIR --floor PROGRAM --work DIR [--quick] "
				   "[--sizes N,N,...]\n\n"
				   "The benchmark's driver, which bench/run starts: times the programs in DIR\n"
				   "against the floor PROGRAM on scratch trees in the folder WORK.\n"
				   "Exit status: 0 when every row ran, 1 otherwise.\n");
			return 0;
		} else if (arg == "--floor" && i + 1 < argc) {
			floor_program = argv[++i];
		} else if (arg == "--bin" && i + 1 < argc) {
			bin_dir = argv[++i];
		} else if (arg == "--work" && i + 1 < argc) {
			work_dir = argv[++i];
		} else if (arg == "--quick") {
			runs = 1;
			sizes = {100, 1000};
			field_counts = {10000};
			alike_count = 4000;
			empty_items_store = 16u << 20;
			raw_literals = 80000;
			many_resources = 20000;
		} else if (arg == "--sizes" && i + 1 < argc) {
			sizes.clear();
			std::string list = argv[++i];
			for (size_t start = 0; start < list.size();) {
				size_t end = list.find(',', start);
				if (end == std::string::npos)
					end = list.size();
				long value = atol(list.substr(start, end - start).c_str());
				if (value < 2)
					die("sizes are whole numbers of at least 2: " + list);
				sizes.push_back(size_t(value));
				start = end + 1;
			}
		} else {
			die("usage: bench-driver --bin DIR --floor PROGRAM --work DIR [--quick] "
				"[--sizes N,N,...]");
		}
	}
	if (bin_dir.empty() || work_dir.empty() || floor_program.empty() || sizes.empty())
		die("usage: bench-driver --bin DIR --floor PROGRAM --work DIR [--quick] "
			"[--sizes N,N,...]");
	std::string clipboard = work_dir + "/clipboard";
	mkdir(work_dir.c_str(), 0755);
	mkdir(clipboard.c_str(), 0700);
	setenv("BE_CLIPBOARD_DIR", clipboard.c_str(), 1);
	start_launcher();
	std::sort(sizes.begin(), sizes.end());

	std::string host = bin_dir + "/tracker-host", floor = floor_program;
	bool peer_available = have_program("setfattr");

	std::vector<attribute_value> values = source_values();
	std::string source = work_dir + "/source";
	mkdir(source.c_str(), 0755);
	put_values(source, values, values.size());
	std::string values_file;
	for (size_t i = 0; i < 4; i++)
		values_file += values[i].name + " " + hex(values[i].value) + "\n";
	write_text(work_dir + "/values", values_file);

	std::string tree = work_dir + "/tree";
	mkdir(tree.c_str(), 0755);
	std::vector<std::string> folders;
	for (size_t i = 0; i < sizes.back(); i++) {
		char name[32];
		snprintf(name, sizeof(name), "/f%06zu", i);
		folders.push_back(tree + name);
		if (mkdir(folders.back().c_str(), 0755) != 0 && errno != EEXIST)
			die("cannot make " + folders.back());
	}
	printf("bench: %zu folders under %s; %d warm-up and %d timed runs each (%d up to %zu "
		   "folders), medians, the contenders taking turns\n",
		folders.size(), tree.c_str(), warmups, runs, runs > 1 ? small_tree_runs : runs, small_tree);
	fflush(stdout);

	std::vector<row> rows;
	double setup_ms;
	long setup_peak;
	run_once({host, "KeswoldCopy", source}, work_dir + "/copy.out", &setup_ms, &setup_peak);

	for (size_t n : sizes) {
		std::string list_path = work_dir + "/paste-" + std::to_string(n);
		std::string list, dump;
		for (size_t i = 0; i < n; i++) {
			list += folders[i] + "\n";
			dump += "# file: " + folders[i] + "\n";
			for (size_t v = 0; v < 4; v++) {
				std::string name = values[v].name;
				name.replace(name.find('\\'), 1, "\\134");
				dump += name + "=0x" + hex(values[v].value) + "\n";
			}
			dump += "\n";
		}
		write_text(list_path, list);
		write_text(list_path + ".dump", dump);
		row paste{"Paste", std::to_string(n)};
		paste.folders = n;
		std::vector<contender> contenders = {{{host, "--entries-from", list_path, "KeswoldPaste"},
												 work_dir + "/paste.out", &paste.ours},
			{{floor, "paste", work_dir + "/values", list_path}, work_dir + "/floor.out",
				&paste.floor}};
		if (peer_available)
			contenders.push_back({{"setfattr", "--restore=" + list_path + ".dump"},
				work_dir + "/peer.out", &paste.peer});
		measure(
			contenders, [] {}, n <= small_tree && runs > 1 ? small_tree_runs : runs);
		paste.per_folder_us = paste.ours.median_ms * 1000 / double(n);
		rows.push_back(paste);
		fprintf(stderr, "bench: paste onto %zu folders done\n", n);
	}

	for (size_t n : sizes) {
		std::string list_path = work_dir + "/cut-" + std::to_string(n);
		std::string list = source + "\n";
		for (size_t i = 0; i + 1 < n; i++)
			list += folders[i] + "\n";
		write_text(list_path, list);
		auto restore = [&] {
			put_values(source, values, values.size());
			for (size_t i = 0; i + 1 < n; i++)
				put_values(folders[i], values, 4);
		};
		row cut{"Cut", std::to_string(n)};
		cut.folders = n;
		std::vector<contender> contenders = {
			{{host, "--entries-from", list_path, "KeswoldCut"}, work_dir + "/cut.out", &cut.ours},
			{{floor, "cut", list_path}, work_dir + "/floor.out", &cut.floor}};
		if (peer_available) {
			std::string removing = "for name in windframe windwkspc columns_le viewstate_le; do "
								   "xargs -d '\\n' setfattr -x \"user.haiku._trk%\\\\$name\" < '" +
				list_path + "' || exit 1; done";
			contenders.push_back({{"sh", "-c", removing}, work_dir + "/peer.out", &cut.peer});
		}
		measure(contenders, restore, n <= small_tree && runs > 1 ? small_tree_runs : runs);
		cut.per_folder_us = cut.ours.median_ms * 1000 / double(n);
		rows.push_back(cut);
		fprintf(stderr, "bench: cut over %zu entries done\n", n);
	}
	put_values(source, values, values.size());

	// Copy timed beside what change leaves of other programs on the clipboard.
	auto time_copy_beside = [&](const std::function<void(BMessage&)>& change,
								const std::string& scenario, const std::string& size_text) {
		if (!be_clipboard->Lock() || be_clipboard->Data() == NULL)
			die("cannot lock the benchmark's clipboard");
		change(*be_clipboard->Data());
		if (be_clipboard->Commit() != B_OK)
			die("cannot commit the benchmark's clipboard");
		be_clipboard->Unlock();
		row copy{scenario, size_text};
		measure(
			{{{host, "KeswoldCopy", source}, work_dir + "/copy.out", &copy.ours},
				{{floor, "copy", clipboard + "/system.clip"}, work_dir + "/floor.out",
					&copy.floor}},
			[] {}, runs > 1 ? small_tree_runs : runs);
		rows.push_back(copy);
	};

	for (size_t foreign : foreign_sizes) {
		std::string field = pattern(foreign, 9);
		time_copy_beside(
			[&](BMessage& data) {
				data.RemoveName("application/x-other");
				data.AddData(
					"application/x-other", 0x52415754, field.data(), ssize_t(field.size()));
			},
			"Copy, foreign field", std::to_string(foreign >> 20) + " MB");
		fprintf(stderr, "bench: copy beside %zu bytes done\n", foreign);
	}

	// Every program that locks the clipboard loads all of it, with the lock held: a store
	// of many small fields from other programs is loaded and written again by Copy.
	for (size_t count : field_counts) {
		time_copy_beside(
			[count](BMessage& data) {
				data.MakeEmpty();
				for (size_t i = 0; i < count; i++)
					data.AddInt32(("other-" + std::to_string(i)).c_str(), int32(i));
			},
			"Copy, many fields", std::to_string(count) + " fields");
		fprintf(stderr, "bench: copy beside %zu fields done\n", count);
	}

	// Names chosen to collide under the old index's hash, against ordinary names of the same
	// count and length.
	std::vector<std::string> alike = names_hashing_alike(alike_count);
	for (bool colliding : {false, true}) {
		time_copy_beside(
			[&](BMessage& data) {
				data.MakeEmpty();
				for (size_t i = 0; i < alike.size(); i++) {
					char ordinary[32];
					snprintf(ordinary, sizeof(ordinary), "ordinary-%07zu", i % 10000000);
					data.AddInt32(colliding ? alike[i].c_str() : ordinary, int32(i));
				}
			},
			colliding ? "Copy, names hashing alike" : "Copy, ordinary names",
			std::to_string(alike.size()) + " fields");
	}
	fprintf(stderr, "bench: copy beside names hashing alike done\n");

	// A store of one field of empty items, as large as a clipboard takes less room for the
	// bundle, written as the store's bytes (no program adds an item of no bytes).
	{
		if (!be_clipboard->Lock())
			die("cannot lock the benchmark's clipboard");
		be_clipboard->Unlock();
		const char name[] = "other/empty";
		auto u32 = [](uint32_t value) { return std::string(reinterpret_cast<char*>(&value), 4); };
		std::string head = std::string("HMSG") + u32(1) + u32(0) + u32(1) + u32(0x52415754) +
			u32(0) + u32(uint32_t(strlen(name))) + name;
		size_t items = (empty_items_store - head.size() - 4) / 4;
		std::string store = head + u32(uint32_t(items)) + std::string(items * 4, '\0');
		write_text(clipboard + "/system.clip", store);
		row copy{"Copy, empty items", std::to_string(store.size() >> 20) + " MiB store"};
		measure({{{host, "KeswoldCopy", source}, work_dir + "/copy.out", &copy.ours},
					{{floor, "copy", clipboard + "/system.clip"}, work_dir + "/floor.out",
						&copy.floor}},
			[] {});
		rows.push_back(copy);
		fprintf(stderr, "bench: copy beside %zu empty items done\n", items);
	}

	// The resource tools at inputs far larger than a program's: host-rc over one line of raw
	// literals and over many resources, and listres over the file that the latter makes. Both
	// were once quadratic in these.
	{
		std::string one_line = "resource(1) ";
		for (size_t i = 0; i < raw_literals; i++)
			one_line += "$\"0a\" ";
		one_line += ";\n";
		write_text(work_dir + "/one-line.rdef", one_line);
		row line{"host-rc, raw literals on one line",
			std::to_string(raw_literals) + " literals, " + std::to_string(one_line.size() >> 10) +
				" KiB"};
		measure({{{bin_dir + "/host-rc", "-o", work_dir + "/one-line.rsrc",
					  work_dir + "/one-line.rdef"},
					work_dir + "/host-rc.out", &line.ours}},
			[] {});
		rows.push_back(line);

		std::string many;
		for (size_t i = 0; i < many_resources; i++)
			many += "resource(" + std::to_string(i + 1) + ") $\"0102\";\n";
		write_text(work_dir + "/many.rdef", many);
		row compiled{"host-rc, many resources", std::to_string(many_resources) + " resources"};
		measure({{{bin_dir + "/host-rc", "-o", work_dir + "/many.rsrc", work_dir + "/many.rdef"},
					work_dir + "/host-rc.out", &compiled.ours}},
			[] {});
		rows.push_back(compiled);
		row listed{"listres, many resources", std::to_string(many_resources) + " resources"};
		measure({{{bin_dir + "/listres", work_dir + "/many.rsrc"}, work_dir + "/listres.out",
					&listed.ours}},
			[] {});
		rows.push_back(listed);
		fprintf(stderr, "bench: resource tools done\n");
	}

	print_table(rows);
	size_t first = 0, last = sizes.size() - 1;
	if (last > first) {
		printf("\nGrowth, microseconds per folder at N=%zu against N=%zu:\n", sizes[last],
			sizes[first]);
		printf("  Paste: %.2f / %.2f = %.2f\n", rows[last].per_folder_us, rows[first].per_folder_us,
			rows[last].per_folder_us / rows[first].per_folder_us);
		size_t cut_first = sizes.size() + first, cut_last = sizes.size() + last;
		printf("  Cut:   %.2f / %.2f = %.2f\n", rows[cut_last].per_folder_us,
			rows[cut_first].per_folder_us,
			rows[cut_last].per_folder_us / rows[cut_first].per_folder_us);
	}
	return 0;
}
