/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Times whole processes of the add-ons and tools against the least the job can cost (the
// floor) and against a usual tool (the peer), scenario after scenario, prints one table and
// judges the targets.
// usage: bench-driver --bin DIR --floor PROGRAM --work DIR [--quick] [--sizes N,N,...]

#include "Scenarios.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kUsage[] = "usage: bench-driver --bin DIR --floor PROGRAM --work DIR [--quick] "
					  "[--sizes N,N,...]";

// Exit status when every row ran but a target was missed.
const int kTargetMissed = 3;

std::vector<size_t> parse_sizes(const std::string& list)
{
	std::vector<size_t> sizes;
	for (size_t start = 0; start <= list.size();) {
		size_t end = std::min(list.find(',', start), list.size());
		std::string word = list.substr(start, end - start);
		char* rest = nullptr;
		unsigned long long value = strtoull(word.c_str(), &rest, 10);
		if (word.empty() || *rest != '\0' || value < 2)
			die("sizes are whole numbers of at least 2: " + list);
		sizes.push_back(size_t(value));
		start = end + 1;
	}
	std::sort(sizes.begin(), sizes.end());
	return sizes;
}

} // namespace

int main(int argc, char** argv)
{
	Bench bench;
	std::vector<size_t> sizes;
	for (int i = 1; i < argc; i++) {
		std::string arg = argv[i];
		if (arg == "--help" || arg == "-h") {
			printf("%s\n\n"
				   "The benchmark's driver, which bench/run starts: times the programs in DIR\n"
				   "against the floor PROGRAM on scratch trees in the folder WORK.\n"
				   "Exit status: 0 when every row ran and met its target, 1 when a row failed,\n"
				   "3 when a target was missed.\n",
				kUsage);
			return 0;
		} else if (arg == "--floor" && i + 1 < argc) {
			bench.floor_program = argv[++i];
		} else if (arg == "--bin" && i + 1 < argc) {
			bench.bin_dir = argv[++i];
		} else if (arg == "--work" && i + 1 < argc) {
			bench.work_dir = argv[++i];
		} else if (arg == "--quick") {
			bench.quick();
		} else if (arg == "--sizes" && i + 1 < argc) {
			sizes = parse_sizes(argv[++i]);
		} else {
			die(kUsage);
		}
	}
	if (bench.bin_dir.empty() || bench.work_dir.empty() || bench.floor_program.empty())
		die(kUsage);
	if (!sizes.empty())
		bench.tree_sizes = sizes;

	prepare(bench);
	paste_onto_trees(bench);
	cut_over_trees(bench);
	copy_beside_foreign_field(bench);
	copy_beside_many_fields(bench);
	copy_beside_names_hashing_alike(bench);
	copy_beside_small_items(bench);
	host_rc_raw_literals(bench);
	resource_tools_many_resources(bench);

	printf("\n");
	print_legend();
	print_table(bench.rows);
	print_growth(bench.rows, bench.tree_sizes);
	return judge_targets(bench.rows) ? 0 : kTargetMissed;
}
