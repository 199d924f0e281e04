/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "Scenarios.h"

#include "CollidingNames.h"

#include <Message.h>
#include <TypeConstants.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// A name as setfattr's dump writes it: backslash, '=', blanks and bytes outside printable
// ASCII in three octal digits.
std::string dump_name(const std::string& name)
{
	std::string out;
	for (unsigned char c : name) {
		if (c <= ' ' || c >= 0x7f || c == '\\' || c == '=') {
			char octal[8];
			snprintf(octal, sizeof(octal), "\\%03o", c);
			out += octal;
		} else {
			out += char(c);
		}
	}
	return out;
}

std::string lines_of(const std::vector<std::string>& paths, size_t first, size_t count)
{
	std::string list;
	for (size_t i = first; i < first + count; i++)
		list += paths[i] + "\n";
	return list;
}

// Copy of the source folder, against the floor's copy of the store, as the clipboard is.
void time_copy(Bench& bench, const std::string& scenario, size_t n, const std::string& size,
	size_t store_bytes, int timed_runs)
{
	Row row{scenario, n, size};
	row.store_bytes = store_bytes;
	bench.measure({{{bench.bin_dir + "/tracker-host", "KeswoldCopy", bench.source},
					   bench.work_dir + "/copy.out", &row.ours},
					  {{bench.floor_program, "copy", bench.store_path},
						  bench.work_dir + "/floor.out", &row.floor}},
		timed_runs);
	bench.rows.push_back(row);
}

} // namespace

void Bench::quick()
{
	runs = 1;
	tree_sizes = {100, 1000};
	field_counts = {10000};
	names_alike = 4000;
	small_items_store = 16u << 20;
	raw_literals = 80000;
	many_resources = 1000;
}

int Bench::runs_for_tree(size_t count) const
{
	const size_t small_tree = 10000;
	const int small_tree_runs = 9;
	return count <= small_tree && runs > 1 ? small_tree_runs : runs;
}

int Bench::runs_for_copy() const
{
	return runs_for_tree(0);
}

void Bench::measure(const std::vector<Contender>& contenders, int timed_runs,
	const std::function<void()>& prepare) const
{
	::measure(contenders, prepare, warmups, timed_runs);
}

void prepare(Bench& bench)
{
	bench.clipboard_dir = bench.work_dir + "/clipboard";
	bench.store_path = bench.clipboard_dir + "/system.clip";
	mkdir(bench.work_dir.c_str(), 0755);
	mkdir(bench.clipboard_dir.c_str(), 0700);
	setenv("BE_CLIPBOARD_DIR", bench.clipboard_dir.c_str(), 1);
	start_launcher();
	bench.peer_available = have_program("setfattr");

	std::vector<ViewValue> values = view_values();
	bench.source = bench.work_dir + "/source";
	mkdir(bench.source.c_str(), 0755);
	write_view_values(bench.source, values);
	bench.stored = stored_forms(bench.work_dir + "/stored-forms", values);
	std::string lines;
	for (const StoredAttribute& attribute : bench.stored) {
		if (attribute.pasted)
			lines += attribute.host_name + " " + hex(attribute.stored) + "\n";
	}
	bench.stored_values_path = bench.work_dir + "/values";
	write_text(bench.stored_values_path, lines);

	std::string tree = bench.work_dir + "/tree";
	mkdir(tree.c_str(), 0755);
	for (size_t i = 0; i < bench.tree_sizes.back(); i++) {
		char name[32];
		snprintf(name, sizeof(name), "/f%06zu", i);
		bench.folders.push_back(tree + name);
		if (mkdir(bench.folders.back().c_str(), 0755) != 0 && errno != EEXIST)
			die("cannot make " + bench.folders.back());
	}
	printf("bench: %zu folders under %s; %d warm-up and %d timed runs each (%d up to 10000 "
		   "folders and for Copy), medians, the contenders taking turns\n",
		bench.folders.size(), tree.c_str(), bench.warmups, bench.runs, bench.runs_for_tree(0));
	fflush(stdout);
	run_once({bench.bin_dir + "/tracker-host", "KeswoldCopy", bench.source},
		bench.work_dir + "/copy.out");
}

