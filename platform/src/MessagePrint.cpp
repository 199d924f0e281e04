/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <Message.h>

#include "HostMessage.h"
#include "HostText.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

// The dump is the platform's own layout, byte for byte: "BMessage(what) {", then a line for
// each item of each field in the order the fields were added, "name = value" or
// "name[index] = value" 8 spaces in, nested messages 8 spaces deeper, and a closing "}".
// Names, strings and type codes are written as they are, as the platform writes them.
// The fields are walked through the message's own calls (GetInfo, FindData, FindMessage,
// FindRef), so that the dump does not depend on how the message stores them.

namespace {

// The platform builds a nested message's indent in a buffer of 1024 bytes, so no indent is
// longer than 1023 spaces.
const size_t longest_indent = 1023;
// Every nested message printed is a copy held until its last line; past this many bytes of
// copies at once (a message nested thousands of times over), a nested message shows as the
// text of a type without a text of its own, so that a hostile message cannot make the dump
// hold its size over and over.
const size_t nested_copy_budget = size_t(64) << 20;

void print_spaces(FILE* out, size_t count)
{
	static const char spaces[] = "                                ";
	const size_t chunk = sizeof(spaces) - 1;
	for (; count > chunk; count -= chunk)
		fwrite(spaces, 1, chunk, out);
	fwrite(spaces, 1, count, out);
}

// A type or what code's four bytes from the most significant, up to the first NUL.
void print_code_bytes(FILE* out, uint32 code)
{
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = char(code >> shift);
		if (c == '\0')
			break;
		putc(c, out);
	}
}

void print_what(FILE* out, uint32 what)
{
	unsigned char first = (unsigned char)(what >> 24);
	if (first >= 0x20 && first <= 0x7e) {
		putc('\'', out);
		print_code_bytes(out, what);
		putc('\'', out);
	} else {
		fprintf(out, "0x%" PRIx32, what);
	}
}

void print_untyped(FILE* out, type_code type, size_t size)
{
	fprintf(out, "(type = '");
	print_code_bytes(out, type);
	fprintf(out, "')(size = %zu)\n", size);
}

template <typename T> T read_value(const char* data)
{
	T value;
	memcpy(&value, data, sizeof(value));
	return value;
}

// The bytes a value of type needs, 0 for a type without a value of fixed size.
size_t value_size(type_code type)
{
	switch (type) {
	case B_INT8_TYPE:
	case B_UINT8_TYPE:
	case B_BOOL_TYPE:
		return 1;
	case B_INT16_TYPE:
	case B_UINT16_TYPE:
		return 2;
	case B_INT32_TYPE:
	case B_UINT32_TYPE:
	case B_FLOAT_TYPE:
	case B_RGB_32_BIT_TYPE:
		return 4;
	case B_INT64_TYPE:
	case B_UINT64_TYPE:
	case B_DOUBLE_TYPE:
	case B_POINT_TYPE:
		return 8;
	case B_NODE_REF_TYPE:
		return 12;
	case B_RECT_TYPE:
		return 16;
	default:
		return 0;
	}
}

// The text of a value of a type of fixed size, read from the first bytes of an item that
// holds at least value_size(type) of them.
void print_value(FILE* out, type_code type, const char* data)
{
	switch (type) {
	case B_INT8_TYPE: {
		int8 value = read_value<int8>(data);
		fprintf(out, "int8(0x%" PRIx16 " or %d or '", uint16(int16(value)), int(value));
		putc(char(value), out);
		fprintf(out, "')\n");
		break;
	}
	case B_UINT8_TYPE: {
		uint8 value = read_value<uint8>(data);
		fprintf(out, "uint8(0x%x or %u or '", unsigned(value), unsigned(value));
		putc(char(value), out);
		fprintf(out, "')\n");
		break;
	}
	case B_INT16_TYPE: {
		int16 value = read_value<int16>(data);
		fprintf(out, "int16(0x%" PRIx32 " or %d)\n", uint32(int32(value)), int(value));
		break;
	}
	case B_UINT16_TYPE: {
		uint16 value = read_value<uint16>(data);
		fprintf(out, "uint16(0x%x or %u)\n", unsigned(value), unsigned(value));
		break;
	}
	case B_INT32_TYPE: {
		// The platform hands the 32 bits to 64-bit conversions: a negative value shows as
		// its unsigned 32-bit number in both.
		uint32 value = read_value<uint32>(data);
		fprintf(out, "int32(0x%" PRIx32 " or %" PRIu32 ")\n", value, value);
		break;
	}
	case B_UINT32_TYPE: {
		uint32 value = read_value<uint32>(data);
		fprintf(out, "uint32(0x%" PRIx32 " or %" PRIu32 ")\n", value, value);
		break;
	}
	case B_INT64_TYPE: {
		int64 value = read_value<int64>(data);
		fprintf(out, "int64(0x%" PRIx64 " or %" PRId64 ")\n", uint64(value), value);
		break;
	}
	case B_UINT64_TYPE: {
		// The decimal is the signed one, as the platform prints it.
		uint64 value = read_value<uint64>(data);
		fprintf(out, "uint64(0x%" PRIx64 " or %" PRId64 ")\n", value, int64(value));
		break;
	}
	case B_BOOL_TYPE:
		fprintf(out, "bool(%s)\n", data[0] != 0 ? "true" : "false");
		break;
	case B_FLOAT_TYPE:
		fprintf(out, "float(%.4f)\n", double(read_value<float>(data)));
		break;
	case B_DOUBLE_TYPE:
		fprintf(out, "double(%.8f)\n", read_value<double>(data));
		break;
	case B_POINT_TYPE:
		fprintf(out, "BPoint(x:%.6f, y:%.6f)\n", double(read_value<float>(data)),
			double(read_value<float>(data + 4)));
		break;
	case B_RECT_TYPE: {
		BRect rect;
		memcpy(&rect, data, sizeof(rect));
		fprintf(out, "%s\n", rect_text(rect).c_str());
		break;
	}
	case B_RGB_32_BIT_TYPE: {
		const unsigned char* color = reinterpret_cast<const unsigned char*>(data);
		fprintf(out, "rgb_color(%u, %u, %u, %u)\n", color[0], color[1], color[2], color[3]);
		break;
	}
	case B_NODE_REF_TYPE:
		// The platform's line stops after "node=N, " and runs into the next one; this one
		// is closed.
		fprintf(out, "node_ref(device=%" PRId32 ", node=%" PRId64 ")\n", read_value<int32>(data),
			read_value<int64>(data + 4));
		break;
	}
}

