/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_BUFFER_H
#define HOST_MESSAGE_BUFFER_H

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

// Memory for a buffer of bytes bytes. A large block, of 2 MiB or more, is mapped on its own, so
// that it goes back to the system when it is released and costs nothing where it is never
// touched. Out of memory it throws std::bad_alloc.
void* allocate_buffer(size_t bytes);
void release_buffer(void* block, size_t bytes);
// Huge pages for a buffer that is about to be filled, so that filling a large store costs a
// page fault for each 2 MiB instead of each 4 KiB. room_for_huge_pages is the room to make for
// filled bytes, at least room: a whole number of huge pages where the bytes fill three
// quarters of the last one or more, so that a huge page costs at most a quarter of one more
// than the bytes take. ask_for_huge_pages asks for them over the huge pages that lie whole
// within the room made.
size_t room_for_huge_pages(size_t room, size_t filled);
void ask_for_huge_pages(void* begin, size_t bytes);

// Memory for a message's buffers, which can be as large as a store: see allocate_buffer.
template <typename T> struct buffer_allocator
{
	typedef T value_type;
	buffer_allocator() = default;
	template <typename U> buffer_allocator(const buffer_allocator<U>&) {}
	T* allocate(size_t count)
	{
		if (count > size_t(-1) / sizeof(T))
			throw std::bad_alloc();
		return static_cast<T*>(allocate_buffer(count * sizeof(T)));
	}
	void deallocate(T* block, size_t count) { release_buffer(block, count * sizeof(T)); }
	template <typename U> bool operator==(const buffer_allocator<U>&) const { return true; }
	template <typename U> bool operator!=(const buffer_allocator<U>&) const { return false; }
};

// Gives bytes that are not cleared when a buffer grows, so that a load that fills every byte
// it makes room for pays for each byte once.
template <typename T> struct uncleared_allocator : buffer_allocator<T>
{
	uncleared_allocator() = default;
	template <typename U> uncleared_allocator(const uncleared_allocator<U>&) {}
	template <typename U> struct rebind
	{
		typedef uncleared_allocator<U> other;
	};
	template <typename U> void construct(U* at) { ::new (static_cast<void*>(at)) U; }
	template <typename U, typename... Args> void construct(U* at, Args&&... args)
	{
		::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
	}
};

typedef std::vector<char, uncleared_allocator<char>> message_bytes;

#endif
