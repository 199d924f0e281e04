/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "MessageBuffer.h"

#include <sys/mman.h>

namespace {

const size_t mapped_block = size_t(4) << 20;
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
	// A hint: where huge pages are not to be had, the block has small ones.
	madvise(block, mapped_size(bytes), MADV_HUGEPAGE);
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
