/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_UNIQUE_FD_H
#define HOST_UNIQUE_FD_H

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it when it goes.
class unique_fd
{
public:
	unique_fd() = default;
	explicit unique_fd(int fd) : fd_(fd) {}
	~unique_fd() { reset(); }

	unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
	unique_fd& operator=(unique_fd&& other) noexcept
	{
		if (this != &other)
			reset(std::exchange(other.fd_, -1));
		return *this;
	}
	unique_fd(const unique_fd&) = delete;
	unique_fd& operator=(const unique_fd&) = delete;

	int get() const { return fd_; }
	bool valid() const { return fd_ >= 0; }
	int release() { return std::exchange(fd_, -1); }
	void reset(int fd = -1)
	{
		if (fd_ >= 0)
			::close(fd_);
		fd_ = fd;
	}

private:
	int fd_ = -1;
};

#endif
