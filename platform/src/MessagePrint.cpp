/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Message.h>

#include "HostText.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int max_print_depth = 4;
const size_t print_preview_bytes = 16;
const size_t print_preview_chars = 64;

void print_type_code(uint32 code)
{
	std::string text = type_code_text(code);
	printf(text.size() == 4 ? "'%s'" : "%s", text.c_str());
}

// A text between quotes, cut at its first 64 bytes, with the whole length after it then.
void print_text(const char* text, size_t size)
{
	size_t shown = 0;
	printf("%s",
		escaped_text(text, size, text_escapes{true, false}, print_preview_chars, &shown).c_str());
	if (shown < size)
		printf("... (%zu bytes)", size);
}

void print_hex_preview(const char* item, size_t size)
{
	printf("%zu bytes", size);
	if (size == 0)
		return;
	printf(":");
	size_t shown = std::min(size, print_preview_bytes);
	for (size_t i = 0; i < shown; i++)
		printf(" %02x", (unsigned char)item[i]);
	if (shown < size)
		printf(" ...");
}

void print_indent(int depth)
{
	for (int i = 0; i < depth; i++)
		printf("    ");
}

// Prints the fields of message at depth, walking them through the message's own calls.
void print_fields(const BMessage& message, int depth)
{
	printf("BMessage(");
	print_type_code(message.what);
	printf(") {\n");
	char* name;
	type_code type;
	int32 count;
	for (int32 field = 0; message.GetInfo(B_ANY_TYPE, field, &name, &type, &count) == B_OK;
		 field++) {
		print_indent(depth + 1);
		printf("%s (", printable_name(name).c_str());
		print_type_code(type);
		printf(", %" B_PRId32 " item%s):", count, count == 1 ? "" : "s");
		bool one_line = count == 1;
		if (!one_line)
			putchar('\n');
		for (int32 index = 0; index < count; index++) {
			const void* found = NULL;
			ssize_t found_size = 0;
			if (message.FindData(name, type, index, &found, &found_size) != B_OK)
				break;
			const char* data = static_cast<const char*>(found);
			size_t size = size_t(found_size);
			if (one_line) {
				putchar(' ');
			} else {
				print_indent(depth + 2);
				printf("[%" B_PRId32 "] ", index);
			}
			if (type == B_RECT_TYPE && size == sizeof(BRect)) {
				BRect rect;
				memcpy(&rect, data, sizeof(rect));
				printf("%s", rect_text(rect).c_str());
			} else if (type == B_INT32_TYPE && size == sizeof(int32)) {
				int32 value;
				memcpy(&value, data, sizeof(value));
				printf("%" B_PRId32 " (0x%08" PRIx32 ")", value, uint32(value));
			} else if (type == B_STRING_TYPE || type == B_MIME_TYPE || type == B_MIME_STRING_TYPE) {
				size_t length = size;
				if (length > 0 && data[length - 1] == '\0')
					length--;
				print_text(data, length);
			} else if (type == B_REF_TYPE) {
				printf("entry_ref(");
				print_text(data, size);
				printf(")");
			} else if (type == B_MESSAGE_TYPE && depth + 1 < max_print_depth) {
				BMessage nested;
				if (message.FindMessage(name, index, &nested) == B_OK) {
					print_fields(nested, one_line ? depth + 1 : depth + 2);
					continue;
				}
				print_hex_preview(data, size);
			} else {
				print_hex_preview(data, size);
			}
			putchar('\n');
		}
	}
	print_indent(depth);
	printf("}\n");
}

} // namespace

void BMessage::PrintToStream() const
{
	print_fields(*this, 0);
}
