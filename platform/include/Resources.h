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

// The resources of a file: typed, numbered, named blocks of bytes, in the platform's resource
// format, which is a resource file of its own (its first bytes "RS\0\0") or follows the
// data of a program or add-on (an ELF file). Without a file, resources are kept in memory.
class BResources
{
public:
	BResources();
	BResources(const BFile* file, bool clobber = false);
	// Writes what was changed and not synced, as Unset does.
	virtual ~BResources();

	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	// Reads the resources of the file; with clobber, empties them in the file at once. With
	// no file, keeps them in memory. B_OK with none for an empty file and for a program
	// without resources. A file that is no resource file is B_IO_ERROR (with clobber it
	// becomes an empty resource file); damaged resources are B_IO_ERROR, B_ERROR when the file
	// ends inside their header, B_UNSUPPORTED for an ELF file of an unknown version or byte
	// order; B_NO_MEMORY when they do not fit in memory. After a failure the object holds no
	// resources and takes none.
	status_t SetTo(const BFile* file, bool clobber = false);
	// Opens the file for writing where it can, else for reading.
	status_t SetTo(const char* path, bool clobber = false);
	// Writes what was changed and not synced, then leaves no file: what is added after is
	// kept in memory.
	void Unset();
	status_t InitCheck() const;

	// A resource of no bytes is a pointer with a size of 0; NULL when there is none. Of two
	// resources of one type and id, the first.
	const void* LoadResource(type_code type, int32 id, size_t* _size);
	bool HasResource(type_code type, int32 id);
	bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
		const char** nameFound, size_t* lengthFound);
	// Adds a resource at the end; one of the same type and id goes. B_BAD_VALUE for NULL data
	// and for what the platform does not read (a name longer than its field, a resource past
	// the most a file holds); B_NOT_ALLOWED for a file opened only for reading or after a
	// failed SetTo; B_NO_MEMORY, with nothing changed, when memory runs out.
	status_t AddResource(
		type_code type, int32 id, const void* data, size_t length, const char* name = NULL);
	// B_BAD_VALUE when there is none.
	status_t RemoveResource(type_code type, int32 id);

	// Writes the resources into the file: a resource file whole, a program after its data,
	// which is left as it is. B_NO_INIT for resources held only in memory.
	status_t Sync();

private:
	friend class host_resources_io;

	struct resource
	{
		type_code type;
		int32 id;
		std::string name;
		std::vector<char> data;
	};

	status_t read_resources(bool clobber);
	// The place of the first resource of that type and id, or -1.
	ssize_t find(type_code type, int32 id) const;
	// Drops the places of the resources, after a change that moves them.
	void forget_places();
	void forget_file();

	std::vector<resource> resources_;
	// Where the first resource of each type and id stands, made by the first lookup that
	// needs it, so that a run of lookups is linear; empty and not made while it is unknown.
	mutable std::unordered_map<uint64, size_t> places_;
	mutable bool places_made_;
	int fd_;
	// Where the resources start in the file: after the magic of a resource file, or at the
	// aligned end of an ELF file's data.
	uint64 resources_offset_;
	bool is_elf_;
	// Opened only for reading, or a failed SetTo: nothing is added.
	bool read_only_;
	// Changed since the file was read or written.
	bool changed_;
	// Why the file's resources were refused, in words, or NULL.
	const char* damage_;
};

#endif
