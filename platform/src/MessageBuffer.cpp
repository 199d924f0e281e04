/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "MessageBuffer.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace {

const size_t mapped_block = size_t(2) << 20;
const size_t huge_page = size_t(2) << 20;

// Whether a block of bytes is mapped on its own. Under AddressSanitizer every block comes
// from the allocator that it watches.
bool is_mapped_block(size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
	(void)bytes;
	return false;
#else
	return bytes >= mapped_block;
#endif
}

size_t mapped_size(size_t bytes)
{
	return (bytes + huge_page - 1) / huge_page * huge_page;
}

} // namespace

void* allocate_buffer(size_t bytes)
{
	if (!is_mapped_block(bytes))
		return ::operator new(bytes);
	if (bytes > size_t(-1) - huge_page)
		throw std::bad_alloc();
	void* block =
		mmap(NULL, mapped_size(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (block == MAP_FAILED)
		throw std::bad_alloc();
	return block;
}

void release_buffer(void* block, size_t bytes)
{
	if (block == NULL)
		return;
	if (is_mapped_block(bytes))
		munmap(block, mapped_size(bytes));
	else
		::operator delete(block);
}

size_t room_for_huge_pages(size_t room, size_t filled)
{
	size_t last = filled % huge_page;
	if (last < huge_page / 4 * 3 || filled > size_t(-1) - huge_page)
		return room;
	return std::max(room, filled - last + huge_page);
}

void ask_for_huge_pages(void* begin, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
	(void)begin;
	(void)bytes;
#else
	uintptr_t first = (uintptr_t(begin) + huge_page - 1) / huge_page * huge_page;
	uintptr_t end = (uintptr_t(begin) + bytes) / huge_page * huge_page;
	// A hint: where huge pages are not to be had, the bytes have small ones.
	if (end > first)
		madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}
