/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_H
#define HOST_MESSAGE_H

#include <Message.h>

#include <cstdio>

// What the host's own programs need of a message beyond the platform's calls: reading a
// flattened message from bytes that may be damaged or cut short, writing the flattened
// form straight to a file, and the dump to any stream.
class host_message_io
{
public:
	// Reads exactly size bytes: B_NOT_A_MESSAGE when they do not start as a message,
	// B_BAD_VALUE when they are not one whole message as the platform's Flatten writes it;
	// either way the message is left as it was.
	static status_t unflatten(BMessage& message, const char* data, size_t size);
	// The status of the first write that failed.
	static status_t write_flattened(const BMessage& message, int fd);
	// The text PrintToStream prints, written to out.
	static void print(const BMessage& message, FILE* out);
};

#endif
