/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_BYTE_IO_H
#define HOST_BYTE_IO_H

#include <SupportDefs.h>

#include <cerrno>
#include <unistd.h>

// The layer's byte I/O: 32-bit values in little-endian order, as resource files and the
// host's older clipboard store hold them, and reads and writes that take an interrupted call
// for no answer and make it again.

inline void encode_u32(uint32 value, char* out)
{
	for (int shift = 0; shift < 32; shift += 8)
		*out++ = char((value >> shift) & 0xff);
}

inline uint32 decode_u32(const char* in)
{
	const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
	return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

// One read, pread or pwrite, made again while a signal interrupts it.
inline ssize_t read_retrying(int fd, void* buffer, size_t size)
{
	ssize_t done;
	do
		done = read(fd, buffer, size);
	while (done < 0 && errno == EINTR);
	return done;
}

inline ssize_t pread_retrying(int fd, void* buffer, size_t size, off_t offset)
{
	ssize_t done;
	do
		done = pread(fd, buffer, size, offset);
	while (done < 0 && errno == EINTR);
	return done;
}

inline ssize_t pwrite_retrying(int fd, const void* buffer, size_t size, off_t offset)
{
	ssize_t done;
	do
		done = pwrite(fd, buffer, size, offset);
	while (done < 0 && errno == EINTR);
	return done;
}

// Writes all size bytes, at the file's position or, with offset 0 or more, at that offset;
// false, with errno set, when a write fails.
inline bool write_all(int fd, const void* data, size_t size, off_t offset = -1)
{
	const char* bytes = static_cast<const char*>(data);
	while (size > 0) {
		ssize_t done = offset < 0 ? write(fd, bytes, size) : pwrite(fd, bytes, size, offset);
		if (done < 0 && errno == EINTR)
			continue;
		if (done < 0)
			return false;
		bytes += done;
		size -= size_t(done);
		if (offset >= 0)
			offset += off_t(done);
	}
	return true;
}

#endif
