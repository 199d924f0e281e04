/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _FILE_H
#define _FILE_H

#include <Node.h>
#include <StorageDefs.h>

// A regular file opened for its data, in one of the open modes of StorageDefs.h; as a node it
// also has the file's attributes.
class BFile : public BNode
{
public:
	BFile();
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const char* path, uint32 openMode);
	virtual ~BFile();

	BFile(const BFile&) = delete;
	BFile& operator=(const BFile&) = delete;

	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const char* path, uint32 openMode);

	bool IsReadable() const;
	bool IsWritable() const;

	// The bytes read or written, or a negative status.
	virtual ssize_t ReadAt(off_t location, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t location, const void* buffer, size_t size);
	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;

private:
	uint32 mode_;
};

#endif
