/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "Runs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the launcher sends back for each command.
struct Outcome
{
	double ms;
	long peak_kib;
	int status;
};

// A request is its size, then the standard output path and the command's words, each ended
// by NUL; a request larger than this is no request of the driver's.
const uint32_t kLargestRequest = 1 << 20;

int gRequests = -1;
int gReplies = -1;

bool read_all(int fd, void* data, size_t size)
{
	char* bytes = static_cast<char*>(data);
	while (size > 0) {
		ssize_t got = read(fd, bytes, size);
		if (got < 0 && errno == EINTR)
			continue;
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
		if (done < 0 && errno == EINTR)
			continue;
		if (done <= 0)
			return false;
		bytes += done;
		size -= size_t(done);
	}
	return true;
}

// In the forked child: standard output and error to their files, then the command.
[[noreturn]] void start_command(const std::string& out_path, char* const* words)
{
	signal(SIGPIPE, SIG_DFL);
	int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	int err = open((out_path + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
		_exit(126);
	execvp(words[0], words);
	fprintf(stderr, "bench: cannot run %s: %s\n", words[0], strerror(errno));
	_exit(127);
}

// Starts one command and waits for it; a status of -1 when it could not be started.
Outcome run_request(const std::string& out_path, char* const* words)
{
	auto start = std::chrono::steady_clock::now();
	pid_t child = fork();
	if (child < 0)
		return {0, 0, -1};
	if (child == 0)
		start_command(out_path, words);
	int status = 0;
	struct rusage usage = {};
	while (wait4(child, &status, 0, &usage) < 0) {
		if (errno != EINTR)
			return {0, 0, -1};
	}
	double ms =
		std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	return {ms, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

// The launcher's loop, until the driver closes its end.
[[noreturn]] void serve(int requests, int replies)
{
	for (;;) {
		uint32_t size;
		if (!read_all(requests, &size, sizeof(size)) || size == 0 || size > kLargestRequest)
			_exit(0);
		std::vector<char> request(size);
		if (!read_all(requests, request.data(), size) || request.back() != '\0')
			_exit(0);
		std::vector<char*> words;
		for (size_t start = 0; start < size; start += strlen(request.data() + start) + 1)
			words.push_back(request.data() + start);
		Outcome result = {0, 0, -1};
		if (words.size() >= 2) {
			std::string out_path = words[0];
			words.push_back(nullptr);
			result = run_request(out_path, words.data() + 1);
		}
		if (!write_all(replies, &result, sizeof(result)))
			_exit(0);
	}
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
	run_once(traced, out_path);
	std::ifstream in(summary);
	std::string line, last_total;
	while (std::getline(in, line)) {
		if (line.size() >= 5 && line.compare(line.size() - 5, 5, "total") == 0)
			last_total = line;
	}
	// % time, seconds, usecs/call, calls, [errors], total
	std::istringstream line_words(last_total);
	std::vector<std::string> words;
	for (std::string word; line_words >> word;)
		words.push_back(word);
	char* end = nullptr;
	long calls = words.size() >= 5 ? strtol(words[3].c_str(), &end, 10) : -1;
	if (end == nullptr || *end != '\0')
		die("cannot read the system calls strace counted in " + summary);
	return calls;
}

double median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t n = values.size();
	return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

void die(const std::string& what)
{
	fprintf(stderr, "bench: %s\n", what.c_str());
	exit(1);
}

bool have_program(const char* name)
{
	std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
	return system(command.c_str()) == 0;
}

void start_launcher()
{
	int requests[2], replies[2];
	if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0)
		die(std::string("no pipes for the launcher: ") + strerror(errno));
	fflush(nullptr);
	pid_t launcher = fork();
	if (launcher < 0)
		die(std::string("cannot fork the launcher: ") + strerror(errno));
	if (launcher == 0) {
		close(requests[1]);
		close(replies[0]);
		serve(requests[0], replies[1]);
	}
	close(requests[0]);
	close(replies[1]);
	gRequests = requests[1];
	gReplies = replies[0];
	// A launcher that is gone is then a failed write, which says so, not a silent end.
	signal(SIGPIPE, SIG_IGN);
}

void run_once(const std::vector<std::string>& command, const std::string& out_path, double* ms,
	long* peak_kib)
{
	std::string request = out_path + '\0';
	for (const std::string& word : command)
		request += word + '\0';
	if (request.size() > kLargestRequest)
		die("a command too long for the launcher: " + command[0]);
	uint32_t size = uint32_t(request.size());
	Outcome result;
	if (!write_all(gRequests, &size, sizeof(size)) ||
		!write_all(gRequests, request.data(), request.size()) ||
		!read_all(gReplies, &result, sizeof(result)))
		die("the launcher is gone");
	if (result.status < 0)
		die("cannot start " + command[0] + ": no process");
	if (result.status != 0)
		die("failed: " + command[0] + " " + (command.size() > 1 ? command[1] : "") + " (see " +
			out_path + ".err)");
	if (ms != nullptr)
		*ms = result.ms;
	if (peak_kib != nullptr)
		*peak_kib = result.peak_kib;
}

void measure(const std::vector<Contender>& contenders, const std::function<void()>& prepare,
	int warmups, int timed_runs)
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
		contenders[i].result->median_ms = median(times[i]);
		contenders[i].result->ran = true;
	}
}