void paste_onto_trees(Bench& bench)
{
	for (size_t n : bench.tree_sizes) {
		std::string list_path = bench.work_dir + "/paste-" + std::to_string(n);
		std::string dump;
		for (size_t i = 0; i < n; i++) {
			dump += "# file: " + bench.folders[i] + "\n";
			for (const StoredAttribute& attribute : bench.stored) {
				if (attribute.pasted)
					dump += dump_name(attribute.host_name) + "=0x" + hex(attribute.stored) + "\n";
			}
			dump += "\n";
		}
		write_text(list_path, lines_of(bench.folders, 0, n));
		write_text(list_path + ".dump", dump);
		Row row{"Paste", n, std::to_string(n)};
		row.folders = n;
		std::vector<Contender> contenders = {
			{{bench.bin_dir + "/tracker-host", "--entries-from", list_path, "KeswoldPaste"},
				bench.work_dir + "/paste.out", &row.ours},
			{{bench.floor_program, "paste", bench.stored_values_path, list_path},
				bench.work_dir + "/floor.out", &row.floor}};
		if (bench.peer_available)
			contenders.push_back({{"setfattr", "--restore=" + list_path + ".dump"},
				bench.work_dir + "/peer.out", &row.peer});
		bench.measure(contenders, bench.runs_for_tree(n));
		bench.rows.push_back(row);
		fprintf(stderr, "bench: paste onto %zu folders done\n", n);
	}
}

// Cut over the source and n-1 folders, every attribute put back before each run, untimed.
void cut_over_trees(Bench& bench)
{
	for (size_t n : bench.tree_sizes) {
		std::string list_path = bench.work_dir + "/cut-" + std::to_string(n);
		write_text(list_path, bench.source + "\n" + lines_of(bench.folders, 0, n - 1));
		auto restore = [&bench, n] {
			put_stored(bench.source, bench.stored, false);
			for (size_t i = 0; i + 1 < n; i++)
				put_stored(bench.folders[i], bench.stored, true);
		};
		Row row{"Cut", n, std::to_string(n)};
		row.folders = n;
		std::vector<Contender> contenders = {
			{{bench.bin_dir + "/tracker-host", "--entries-from", list_path, "KeswoldCut"},
				bench.work_dir + "/cut.out", &row.ours},
			{{bench.floor_program, "cut", bench.stored_values_path, list_path},
				bench.work_dir + "/floor.out", &row.floor}};
		if (bench.peer_available) {
			// One setfattr -x per attribute name, over the whole list.
			std::vector<std::string> peer = {"sh", "-c",
				"list=$1; shift; for name; do xargs -d '\\n' setfattr -x \"$name\" < \"$list\" "
				"|| exit 1; done",
				"sh", list_path};
			for (const StoredAttribute& attribute : bench.stored) {
				if (attribute.pasted)
					peer.push_back(attribute.host_name);
			}
			contenders.push_back({peer, bench.work_dir + "/peer.out", &row.peer});
		}
		bench.measure(contenders, bench.runs_for_tree(n), restore);
		bench.rows.push_back(row);
		fprintf(stderr, "bench: cut over %zu entries done\n", n);
	}
	put_stored(bench.source, bench.stored, false);
}

// Copy beside another program's field of raw bytes, the bundle left in place.
void copy_beside_foreign_field(Bench& bench)
{
	for (size_t bytes : bench.foreign_field_bytes) {
		std::string field = pattern(bytes, 9);
		size_t store = commit_clipboard(bench.store_path, [&field](BMessage& data) {
			data.RemoveName("application/x-other");
			data.AddData("application/x-other", B_RAW_TYPE, field.data(), ssize_t(field.size()));
		});
		time_copy(
			bench, "Copy, foreign field", bytes, mebibytes(bytes), store, bench.runs_for_copy());
		fprintf(stderr, "bench: copy beside %zu bytes done\n", bytes);
	}
}

// Every program that locks the clipboard loads all of it, with the lock held: a store of
// many small fields from other programs is loaded and written again by Copy.
void copy_beside_many_fields(Bench& bench)
{
	for (size_t count : bench.field_counts) {
		size_t store = commit_clipboard(bench.store_path, [count](BMessage& data) {
			data.MakeEmpty();
			for (size_t i = 0; i < count; i++)
				data.AddInt32(("other-" + std::to_string(i)).c_str(), int32(i));
		});
		time_copy(bench, "Copy, many fields", count, std::to_string(count) + " fields", store,
			bench.runs_for_copy());
		fprintf(stderr, "bench: copy beside %zu fields done\n", count);
	}
}

