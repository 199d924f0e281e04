/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_MESSAGE_H
#define HOST_MESSAGE_H

#include <Message.h>

struct message_storage;

// What the host's own programs need of a message beyond the platform's calls: reading a
// flattened message from bytes that may be damaged or cut short, and writing the flattened
// form straight to a file.
class host_message_io
{
public:
	// Reads exactly size bytes; B_BAD_DATA, and an empty message, when they are not one
	// whole message.
	static status_t unflatten(BMessage& message, const char* data, size_t size);
	// The status of the first write that failed.
	static status_t write_flattened(const BMessage& message, int fd);
	// The storage behind a message, for the layer's own code, which knows it.
	static message_storage& storage_of(BMessage& message);
};

#endif
