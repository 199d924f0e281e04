/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef BENCH_REPORT_H
#define BENCH_REPORT_H

// The bench's rows, its table, the growth of the tree rows and the targets it judges.

#include "Runs.h"

#include <string>
#include <vector>

struct Row
{
	Row(const std::string& scenario_name, size_t count, const std::string& size_text)
		: scenario(scenario_name), n(count), size(size_text)
	{
	}
	std::string scenario;
	// The row's measure of size (folders, fields, items, literals or resources), by which
	// it is found, and as the table shows it.
	size_t n;
	std::string size;
	Timing ours, floor, peer;
	// The folders of a tree row, by which its times and system calls are divided; 0 for
	// other rows.
	size_t folders = 0;
	// The clipboard store's bytes before the run, for the Copy rows.
	size_t store_bytes = 0;
};

// A size in MiB, the one unit the table gives sizes in.
std::string mebibytes(size_t bytes);

const Row* find_row(const std::vector<Row>& rows, const std::string& scenario, size_t n);

void print_legend();
void print_table(const std::vector<Row>& rows);

// Microseconds per folder at the largest tree against the smallest, for Paste and Cut.
void print_growth(const std::vector<Row>& rows, const std::vector<size_t>& sizes);

// Prints each target with the figure it is judged on; false when one that this run measured
// was missed.
bool judge_targets(const std::vector<Row>& rows);

#endif
