/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Feeds arbitrary bytes to BMessage::Unflatten. What it accepts must flatten back to the very
// same bytes, and whatever it holds must print and unflatten further without harm.

#include <Message.h>

#include "HostMessage.h"

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage message;
	message.AddInt32("left over", 1);
	status_t status =
		host_message_io::unflatten(message, reinterpret_cast<const char*>(data), size);
	if (status != B_OK) {
		// Bytes that are no message, or a damaged one, leave the message as it was.
		if (message.CountNames(B_ANY_TYPE) != 1 || message.GetInfo("left over", NULL) != B_OK ||
			(status != B_NOT_A_MESSAGE && status != B_BAD_VALUE && status != B_NO_MEMORY))
			__builtin_trap();
		return 0;
	}
	std::vector<char> flat(size_t(message.FlattenedSize()));
	if (message.Flatten(flat.data(), ssize_t(flat.size())) != B_OK || flat.size() != size ||
		(size > 0 && memcmp(flat.data(), data, size) != 0))
		__builtin_trap();

	message.PrintToStream();
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_MESSAGE_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 item = 0; item < count; item++) {
			BMessage nested;
			message.FindMessage(name, item, &nested);
		}
	}
	return 0;
}
