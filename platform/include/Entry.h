/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _ENTRY_H
#define _ENTRY_H

#include <Statable.h>
#include <string>
#include <sys/stat.h>

// Names one file-system entry, which need not exist, by its folder and its own name, as
// on the platform. On the host that is an absolute path: the folder as the kernel reaches it
// (links and ".." followed as the kernel follows them), resolved when the ref is made, then
// the entry's name as it is, so that a selected symbolic link stays the link. Two refs of one
// entry are therefore one path, and compare equal without a look at the file system.
struct entry_ref
{
	entry_ref() = default;

	bool operator==(const entry_ref& other) const { return path == other.path; }
	bool operator!=(const entry_ref& other) const { return path != other.path; }

	std::string path;
};

// Fills ref with the entry that path names, relative paths taken from the working folder.
status_t get_ref_for_path(const char* path, entry_ref* ref);

// An entry of a folder. GetStat, and so IsDirectory and the other tests, look at the entry
// each time they are called, within its folder, which the entry keeps open (and keeps for the
// next SetTo to an entry of the same folder).
class BEntry : public BStatable
{
public:
	BEntry();
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const char* path, bool traverse = false);
	BEntry(const BEntry& entry);
	~BEntry() override;

	BEntry& operator=(const BEntry& entry);

	status_t InitCheck() const;
	// With traverse true an entry that is a symbolic link stands for the entry that the link
	// (and a chain of at most 16 links) finally points at.
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t SetTo(const char* path, bool traverse = false);
	void Unset();

	bool Exists() const;
	status_t GetRef(entry_ref* ref) const;
	status_t GetStat(struct stat* st) const override;

private:
	friend class BNode;

	// Opens the folder of path_ unless it is the one open already.
	status_t open_folder();

	std::string path_;
	status_t status_;
	// The folder of the entry, open for lookups within it, and its path; the entry's own name.
	int folder_fd_;
	std::string folder_path_;
	std::string name_;
};

#endif
