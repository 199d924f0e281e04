/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <Entry.h>
#include <File.h>
#include <string>
#include <unordered_map>
#include <vector>

// The resources attached to a program or add-on file: typed, numbered, named blocks of
// bytes. On the host they lie in a program's ELF section ".rsrc", which the build adds, or
// make up the whole of a resource file; both hold the same format of the host's own, checked
// whole when it is read. Without a file, resources are kept in memory.
class BResources
{
public:
	BResources();
	BResources(const BFile* file, bool clobber = false);
	// Writes what was added and not synced, as Unset does.
	virtual ~BResources();

	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	// Reads the resources of the file, or with clobber starts with none; with no file, keeps
	// them in memory. B_OK with none for an empty file and for a program without resources;
	// B_IO_ERROR for a file that is neither a program nor a resource file, which with clobber
	// becomes an empty resource file; B_BAD_DATA when they are damaged (a type and id twice
	// among them) or larger than 16 MiB.
	status_t SetTo(const BFile* file, bool clobber = false);
	// Opens the file for writing where it can, else for reading.
	status_t SetTo(const char* path, bool clobber = false);
	// Writes what was added and not synced, then leaves no file.
	void Unset();
	status_t InitCheck() const;

	// A resource of no bytes is a pointer with a size of 0; NULL when there is none.
	const void* LoadResource(type_code type, int32 id, size_t* _size);
	bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
		const char** nameFound, size_t* lengthFound);
	// Replaces a resource of that type and id; B_NOT_ALLOWED at once for a file opened only
	// for reading, B_BAD_VALUE for NULL data.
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
	// The place of the resource of that type and id, or -1.
	ssize_t find(type_code type, int32 id) const;

	std::vector<resource> resources_;
	// Places in resources_ by type and id.
	std::unordered_map<uint64, size_t> places_;
	int fd_;
	bool writable_;
	bool is_program_;
	// Resources were added since the file was read or written.
	bool changed_;
	status_t status_;
};

#endif