// Names that all fall in one bucket of the flattened message, hashing alike under the
// platform's hash, against ordinary names of the same count and length.
void copy_beside_names_hashing_alike(Bench& bench)
{
	std::vector<std::string> alike = names_hashing_alike(bench.names_alike);
	for (const std::string& name : alike) {
		if (platform_name_hash(name) != platform_name_hash(alike[0]))
			die("the names meant to hash alike do not: " + hex(name));
	}
	for (bool colliding : {false, true}) {
		size_t store = commit_clipboard(bench.store_path, [&alike, colliding](BMessage& data) {
			data.MakeEmpty();
			for (size_t i = 0; i < alike.size(); i++) {
				char ordinary[32];
				snprintf(ordinary, sizeof(ordinary), "ordinary-%07zu", i % 10000000);
				data.AddInt32(colliding ? alike[i].c_str() : ordinary, int32(i));
			}
		});
		time_copy(bench, colliding ? "Copy, names hashing alike" : "Copy, ordinary names",
			alike.size(), std::to_string(alike.size()) + " fields", store, bench.runs_for_copy());
	}
	fprintf(stderr, "bench: copy beside names hashing alike done\n");
}

// A store of one field of the smallest items a program can add (one byte each, each with
// its size), as large as a clipboard takes less room for the bundle.
void copy_beside_small_items(Bench& bench)
{
	size_t items = 0;
	size_t store = commit_clipboard(bench.store_path, [&bench, &items](BMessage& data) {
		const char name[] = "other/small";
		const char byte = 0;
		data.MakeEmpty();
		auto add = [&] {
			if (data.AddData(name, B_RAW_TYPE, &byte, 1, false) != B_OK)
				die("cannot add an item to the clipboard's message");
			items++;
		};
		add();
		size_t one = size_t(data.FlattenedSize());
		add();
		size_t each = size_t(data.FlattenedSize()) - one;
		for (size_t more = (bench.small_items_store - one) / each - 1; more > 0; more--)
			add();
	});
	time_copy(bench, "Copy, one-byte items", items, mebibytes(store) + " store", store, bench.runs);
	fprintf(stderr, "bench: copy beside %zu one-byte items done\n", items);
}

// host-rc over one line of raw literals, which it once took in quadratic time.
void host_rc_raw_literals(Bench& bench)
{
	std::string one_line = "resource(1) ";
	for (size_t i = 0; i < bench.raw_literals; i++)
		one_line += "$\"0a\" ";
	one_line += ";\n";
	write_text(bench.work_dir + "/one-line.rdef", one_line);
	Row row{"host-rc, raw literals on one line", bench.raw_literals,
		std::to_string(bench.raw_literals) + " literals, " + mebibytes(one_line.size())};
	bench.measure({{{bench.bin_dir + "/host-rc", "-o", bench.work_dir + "/one-line.rsrc",
						bench.work_dir + "/one-line.rdef"},
					  bench.work_dir + "/host-rc.out", &row.ours}},
		bench.runs);
	bench.rows.push_back(row);
}

// host-rc over as many resources as a file may hold, and listres over the file it makes.
void resource_tools_many_resources(Bench& bench)
{
	std::string many;
	for (size_t i = 0; i < bench.many_resources; i++)
		many += "resource(" + std::to_string(i + 1) + ") $\"0102\";\n";
	write_text(bench.work_dir + "/many.rdef", many);
	std::string size = std::to_string(bench.many_resources) + " resources";
	Row compiled{"host-rc, many resources", bench.many_resources, size};
	bench.measure({{{bench.bin_dir + "/host-rc", "-o", bench.work_dir + "/many.rsrc",
						bench.work_dir + "/many.rdef"},
					  bench.work_dir + "/host-rc.out", &compiled.ours}},
		bench.runs);
	bench.rows.push_back(compiled);
	Row listed{"listres, many resources", bench.many_resources, size};
	bench.measure({{{bench.bin_dir + "/listres", bench.work_dir + "/many.rsrc"},
					  bench.work_dir + "/listres.out", &listed.ours}},
		bench.runs);
	bench.rows.push_back(listed);
	fprintf(stderr, "bench: resource tools done\n");
}