// A string item: its text up to its first NUL, within the item, and the item's size.
void print_string(FILE* out, const char* data, size_t size)
{
	const void* nul = memchr(data, '\0', size);
	size_t length = nul != NULL ? size_t(static_cast<const char*>(nul) - data) : size;
	fprintf(out, "string(\"");
	fwrite(data, 1, length, out);
	fprintf(out, "\", %zu bytes)\n", size);
}

// A ref as the platform names an entry: the device and node of its folder, its name, and
// the path the system gives for it. The host's ref is the path, so the folder is asked for
// its numbers; when there is none to ask, the numbers are -1 and the path "(null)", as the
// platform prints a ref it cannot resolve.
void print_ref(FILE* out, const entry_ref& ref)
{
	const std::string& path = ref.path;
	size_t slash = path.rfind('/');
	struct stat folder;
	bool resolved = !path.empty() && path[0] == '/' && slash != std::string::npos &&
		stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &folder) == 0;
	int32 device = resolved ? int32(folder.st_dev) : -1;
	int64 directory = resolved ? int64(folder.st_ino) : -1;
	std::string name = slash != std::string::npos ? path.substr(slash + 1) : path;
	fprintf(out, "entry_ref(device=%" PRId32 ", directory=%" PRId64 ", name=\"", device, directory);
	if (name.empty())
		fprintf(out, "(null)");
	else
		fwrite(name.data(), 1, name.size(), out);
	fprintf(out, "\", path=\"");
	if (resolved)
		fwrite(path.data(), 1, path.size(), out);
	else
		fprintf(out, "(null)");
	fprintf(out, "\")\n");
}

// The platform's words for why a nested message could not be read.
const char* unflatten_error_text(status_t status)
{
	switch (status) {
	case B_NOT_A_MESSAGE:
		return "Data is not a message";
	case B_BAD_VALUE:
		return "Invalid Argument";
	case B_NO_MEMORY:
		return "Out of memory";
	case B_BAD_DATA:
		return "Bad data";
	default:
		return "General system error";
	}
}

void print_message(FILE* out, const BMessage& message, size_t indent, size_t copies_held);

// One item's text, after "name = " or "name[index] = ".
void print_item(FILE* out, const BMessage& message, const char* name, type_code type, int32 index,
	size_t indent, size_t copies_held)
{
	const void* found = NULL;
	ssize_t found_size = 0;
	if (message.FindData(name, type, index, &found, &found_size) != B_OK) {
		print_untyped(out, type, 0);
		return;
	}
	const char* data = static_cast<const char*>(found);
	size_t size = size_t(found_size);
	if (type == B_STRING_TYPE) {
		print_string(out, data, size);
	} else if (type == B_REF_TYPE) {
		entry_ref ref;
		if (message.FindRef(name, index, &ref) == B_OK)
			print_ref(out, ref);
		else
			print_untyped(out, type, size);
	} else if (type == B_MESSAGE_TYPE) {
		if (copies_held > 0 && copies_held + size > nested_copy_budget) {
			print_untyped(out, type, size);
			return;
		}
		BMessage nested;
		status_t status = message.FindMessage(name, index, &nested);
		if (status != B_OK) {
			fprintf(out, "failed unflatten: %s\n", unflatten_error_text(status));
			return;
		}
		size_t nested_indent = std::min(indent + 8, longest_indent);
		print_message(out, nested, nested_indent, copies_held + size);
		print_spaces(out, indent + 8);
		fprintf(out, "}\n");
	} else if (value_size(type) != 0 && size >= value_size(type)) {
		print_value(out, type, data);
	} else {
		print_untyped(out, type, size);
	}
}

// The first line and the fields' lines of message, whose fields are indent + 8 spaces in;
// the closing line is the caller's.
void print_message(FILE* out, const BMessage& message, size_t indent, size_t copies_held)
{
	fprintf(out, "BMessage(");
	print_what(out, message.what);
	fprintf(out, ") {\n");
	char* name = NULL;
	type_code type = 0;
	int32 count = 0;
	for (int32 field = 0; message.GetInfo(B_ANY_TYPE, field, &name, &type, &count) == B_OK;
		 field++) {
		for (int32 index = 0; index < count; index++) {
			print_spaces(out, indent + 8);
			fputs(name, out);
			if (count == 1)
				fprintf(out, " = ");
			else
				fprintf(out, "[%" B_PRId32 "] = ", index);
			print_item(out, message, name, type, index, indent, copies_held);
		}
	}
}

} // namespace

void host_message_io::print(const BMessage& message, FILE* out)
{
	print_message(out, message, 0, 0);
	fprintf(out, "}\n");
}

void BMessage::PrintToStream() const
{
	host_message_io::print(*this, stdout);
}
