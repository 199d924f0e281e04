/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "Report.h"

#include <cstdio>

namespace {

// What a row must show to pass, judged whenever the run holds a row of that name and size.
struct Target
{
	// Compared whole with a row's scenario, together with n, so renaming a scenario or changing
	// its size leaves its target unjudged.
	const char* scenario;
	size_t n;
	// The most ours may take against the floor.
	double most_of_floor;
	// The most our peak resident memory may be against the clipboard store; 0 for none.
	double most_memory_of_store;
};

// Bench::quick() sets 10000 fields and 4000 names, which match none of these sizes, so a quick run
// is judged on nothing.
const Target kTargets[] = {
	{"Copy, ordinary names", 40000, 1.3, 0},
	{"Copy, names hashing alike", 40000, 1.3, 0},
	{"Copy, many fields", 100000, 1.2, 2.0},
	{"Copy, many fields", 1000000, 1.2, 2.0},
};

std::string cell(const Timing& t)
{
	char text[32];
	if (!t.ran)
		return "-";
	snprintf(text, sizeof(text), "%.1f", t.median_ms);
	return text;
}

// Gives -1 when either side did not run or the divisor is zero; callers test for a negative value
// before they trust the ratio.
double ratio_of(const Timing& ours, const Timing& other)
{
	return ours.ran && other.ran && other.median_ms > 0 ? ours.median_ms / other.median_ms : -1;
}

std::string ratio(const Timing& ours, const Timing& other)
{
	char text[32];
	double value = ratio_of(ours, other);
	if (value < 0)
		return "-";
	snprintf(text, sizeof(text), "%.2f", value);
	return text;
}

// Milliseconds times 1000, shared over the folders: 50 ms over 1000 folders is 50 us. Rows without
// folders give -1.
double per_folder_us(const Row& row)
{
	return row.folders > 0 ? row.ours.median_ms * 1000 / double(row.folders) : -1;
}

// System calls per folder for a tree row, per run for the others.
std::string calls_cell(const Row& row, const Timing& t)
{
	char text[32];
	if (!t.ran || t.calls < 0)
		return "-";
	// A negative count was turned away above, so a tree row divides a real total: 4200 calls over
	// 1000 folders shows 4.2.
	if (row.folders > 0)
		snprintf(text, sizeof(text), "%.1f", double(t.calls) / double(row.folders));
	else
		snprintf(text, sizeof(text), "%ld", t.calls);
	return text;
}

// Prints nothing unless both sizes have a row. With 60 us per folder at the largest tree and 50 at
// the smallest, the line ends in 1.20.
void print_growth_of(const std::vector<Row>& rows, const char* scenario, size_t first, size_t last)
{
	const Row* small = find_row(rows, scenario, first);
	const Row* large = find_row(rows, scenario, last);
	if (small == nullptr || large == nullptr)
		return;
	printf("  %-6s %.2f / %.2f = %.2f\n", (std::string(scenario) + ":").c_str(),
		per_folder_us(*large), per_folder_us(*small),
		per_folder_us(*large) / per_folder_us(*small));
}

} // namespace

std::string mebibytes(size_t bytes)
{
	char text[32];
	double value = double(bytes) / double(1 << 20);
	// One decimal only below 10 MiB and when the size is not whole: 1572864 bytes give "1.5 MiB",
	// 2097152 give "2 MiB".
	snprintf(
		text, sizeof(text), value < 10 && bytes % (1 << 20) != 0 ? "%.1f MiB" : "%.0f MiB", value);
	return text;
}

// The pointer is into the caller's vector, so it holds only until rows grows or goes away. The
// first match wins.
const Row* find_row(const std::vector<Row>& rows, const std::string& scenario, size_t n)
{
	for (const Row& row : rows) {
		if (row.scenario == scenario && row.n == n)
			return &row;
	}
	return nullptr;
}

void print_legend()
{
	printf("floor: bench-floor, only the system calls the job needs (an xattr call by path per "
		   "value, or read, write, fsync and rename of the store); peer: Debian's setfattr.\n"
		   "ours/floor and ours/peer: median times divided; growth: microseconds per folder at "
		   "the largest tree divided by that at the smallest (1.00 is linear).\n"
		   "Sizes are in MiB (2^20 bytes); N is folders for Paste and Cut, else what the row "
		   "names.\n");
}

void print_table(const std::vector<Row>& rows)
{
	printf("\n| scenario | N | ours ms | floor ms | ours/floor | peer ms | ours/peer | "
		   "us/folder | peak RSS MiB | calls ours | calls floor |\n");
	printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
	for (const Row& row : rows) {
		char per_folder[32] = "-";
		if (row.folders > 0)
			snprintf(per_folder, sizeof(per_folder), "%.2f", per_folder_us(row));
		// The strings behind these c_str() calls are temporaries that live until the printf
		// statement ends, so they must stay inside the call.
		printf("| %s | %s | %s | %s | %s | %s | %s | %s | %.1f | %s | %s |\n", row.scenario.c_str(),
			row.size.c_str(), cell(row.ours).c_str(), cell(row.floor).c_str(),
			ratio(row.ours, row.floor).c_str(), cell(row.peer).c_str(),
			ratio(row.ours, row.peer).c_str(), per_folder, double(row.ours.peak_kib) / 1024.0,
			calls_cell(row, row.ours).c_str(), calls_cell(row, row.floor).c_str());
	}
	printf("\nSystem calls: per folder for Paste and Cut, per run for the other rows, startup "
		   "included (strace -f -c, one run each).\n");
}

void print_growth(const std::vector<Row>& rows, const std::vector<size_t>& sizes)
{
	// Growth needs two tree sizes; front and back are taken as smallest and largest, so sizes must
	// be in ascending order.
	if (sizes.size() < 2)
		return;
	printf(
		"\nGrowth, microseconds per folder at N=%zu against N=%zu:\n", sizes.back(), sizes.front());
	print_growth_of(rows, "Paste", sizes.front(), sizes.back());
	print_growth_of(rows, "Cut", sizes.front(), sizes.back());
}

bool judge_targets(const std::vector<Row>& rows)
{
	bool all_met = true;
	printf("\nTargets:\n");
	for (const Target& target : kTargets) {
		const Row* row = find_row(rows, target.scenario, target.n);
		// A target without a row is reported but leaves all_met as it was.
		if (row == nullptr) {
			printf("  %s, %zu: not in this run\n", target.scenario, target.n);
			continue;
		}
		double of_floor = ratio_of(row->ours, row->floor);
		// A ratio of -1, from a side that did not run, would pass the upper limit alone; the lower
		// test makes it a miss.
		bool met = of_floor >= 0 && of_floor <= target.most_of_floor;
		printf("  %s, %s: %.2f of the floor (at most %.2f)", target.scenario, row->size.c_str(),
			of_floor, target.most_of_floor);
		if (target.most_memory_of_store > 0) {
			// Peak memory is in KiB and the store in bytes, hence the 1024: a peak of 153600 KiB
			// against a store of 104857600 bytes is 1.50.
			double of_store = row->store_bytes > 0
				? double(row->ours.peak_kib) * 1024 / double(row->store_bytes)
				: -1;
			met = met && of_store >= 0 && of_store <= target.most_memory_of_store;
			printf(", peak RSS %.2f of the store's %s (at most %.2f)", of_store,
				mebibytes(row->store_bytes).c_str(), target.most_memory_of_store);
		}
		printf(": %s\n", met ? "met" : "MISSED");
		all_met = all_met && met;
	}
	return all_met;
}
