/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef BENCH_RUNS_H
#define BENCH_RUNS_H

// How the bench runs a command and times it: a small process forked before the driver
// builds its fixtures starts every command, so that the peak memory reported for a run is
// the command's own and not the driver's, which a fork would share.

#include <functional>
#include <string>
#include <vector>

// What one contender of a row measured.
struct Timing
{
	double median_ms = 0;
	long peak_kib = 0;
	bool ran = false;
	// System calls of one run, its children's included; -1 when strace is not there.
	long calls = -1;
};

// A command of a row, with the file its standard output goes to (standard error goes to
// the same path with ".err" added) and where its figures go.
struct Contender
{
	std::vector<std::string> command;
	std::string out_path;
	Timing* result;
};

[[noreturn]] void die(const std::string& what);

bool have_program(const char* name);

// Forks the process that starts commands; once, before the fixtures are made.
void start_launcher();

// One run of a command; its wall time and peak memory. A command that fails ends the bench.
void run_once(const std::vector<std::string>& command, const std::string& out_path,
	double* ms = nullptr, long* peak_kib = nullptr);

// Warms each contender up with warmups runs, then runs them in turn, round after round, so
// that a slow moment of the machine falls on all of them alike; medians of the timed runs,
// then one run of each under strace to count its system calls. prepare runs, untimed,
// before every run.
void measure(const std::vector<Contender>& contenders, const std::function<void()>& prepare,
	int warmups, int timed_runs);

#endif
