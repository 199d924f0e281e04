/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_NAME_INDEX_H
#define HOST_MESSAGE_NAME_INDEX_H

#include <SupportDefs.h>

#include "MessageBuffer.h"

#include <cstddef>
#include <utility>

// Finds a message's field by its name in O(1), whatever the names: a table of field numbers,
// hashed with a key drawn once per process, so that names that land together cannot be
// chosen ahead. The names themselves stay with the fields; the index asks for them.
class message_name_index
{
public:
	// How the index reaches the name of a field by its number.
	class names
	{
	public:
		virtual const char* name_of(uint32 field, size_t* length) const = 0;

	protected:
		~names() = default;
	};

	// The field of that name, or -1.
	int32 find(const char* name, size_t length, const names& fields) const;
	// Makes room for fields fields at most, so that adding up to that many allocates nothing;
	// out of memory it throws std::bad_alloc and leaves the index as it was.
	void reserve(size_t fields, const names& all);
	// Indexes the field, whose name no other field has; the room was made.
	void add(uint32 field, const names& all);
	// Takes the field out, and numbers the fields after it one lower, as they become.
	void remove(uint32 field, const names& all);
	// Indexes count fields at once; false when two of them have one name. Out of memory it
	// throws std::bad_alloc.
	bool build(size_t count, const names& all);
	void clear();

	void swap(message_name_index& other)
	{
		slots_.swap(other.slots_);
		std::swap(count_, other.count_);
	}

private:
	// Not cleared when made without a value: a build fills every slot it uses.
	typedef std::vector<uint32, uncleared_allocator<uint32>> slot_buffer;

	size_t home_of(uint32 field, const names& all) const;
	void place(uint32 field, size_t home);
	void rebuild(size_t size, const names& all);

	// Field numbers + 1 by the hash of their names, 0 for a free slot; a power of two long
	// and at most half full.
	slot_buffer slots_;
	size_t count_ = 0;
};

#endif
