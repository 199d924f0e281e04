/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Feeds arbitrary bytes to BResources as a file: a resource file, a program or anything
// else. It must take them or refuse them with a status, never crash or read past them; what
// it takes, written again into an empty file, reads back as the same resources.
#include <File.h>
#include <Resources.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct read_resource
{
	type_code type;
	int32 id;
	std::string name;
	std::string data;
	bool operator==(const read_resource& other) const
	{
		return type == other.type && id == other.id && name == other.name && data == other.data;
	}
};

// A file in memory holding the bytes, named by its descriptor.
std::string memory_file(const uint8_t* data, size_t size, int* fd)
{
	*fd = memfd_create("resources", 0);
	if (*fd < 0)
		abort();
	if (size > 0 && write(*fd, data, size) != ssize_t(size))
		abort();
	return "/proc/self/fd/" + std::to_string(*fd);
}

std::vector<read_resource> all_of(BResources& resources)
{
	std::vector<read_resource> found;
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	for (int32 index = 0; resources.GetResourceInfo(index, &type, &id, &name, &size); index++) {
		// What a lookup by type and id gives: of two with one type and id, the first.
		const void* data = resources.LoadResource(type, id, &size);
		if (data == NULL)
			abort();
		found.push_back({type, id, name, std::string(static_cast<const char*>(data), size)});
	}
	return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	int fd;
	std::string path = memory_file(data, size, &fd);
	std::vector<read_resource> first;
	{
		BFile file(path.c_str(), B_READ_ONLY);
		BResources resources;
		if (resources.SetTo(&file) != B_OK) {
			if (resources.GetResourceInfo(0, NULL, NULL, NULL, NULL))
				abort();
			close(fd);
			return 0;
		}
		first = all_of(resources);
	}
	close(fd);

	std::string again = memory_file(NULL, 0, &fd);
	{
		BFile file(again.c_str(), B_READ_WRITE);
		BResources resources(&file);
		for (const read_resource& item : first) {
			if (resources.AddResource(item.type, item.id, item.data.data(), item.data.size(),
					item.name.c_str()) != B_OK)
				abort();
		}
		if (resources.Sync() != B_OK)
			abort();
	}
	BFile file(again.c_str(), B_READ_ONLY);
	BResources reread;
	if (reread.SetTo(&file) != B_OK)
		abort();
	std::vector<read_resource> second = all_of(reread);
	// A second of one type and id replaced the first when added again.
	std::vector<read_resource> expected;
	for (const read_resource& item : first) {
		for (auto at = expected.begin(); at != expected.end(); ++at) {
			if (at->type == item.type && at->id == item.id) {
				expected.erase(at);
				break;
			}
		}
		expected.push_back(item);
	}
	if (second != expected)
		abort();
	close(fd);
	return 0;
}
