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
#include <string>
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
	// Every field is found by its name, before and after changes in the middle and at the end,
	// and what is left flattens to a message that reads back whole.
	auto check_every_name_found = [&message]() {
		char* field_name;
		type_code field_type;
		int32 field_count;
		for (int32 i = 0;
			 message.GetInfo(B_ANY_TYPE, i, &field_name, &field_type, &field_count) == B_OK; i++) {
			type_code found_type;
			int32 found_count;
			if (message.GetInfo(field_name, &found_type, &found_count) != B_OK ||
				found_type != field_type || found_count != field_count)
				__builtin_trap();
		}
	};
	check_every_name_found();
	int32 names = message.CountNames(B_ANY_TYPE);
	char* middle;
	if (names > 0 && message.GetInfo(B_ANY_TYPE, names / 2, &middle, NULL, NULL) == B_OK) {
		std::string removed(middle);
		if (message.RemoveName(removed.c_str()) != B_OK ||
			message.GetInfo(removed.c_str(), NULL) != B_NAME_NOT_FOUND)
			__builtin_trap();
	}
	const char* added = "added after the read";
	if (message.GetInfo(added, NULL) != B_OK && message.AddInt32(added, 1) != B_OK)
		__builtin_trap();
	check_every_name_found();
	std::vector<char> changed(size_t(message.FlattenedSize()));
	BMessage reread;
	if (message.Flatten(changed.data(), ssize_t(changed.size())) != B_OK ||
		host_message_io::unflatten(reread, changed.data(), changed.size()) != B_OK ||
		reread.CountNames(B_ANY_TYPE) != message.CountNames(B_ANY_TYPE))
		__builtin_trap();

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
