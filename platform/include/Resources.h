/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <Entry.h>
#include <File.h>
#include <string>
#include <vector>

// The resources attached to a program or add-on file: typed, numbered, named blocks of
// bytes. On the host they lie in a program's ELF section ".rsrc", which the build adds, or
// make up the whole of a resource file; both hold the same format of the host's own, checked
// whole when it is read.
class BResources
{
public:
	BResources();
	BResources(const BFile* file, bool clobber = false);
	virtual ~BResources();

	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	// Reads the resources of the file, or with clobber starts with none. B_BAD_TYPE when a
	// file that is not empty is neither a program nor a resource file, B_IO_ERROR when a
	// program has no resources, as on the platform, B_BAD_DATA when they are damaged or
	// larger than 16 MiB.
	status_t SetTo(const BFile* file, bool clobber = false);
	status_t SetTo(const char* path, bool clobber = false);
	void Unset();
	status_t InitCheck() const;

	const void* LoadResource(type_code type, int32 id, size_t* _size);
	bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
		const char** nameFound, size_t* lengthFound);
	// B_NAME_IN_USE when the file holds a resource of that type and id already.
	status_t AddResource(
		type_code type, int32 id, const void* data, size_t length, const char* name = NULL);

	// Writes the resources to a resource file opened for writing. A program's are attached by
	// the build, never written here: B_NOT_SUPPORTED.
	status_t Sync();

private:
	struct resource
	{
		type_code type;
		int32 id;
		std::string name;
		std::vector<char> data;
	};

	status_t read_resources(int fd);
	status_t parse(const char* data, size_t size);

	std::vector<resource> resources_;
	int fd_;
	bool writable_;
	bool is_program_;
	status_t status_;
};

#endif
