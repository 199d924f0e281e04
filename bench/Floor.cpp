/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The least a job can cost: only the system calls it needs, nothing else.
//   bench-floor paste VALUES LIST   four setxattr by path on each folder of LIST, with the
//                                   names and stored values of VALUES (one "NAME HEX" a line)
//   bench-floor cut VALUES LIST     a removexattr by path of each name of VALUES on each
//                                   folder of LIST
//   bench-floor copy STORE          read STORE, write a new file of the same bytes, flush it
//                                   and rename it over STORE

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> lines_of(const char* path)
{
	std::vector<std::string> lines;
	std::ifstream in(path);
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty())
			lines.push_back(line);
	}
	return lines;
}

std::string from_hex(const std::string& hex)
{
	std::string bytes;
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
	return bytes;
}

// The names and stored values of VALUES.
std::vector<std::pair<std::string, std::string>> values_of(const char* values_path)
{
	std::vector<std::pair<std::string, std::string>> values;
	for (const std::string& line : lines_of(values_path)) {
		size_t blank = line.find(' ');
		values.push_back({line.substr(0, blank), from_hex(line.substr(blank + 1))});
	}
	return values;
}

int paste(const char* values_path, const char* list_path)
{
	std::vector<std::pair<std::string, std::string>> values = values_of(values_path);
	int failed = 0;
	for (const std::string& folder : lines_of(list_path)) {
		for (const auto& [name, value] : values)
			failed += setxattr(folder.c_str(), name.c_str(), value.data(), value.size(), 0) != 0;
	}
	return failed == 0 ? 0 : 1;
}

int cut(const char* values_path, const char* list_path)
{
	std::vector<std::pair<std::string, std::string>> values = values_of(values_path);
	for (const std::string& folder : lines_of(list_path)) {
		for (const auto& value : values)
			removexattr(folder.c_str(), value.first.c_str());
	}
	return 0;
}

int copy(const char* store)
{
	int in = open(store, O_RDONLY);
	struct stat st;
	if (in < 0 || fstat(in, &st) != 0)
		return 1;
	std::vector<char> bytes(size_t(st.st_size));
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t got = read(in, bytes.data() + done, bytes.size() - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return 1;
		done += size_t(got);
	}
	close(in);
	std::string fresh = std::string(store) + ".floor";
	int out = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	if (out < 0)
		return 1;
	for (done = 0; done < bytes.size();) {
		ssize_t wrote = write(out, bytes.data() + done, bytes.size() - done);
		if (wrote < 0 && errno == EINTR)
			continue;
		if (wrote <= 0)
			return 1;
		done += size_t(wrote);
	}
	if (fsync(out) != 0 || close(out) != 0 || rename(fresh.c_str(), store) != 0)
		return 1;
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	std::string job = argc > 1 ? argv[1] : "";
	if (job == "paste" && argc == 4)
		return paste(argv[2], argv[3]);
	if (job == "cut" && argc == 4)
		return cut(argv[2], argv[3]);
	if (job == "copy" && argc == 3)
		return copy(argv[2]);
	fprintf(stderr, "usage: bench-floor paste VALUES LIST | cut VALUES LIST | copy STORE\n");
	return 2;
}
