/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef BENCH_SCENARIOS_H
#define BENCH_SCENARIOS_H

// The bench's scenarios, one function each: every one makes its fixtures, times its
// contenders and adds its rows to the bench.

#include "Fixtures.h"
#include "Report.h"

#include <string>
#include <vector>

// The most resources the platform's reader takes in one file.
const size_t kPlatformResourceLimit = 10000;

struct Bench
{
	std::string bin_dir;
	std::string floor_program;
	std::string work_dir;

	// What is timed, and at what sizes; a quick run makes all of it smaller.
	int warmups = 1;
	int runs = 5;
	std::vector<size_t> tree_sizes = {1000, 10000, 100000};
	std::vector<size_t> foreign_field_bytes = {1 << 20, 10 << 20};
	std::vector<size_t> field_counts = {100000, 1000000};
	size_t names_alike = 40000;
	size_t small_items_store = 255u << 20;
	size_t raw_literals = 800000;
	size_t many_resources = kPlatformResourceLimit;

	// Made by prepare().
	std::string clipboard_dir;
	std::string store_path;
	std::string source;
	std::vector<std::string> folders;
	std::vector<StoredAttribute> stored;
	std::string stored_values_path;
	bool peer_available = false;

	std::vector<Row> rows;

	void quick();
	// Small trees go fast and vary more from run to run: they get more runs, as do the Copy
	// rows.
	int runs_for_tree(size_t folders) const;
	int runs_for_copy() const;
	void measure(
		const std::vector<Contender>& contenders, int timed_runs,
		const std::function<void()>& prepare = [] {}) const;
};

// The clipboard, the source folder with its settings, the tree of folders, the launcher,
// and a first Copy, so that the clipboard holds a bundle to paste.
void prepare(Bench& bench);

void paste_onto_trees(Bench& bench);
void cut_over_trees(Bench& bench);
void copy_beside_foreign_field(Bench& bench);
void copy_beside_many_fields(Bench& bench);
void copy_beside_names_hashing_alike(Bench& bench);
void copy_beside_small_items(Bench& bench);
void host_rc_raw_literals(Bench& bench);
void resource_tools_many_resources(Bench& bench);

#endif
