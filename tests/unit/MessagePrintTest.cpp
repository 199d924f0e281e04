/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Entry.h>
#include <Message.h>

#include "HostMessage.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

using namespace std::string_literals;

namespace {

// The message writes to stdout and the capture hands it back whole, so a comparison covers the
// last line end and stray bytes such as a NUL too.
std::string printed(const BMessage& message)
{
	return test_support::capture_stdout([&] { message.PrintToStream(); });
}

// The item is the value's own memory, sizeof(T) bytes of it, so T must have the width the type
// code stands for. Callers name T outright: a bare 5 would be deduced as int and add four bytes to
// an int16 field. With fixed false the field is made to take items of differing sizes. A failed
// ASSERT leaves this helper but not its caller, which goes on with the failure recorded.
template <typename T>
void add_value(BMessage& message, const char* name, type_code type, T value, bool fixed = true)
{
	ASSERT_EQ(message.AddData(name, type, &value, sizeof(value), fixed), B_OK) << name;
}

// A point goes in as two packed floats, x first, eight bytes in all.
void add_point(BMessage& message, const char* name, float x, float y)
{
	const float point[2] = {x, y};
	ASSERT_EQ(message.AddData(name, B_POINT_TYPE, point, sizeof(point)), B_OK) << name;
}

// The length comes from the std::string, so NULs inside it count. A bare literal is cut at its
// first NUL when it converts to std::string; bytes that hold one need the s suffix at the call.
void add_bytes(BMessage& message, const char* name, type_code type, const std::string& bytes,
	bool fixed = true)
{
	ASSERT_EQ(message.AddData(name, type, bytes.data(), ssize_t(bytes.size()), fixed), B_OK)
		<< name;
}

void add_message(BMessage& message, const char* name, const BMessage& nested)
{
	ASSERT_EQ(message.AddMessage(name, &nested), B_OK) << name;
}

// One message and its whole text. The message starts empty with a what of 0, so a case that
// doesn't set the what expects BMessage(0x0) on its first line.
struct print_case
{
	const char* shows;
	// Returns void because the ASSERT macros inside the builders leave with a plain return.
	std::function<void(BMessage&)> build;
	// A std::string and not a char pointer, as some texts hold a NUL, which would end a C string
	// early. Such a text is written with the s suffix.
	std::string expected;
};

// Each message made with the calls that made the platform's own print vectors, and the text
// the platform's kit prints for it. Where its Linux build prints otherwise, the kit's text
// is the one here: uint16, uint32 and uint64 close their parenthesis, int8 and uint8 end in
// the value's byte, a variable-size field shows each item's own value and size, a string
// ends within its item.
const print_case print_cases[] = {
	{"one field of each type with a text of its own, and types without",
		[](BMessage& m) {
			// The first byte is 't', which is printable, so the first line shows the four
			// characters and not the hex value.
			m.what = 0x74797065; // 'type'
			// Widened to 16 bits -2 is 0xfffe, and its own single byte is 0xfe, shown raw between
			// the apostrophes.
			add_value<int8>(m, "int8", B_INT8_TYPE, -2);
			add_value<uint8>(m, "uint8", B_UINT8_TYPE, 200);
			// The same -2 as an int16 is widened to 32 bits, hence 0xfffffffe with eight digits
			// where the int8 above has four.
			add_value<int16>(m, "int16", B_INT16_TYPE, -2);
			add_value<uint16>(m, "uint16", B_UINT16_TYPE, 65535);
			// The decimal of an int32 is unsigned, so -1 shows as 4294967295, while the uint64 of
			// all ones further down shows as -1.
			ASSERT_EQ(m.AddInt32("int32", -1), B_OK);
			add_value<uint32>(m, "uint32", B_UINT32_TYPE, 0xffffffff);
			add_value<int64>(m, "int64", B_INT64_TYPE, -1);
			add_value<uint64>(m, "uint64", B_UINT64_TYPE, ~uint64(0));
			add_value<bool>(m, "bool", B_BOOL_TYPE, true);
			add_value<float>(m, "float", B_FLOAT_TYPE, 3.14159f);
			add_value<double>(m, "double", B_DOUBLE_TYPE, 2.718281828459045);
			ASSERT_EQ(m.AddRect("rect", BRect(0, 0, 639, 479)), B_OK);
			add_point(m, "point", -1.5f, 2.25f);
			ASSERT_EQ(m.AddString("string", "text"), B_OK);
			add_bytes(m, "mime", B_MIME_TYPE, "text/plain");
			BMessage inner(0x696e6e72); // 'innr'
			ASSERT_EQ(inner.AddInt32("x", 7), B_OK);
			add_message(m, "message", inner);
			// Added as a uint64, so the size is 8 whatever the width of a pointer in the build.
			// The value itself doesn't appear in the text.
			add_value<uint64>(m, "pointer", B_POINTER_TYPE, 0x1234);
			add_bytes(m, "raw", B_RAW_TYPE, "abc");
			add_bytes(m, "messenger", B_MESSENGER_TYPE, std::string(24, '\x07'));
			// The four bytes print as decimals in the order they are stored: 0x0a, 0x14, 0x1e,
			// 0xff give 10, 20, 30, 255.
			add_bytes(m, "color", B_RGB_32_BIT_TYPE, "\x0a\x14\x1e\xff");
			// Twelve bytes, lowest byte first: four for the device, 3, then eight for the node, 9.
			// The s suffix covers both joined literals and keeps their NULs.
			add_bytes(m, "noderef", B_NODE_REF_TYPE,
				"\x03\x00\x00\x00"
				"\x09\x00\x00\x00\x00\x00\x00\x00"s,
				false);
			// A plain field at the end shows that the dump goes on correctly after the
			// variable-size item before it.
			ASSERT_EQ(m.AddInt32("after", 1), B_OK);
		},
		"BMessage('type') {\n"
		"        int8 = int8(0xfffe or -2 or '\xfe')\n"
		"        uint8 = uint8(0xc8 or 200 or '\xc8')\n"
		"        int16 = int16(0xfffffffe or -2)\n"
		"        uint16 = uint16(0xffff or 65535)\n"
		"        int32 = int32(0xffffffff or 4294967295)\n"
		"        uint32 = uint32(0xffffffff or 4294967295)\n"
		"        int64 = int64(0xffffffffffffffff or -1)\n"
		"        uint64 = uint64(0xffffffffffffffff or -1)\n"
		"        bool = bool(true)\n"
		"        float = float(3.1416)\n"
		"        double = double(2.71828183)\n"
		"        rect = BRect(l:0.0, t:0.0, r:639.0, b:479.0)\n"
		"        point = BPoint(x:-1.500000, y:2.250000)\n"
		"        string = string(\"text\", 5 bytes)\n"
		"        mime = (type = 'MIME')(size = 10)\n"
		"        message = BMessage('innr') {\n"
		"                x = int32(0x7 or 7)\n"
		"        }\n"
		"        pointer = (type = 'PNTR')(size = 8)\n"
		"        raw = (type = 'RAWT')(size = 3)\n"
		"        messenger = (type = 'MSNG')(size = 24)\n"
		"        color = rgb_color(10, 20, 30, 255)\n"
		"        noderef = node_ref(device=3, node=9)\n"
		"        after = int32(0x1 or 1)\n"
		"}\n"},
	{"type codes of no text of their own, written as they are and cut at a NUL",
		[](BMessage& m) {
			// Each code is read from its high byte down and ends at the first zero byte:
			// 0x41420043 gives 'AB' and loses the C, 0x00414243 gives nothing. Bytes that aren't
			// printable are written raw. In the expected text the literal is split after \xa9,
			// since the A and B behind it would otherwise be read as more hex digits.
			const std::pair<const char*, type_code> fields[] = {{"lower", 0x61626364},
				{"char", 0x43484152}, {"time", 0x54494d45}, {"sizet", 0x53495a54},
				{"offt", 0x4f464654}, {"rgbcolor", B_RGB_COLOR_TYPE}, {"zero", 0},
				{"nul-first", 0x00414243}, {"nul-third", 0x41420043}, {"ctrl", 0x01020309},
				{"high", 0xc3a94142}};
			for (const auto& [name, type] : fields)
				add_bytes(m, name, type, "xy");
		},
		"BMessage(0x0) {\n"
		"        lower = (type = 'abcd')(size = 2)\n"
		"        char = (type = 'CHAR')(size = 2)\n"
		"        time = (type = 'TIME')(size = 2)\n"
		"        sizet = (type = 'SIZT')(size = 2)\n"
		"        offt = (type = 'OFFT')(size = 2)\n"
		"        rgbcolor = (type = 'RGBC')(size = 2)\n"
		"        zero = (type = '')(size = 2)\n"
		"        nul-first = (type = '')(size = 2)\n"
		"        nul-third = (type = 'AB')(size = 2)\n"
		"        ctrl = (type = '\x01\x02\x03\x09')(size = 2)\n"
		"        high = (type = '\xc3\xa9"
		"AB')(size = 2)\n"
		"}\n"},
	{"int8: 16-bit hex, then the value's own byte, a NUL or an LF included",
		[](BMessage& m) {
			// Items added under one name share a field and are numbered from 0 in the order added,
			// so the order of this list fixes the indexes below. At the low end -128 widens to
			// 0xff80, and 10 puts a real line break inside the apostrophes.
			for (int8 value : {0, 1, 65, 127, -128, -1, 10})
				add_value<int8>(m, "i8", B_INT8_TYPE, value);
			// A field with a single item prints without an index.
			add_value<int8>(m, "one", B_INT8_TYPE, 65);
		},
		"BMessage(0x0) {\n"
		"        i8[0] = int8(0x0 or 0 or '\x00')\n"
		"        i8[1] = int8(0x1 or 1 or '\x01')\n"
		"        i8[2] = int8(0x41 or 65 or 'A')\n"
		"        i8[3] = int8(0x7f or 127 or '\x7f')\n"
		"        i8[4] = int8(0xff80 or -128 or '\x80')\n"
		"        i8[5] = int8(0xffff or -1 or '\xff')\n"
		"        i8[6] = int8(0xa or 10 or '\n')\n"
		"        one = int8(0x41 or 65 or 'A')\n"
		"}\n"s},
	{"uint8",
		[](BMessage& m) {
			// No sign is carried into the hex here: 128 stays 0x80, where the int8 of the same
			// byte gives 0xff80.
			for (uint8 value : {0, 65, 127, 128, 255})
				add_value<uint8>(m, "u8", B_UINT8_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        u8[0] = uint8(0x0 or 0 or '\x00')\n"
		"        u8[1] = uint8(0x41 or 65 or 'A')\n"
		"        u8[2] = uint8(0x7f or 127 or '\x7f')\n"
		"        u8[3] = uint8(0x80 or 128 or '\x80')\n"
		"        u8[4] = uint8(0xff or 255 or '\xff')\n"
		"}\n"s},
	{"int16: hex sign-extended to 32 bits",
		[](BMessage& m) {
			// The negative end shows the widening: -32768 is 0x8000 in 16 bits and prints as
			// 0xffff8000.
			for (int16 value : {0, 1, -1, 32767, -32768})
				add_value<int16>(m, "i16", B_INT16_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        i16[0] = int16(0x0 or 0)\n"
		"        i16[1] = int16(0x1 or 1)\n"
		"        i16[2] = int16(0xffffffff or -1)\n"
		"        i16[3] = int16(0x7fff or 32767)\n"
		"        i16[4] = int16(0xffff8000 or -32768)\n"
		"}\n"},
	{"uint16",
		[](BMessage& m) {
			// 32768 has the same 16 bits as the int16 -32768 but prints as 0x8000, with nothing
			// put in front.
			for (uint16 value : {0, 1, 32768, 65535})
				add_value<uint16>(m, "u16", B_UINT16_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        u16[0] = uint16(0x0 or 0)\n"
		"        u16[1] = uint16(0x1 or 1)\n"
		"        u16[2] = uint16(0x8000 or 32768)\n"
		"        u16[3] = uint16(0xffff or 65535)\n"
		"}\n"},
	{"int32: a negative value as its unsigned 32 bits",
		[](BMessage& m) {
			// INT32_MIN has the bits 0x80000000, so its decimal is 2147483648, and -2 becomes
			// 4294967294.
			for (int32 value : {0, 1, -1, INT32_MAX, INT32_MIN, -2})
				ASSERT_EQ(m.AddInt32("i32", value), B_OK);
		},
		"BMessage(0x0) {\n"
		"        i32[0] = int32(0x0 or 0)\n"
		"        i32[1] = int32(0x1 or 1)\n"
		"        i32[2] = int32(0xffffffff or 4294967295)\n"
		"        i32[3] = int32(0x7fffffff or 2147483647)\n"
		"        i32[4] = int32(0x80000000 or 2147483648)\n"
		"        i32[5] = int32(0xfffffffe or 4294967294)\n"
		"}\n"},
	{"uint32",
		[](BMessage& m) {
			// The two middle values stand on either side of the top bit, where a signed decimal
			// would turn negative.
			for (uint32 value : {0u, 1u, 2147483647u, 2147483648u, 4294967295u})
				add_value<uint32>(m, "u32", B_UINT32_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        u32[0] = uint32(0x0 or 0)\n"
		"        u32[1] = uint32(0x1 or 1)\n"
		"        u32[2] = uint32(0x7fffffff or 2147483647)\n"
		"        u32[3] = uint32(0x80000000 or 2147483648)\n"
		"        u32[4] = uint32(0xffffffff or 4294967295)\n"
		"}\n"},
	{"int64",
		[](BMessage& m) {
			// 4294967296 is 2 to the 32nd, the first value whose low 32 bits are all zero again;
			// it would print as 0 if the upper half were dropped.
			for (int64 value : {int64(0), int64(-1), INT64_MAX, INT64_MIN, int64(4294967296)})
				add_value<int64>(m, "i64", B_INT64_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        i64[0] = int64(0x0 or 0)\n"
		"        i64[1] = int64(0xffffffffffffffff or -1)\n"
		"        i64[2] = int64(0x7fffffffffffffff or 9223372036854775807)\n"
		"        i64[3] = int64(0x8000000000000000 or -9223372036854775808)\n"
		"        i64[4] = int64(0x100000000 or 4294967296)\n"
		"}\n"},
	{"uint64: the decimal signed",
		[](BMessage& m) {
			// The hex is that of the unsigned value but the decimal is signed: 1 shifted left by
			// 63 prints as 0x8000000000000000 or -9223372036854775808.
			for (uint64 value :
				{uint64(0), uint64(1), uint64(INT64_MAX), uint64(1) << 63, ~uint64(0)})
				add_value<uint64>(m, "u64", B_UINT64_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        u64[0] = uint64(0x0 or 0)\n"
		"        u64[1] = uint64(0x1 or 1)\n"
		"        u64[2] = uint64(0x7fffffffffffffff or 9223372036854775807)\n"
		"        u64[3] = uint64(0x8000000000000000 or -9223372036854775808)\n"
		"        u64[4] = uint64(0xffffffffffffffff or -1)\n"
		"}\n"},
	{"bool: any byte but 0 is true",
		[](BMessage& m) {
			add_value<bool>(m, "b", B_BOOL_TYPE, true);
			add_value<bool>(m, "b", B_BOOL_TYPE, false);
			// A C++ bool can't properly hold 2, so the byte goes in raw.
			add_bytes(m, "b2", B_BOOL_TYPE, "\x02");
		},
		"BMessage(0x0) {\n"
		"        b[0] = bool(true)\n"
		"        b[1] = bool(false)\n"
		"        b2 = bool(true)\n"
		"}\n"},
	{"float: 4 decimals, every integer digit, the sign of zero and of nan",
		[](BMessage& m) {
			// The float nearest to 0.00005 lies just below it, under half of the last decimal, so
			// it prints as 0.0000. FLT_MIN also rounds to zero, and -123.45678 rounds to
			// -123.4568.
			for (float value : {0.0f, -0.0f, 0.00005f, 0.00004f, 1.23456f, 2.5f, 1e10f, FLT_MAX,
					 FLT_MIN, -123.45678f, NAN, -NAN, INFINITY, -INFINITY})
				add_value<float>(m, "f", B_FLOAT_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        f[0] = float(0.0000)\n"
		"        f[1] = float(-0.0000)\n"
		"        f[2] = float(0.0000)\n"
		"        f[3] = float(0.0000)\n"
		"        f[4] = float(1.2346)\n"
		"        f[5] = float(2.5000)\n"
		"        f[6] = float(10000000000.0000)\n"
		"        f[7] = float(340282346638528859811704183484516925440.0000)\n"
		"        f[8] = float(0.0000)\n"
		"        f[9] = float(-123.4568)\n"
		"        f[10] = float(nan)\n"
		"        f[11] = float(-nan)\n"
		"        f[12] = float(inf)\n"
		"        f[13] = float(-inf)\n"
		"}\n"},
	{"double: 8 decimals, 1e300 in full",
		[](BMessage& m) {
			// The double nearest to 5e-9 lies just above it and rounds up to 0.00000001, while
			// 4e-9 goes to zero. The tiny -1e-300 loses its digits but keeps its sign.
			for (double value : {0.0, -0.0, 5e-9, 4e-9, 3.141592653589793, 1e300, -1e-300,
					 123456789.125, double(NAN), -double(INFINITY)})
				add_value<double>(m, "d", B_DOUBLE_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        d[0] = double(0.00000000)\n"
		"        d[1] = double(-0.00000000)\n"
		"        d[2] = double(0.00000001)\n"
		"        d[3] = double(0.00000000)\n"
		"        d[4] = double(3.14159265)\n"
		"        d[5] = double(10000000000000000525047602552044202487044685811081591549158541155118"
		"024579889081957863713750804478640437044438328838781769425232353604305756447921847867069"
		"828483872009265758037378302337947880900593689532349707999450811190389676408800746527427"
		"80142494579258788820056842838115669472196386865459400540160.00000000)\n"
		"        d[6] = double(-0.00000000)\n"
		"        d[7] = double(123456789.12500000)\n"
		"        d[8] = double(nan)\n"
		"        d[9] = double(-inf)\n"
		"}\n"},
	{"BRect: 1 decimal, ties to even",
		[](BMessage& m) {
			// Of these, 0.25, 100.25 and 100.75 are exact in binary and so true ties: they go to
			// the even digit, 0.2, 100.2 and 100.8. The others only look like ties: 0.35f and
			// 0.45f are stored slightly low and give 0.3 and 0.4, -0.05f is slightly past the half
			// and gives -0.1. An empty BRect() has right and bottom at -1.
			for (BRect rect :
				{BRect(0.25f, 0.35f, 0.45f, -0.05f), BRect(100.25f, 100.75f, -0.0f, 1e10f), BRect(),
					BRect(NAN, INFINITY, -INFINITY, -NAN)})
				ASSERT_EQ(m.AddRect("r", rect), B_OK);
			ASSERT_EQ(m.AddRect("one", BRect(1, 2, 3, 4)), B_OK);
		},
		"BMessage(0x0) {\n"
		"        r[0] = BRect(l:0.2, t:0.3, r:0.4, b:-0.1)\n"
		"        r[1] = BRect(l:100.2, t:100.8, r:-0.0, b:10000000000.0)\n"
		"        r[2] = BRect(l:0.0, t:0.0, r:-1.0, b:-1.0)\n"
		"        r[3] = BRect(l:nan, t:inf, r:-inf, b:-nan)\n"
		"        one = BRect(l:1.0, t:2.0, r:3.0, b:4.0)\n"
		"}\n"},
	{"BPoint: 6 decimals",
		[](BMessage& m) {
			add_point(m, "p", 0.0f, -0.0f);
			// The second coordinate is stored just under half of the sixth decimal, so it prints
			// as 0.000000.
			add_point(m, "p", 1e10f, 0.0000005f);
			add_point(m, "p", NAN, -INFINITY);
			add_point(m, "p", 1.1f, 2.2f);
		},
		"BMessage(0x0) {\n"
		"        p[0] = BPoint(x:0.000000, y:-0.000000)\n"
		"        p[1] = BPoint(x:10000000000.000000, y:0.000000)\n"
		"        p[2] = BPoint(x:nan, y:-inf)\n"
		"        p[3] = BPoint(x:1.100000, y:2.200000)\n"
		"}\n"},
	{"strings as they are: control bytes, UTF-8, quotes, bad UTF-8, a long one whole",
		[](BMessage& m) {
			// The size counts the closing NUL, so even an empty string has 1 byte.
			ASSERT_EQ(m.AddString("empty", ""), B_OK);
			// Ten characters and the NUL make 11 bytes. The literal is split after \x01 because
			// the d behind it would be taken as another hex digit.
			ASSERT_EQ(m.AddString("ctrl",
						  "a\tb\nc\x01"
						  "d\x7f"
						  "e\r"),
				B_OK);
			// Sizes count bytes, not characters: the two letters of two bytes, the sign of three,
			// four plain characters and the NUL make 12.
			ASSERT_EQ(m.AddString("utf8",
						  "gr\xc3\xb6\xc3\x9f"
						  "e \xe2\x82\xac"),
				B_OK);
			// The percent signs have to come out as they are, which they would not if the text
			// were used as a format. The inner quotes and the backslash aren't escaped either.
			ASSERT_EQ(m.AddString("quotes", "say \"hi\" \\ 100%s %d"), B_OK);
			ASSERT_EQ(m.AddString("badutf8", "\xff\xfe\x80"), B_OK);
			// 300 letters and the NUL, 301 bytes, with nothing cut from the text.
			ASSERT_EQ(m.AddString("long", std::string(300, 'L').c_str()), B_OK);
		},
		"BMessage(0x0) {\n"
		"        empty = string(\"\", 1 bytes)\n"
		"        ctrl = string(\"a\tb\nc\x01"
		"d\x7f"
		"e\r\", 11 bytes)\n"
		"        utf8 = string(\"gr\xc3\xb6\xc3\x9f"
		"e \xe2\x82\xac\", 12 bytes)\n"
		"        quotes = string(\"say \"hi\" \\ 100%s %d\", 20 bytes)\n"
		"        badutf8 = string(\"\xff\xfe\x80\", 4 bytes)\n"
		"        long = string(\"" +
			std::string(300, 'L') +
			"\", 301 bytes)\n"
			"}\n"},
	{"a string stops at a NUL, within its item; the size is the item's",
		[](BMessage& m) {
			// The text ends at the first NUL, after "ab", while the size still counts all six
			// bytes.
			add_bytes(m, "s", B_STRING_TYPE, "ab\0cd\0"s, false);
			// Nothing closes this string, so the print has to stop at the item's third byte and
			// not run on into what follows it.
			add_bytes(m, "nonul", B_STRING_TYPE, "abc", false);
			// A fixed-size string field, where the item's size is 9 with its NUL.
			add_bytes(m, "fixed", B_STRING_TYPE, "abcdefgh\0"s);
			ASSERT_EQ(m.AddInt32("next", 1), B_OK);
		},
		"BMessage(0x0) {\n"
		"        s = string(\"ab\", 6 bytes)\n"
		"        nonul = string(\"abc\", 3 bytes)\n"
		"        fixed = string(\"abcdefgh\", 9 bytes)\n"
		"        next = int32(0x1 or 1)\n"
		"}\n"},
	{"several strings, one empty",
		[](BMessage& m) {
			for (const char* text : {"one", "", "three"})
				ASSERT_EQ(m.AddString("s", text), B_OK);
		},
		"BMessage(0x0) {\n"
		"        s[0] = string(\"one\", 4 bytes)\n"
		"        s[1] = string(\"\", 1 bytes)\n"
		"        s[2] = string(\"three\", 6 bytes)\n"
		"}\n"},
	{"names as they are: empty, spaces and =, a TAB, an LF, brackets",
		[](BMessage& m) {
			// An empty name leaves the indent directly followed by " = ", nine spaces before the
			// sign. The [0] in the last one belongs to the name: a single item gets no index of
			// its own.
			const char* names[] = {"", "a b = c", "tab\there", "line\nbreak", "brackets[0]"};
			// The bound 5 is the length of the list above and has to change with it.
			for (int32 i = 0; i < 5; i++)
				ASSERT_EQ(m.AddInt32(names[i], i + 1), B_OK);
		},
		"BMessage(0x0) {\n"
		"         = int32(0x1 or 1)\n"
		"        a b = c = int32(0x2 or 2)\n"
		"        tab\there = int32(0x3 or 3)\n"
		"        line\n"
		"break = int32(0x4 or 4)\n"
		"        brackets[0] = int32(0x5 or 5)\n"
		"}\n"},
	{"fields before, between and after nested messages, 8 spaces a level",
		[](BMessage& m) {
			// Built from the inside out, since each message has to be filled before it is added to
			// the next. The fields of this one end up 32 spaces in: 8 for the top message's own
			// fields and 8 more for each of the three levels.
			BMessage l3(0x6c766c33); // 'lvl3'
			ASSERT_EQ(l3.AddString("s", "deep"), B_OK);
			ASSERT_EQ(l3.AddInt32("n", 3), B_OK);
			ASSERT_EQ(l3.AddInt32("n", 4), B_OK);
			// A what of 2 has a zero first byte, so it shows as 0x2 and not as characters.
			BMessage l2(2);
			add_value<bool>(l2, "b", B_BOOL_TYPE, false);
			add_message(l2, "m3", l3);
			ASSERT_EQ(l2.AddRect("r", BRect(1, 2, 3, 4)), B_OK);
			BMessage l1(0x6c766c31); // 'lvl1'
			add_message(l1, "m2", l2);
			add_point(l1, "p", 5, 6);
			// The code's fourth byte is a space, and it stays inside the apostrophes.
			m.what = 0x746f7020; // 'top '
			ASSERT_EQ(m.AddInt32("before", 0), B_OK);
			add_message(m, "m1", l1);
			ASSERT_EQ(m.AddString("after", "end"), B_OK);
		},
		"BMessage('top ') {\n"
		"        before = int32(0x0 or 0)\n"
		"        m1 = BMessage('lvl1') {\n"
		"                m2 = BMessage(0x2) {\n"
		"                        b = bool(false)\n"
		"                        m3 = BMessage('lvl3') {\n"
		"                                s = string(\"deep\", 5 bytes)\n"
		"                                n[0] = int32(0x3 or 3)\n"
		"                                n[1] = int32(0x4 or 4)\n"
		"                        }\n"
		"                        r = BRect(l:1.0, t:2.0, r:3.0, b:4.0)\n"
		"                }\n"
		"                p = BPoint(x:5.000000, y:6.000000)\n"
		"        }\n"
		"        after = string(\"end\", 4 bytes)\n"
		"}\n"},
	{"three messages in one field, two without fields, and an item that is no message",
		[](BMessage& m) {
			BMessage a(0x61616161); // 'aaaa'
			ASSERT_EQ(a.AddInt32("v", 1), B_OK);
			add_message(m, "msg", a);
			// A message without fields still gets its opening line and its closing brace on a line
			// of its own, at the field's indent.
			add_message(m, "msg", BMessage());
			add_message(m, "msg", BMessage(0x656d7074)); // 'empt'
			// The field has the type of a message but its bytes aren't one. The print puts the
			// failure in the value's place and goes on with the next field.
			add_bytes(m, "junk", B_MESSAGE_TYPE, "junkjunk", false);
			ASSERT_EQ(m.AddInt32("after", 1), B_OK);
		},
		"BMessage(0x0) {\n"
		"        msg[0] = BMessage('aaaa') {\n"
		"                v = int32(0x1 or 1)\n"
		"        }\n"
		"        msg[1] = BMessage(0x0) {\n"
		"        }\n"
		"        msg[2] = BMessage('empt') {\n"
		"        }\n"
		"        junk = failed unflatten: Data is not a message\n"
		"        after = int32(0x1 or 1)\n"
		"}\n"},
	{"several items of each type, indexes from 0 to 11; variable-size items at their own sizes",
		[](BMessage& m) {
			for (int32 value : {0, 100, 200})
				ASSERT_EQ(m.AddInt32("i32", value), B_OK);
			ASSERT_EQ(m.AddRect("r", BRect(0, 0, 1, 1)), B_OK);
			ASSERT_EQ(m.AddRect("r", BRect(2, 2, 3, 3)), B_OK);
			add_point(m, "p", 1, 2);
			add_point(m, "p", 3, 4);
			add_value<bool>(m, "b", B_BOOL_TYPE, true);
			add_value<bool>(m, "b", B_BOOL_TYPE, false);
			add_value<double>(m, "d", B_DOUBLE_TYPE, 0.5);
			add_value<double>(m, "d", B_DOUBLE_TYPE, -0.5);
			// Items of equal size in a fixed-size field each show the same size, 2.
			for (int i = 0; i < 3; i++)
				add_bytes(m, "fixraw", B_RAW_TYPE, "xy");
			// In a variable-size field each item shows its own size, 1 and then 6.
			add_bytes(m, "varraw", B_RAW_TYPE, "x", false);
			add_bytes(m, "varraw", B_RAW_TYPE, "abcdef", false);
			add_value<uint64>(m, "ptr", B_POINTER_TYPE, 0);
			add_value<uint64>(m, "ptr", B_POINTER_TYPE, ~uint64(0));
			// Twelve items take the index to two digits, and the hex to letters: many[10] is 0xa.
			for (int16 value = 0; value < 12; value++)
				add_value<int16>(m, "many", B_INT16_TYPE, value);
		},
		"BMessage(0x0) {\n"
		"        i32[0] = int32(0x0 or 0)\n"
		"        i32[1] = int32(0x64 or 100)\n"
		"        i32[2] = int32(0xc8 or 200)\n"
		"        r[0] = BRect(l:0.0, t:0.0, r:1.0, b:1.0)\n"
		"        r[1] = BRect(l:2.0, t:2.0, r:3.0, b:3.0)\n"
		"        p[0] = BPoint(x:1.000000, y:2.000000)\n"
		"        p[1] = BPoint(x:3.000000, y:4.000000)\n"
		"        b[0] = bool(true)\n"
		"        b[1] = bool(false)\n"
		"        d[0] = double(0.50000000)\n"
		"        d[1] = double(-0.50000000)\n"
		"        fixraw[0] = (type = 'RAWT')(size = 2)\n"
		"        fixraw[1] = (type = 'RAWT')(size = 2)\n"
		"        fixraw[2] = (type = 'RAWT')(size = 2)\n"
		"        varraw[0] = (type = 'RAWT')(size = 1)\n"
		"        varraw[1] = (type = 'RAWT')(size = 6)\n"
		"        ptr[0] = (type = 'PNTR')(size = 8)\n"
		"        ptr[1] = (type = 'PNTR')(size = 8)\n"
		"        many[0] = int16(0x0 or 0)\n"
		"        many[1] = int16(0x1 or 1)\n"
		"        many[2] = int16(0x2 or 2)\n"
		"        many[3] = int16(0x3 or 3)\n"
		"        many[4] = int16(0x4 or 4)\n"
		"        many[5] = int16(0x5 or 5)\n"
		"        many[6] = int16(0x6 or 6)\n"
		"        many[7] = int16(0x7 or 7)\n"
		"        many[8] = int16(0x8 or 8)\n"
		"        many[9] = int16(0x9 or 9)\n"
		"        many[10] = int16(0xa or 10)\n"
		"        many[11] = int16(0xb or 11)\n"
		"}\n"},
	{"variable-size fields of types of fixed size show each item's value; a short item none",
		[](BMessage& m) {
			// The items are four bytes each, but the field is marked as variable-size; they still
			// print as int32 values, 0x12345678 as 305419896.
			add_value<int32>(m, "i32", B_INT32_TYPE, 5, false);
			add_value<int32>(m, "i32", B_INT32_TYPE, 0x12345678, false);
			add_value<double>(m, "d", B_DOUBLE_TYPE, 1.0, false);
			add_bytes(m, "mime", B_MIME_TYPE, "text\0"s, false);
			// Three bytes are too few for a double, so the item falls back to its type and size.
			add_bytes(m, "short", B_DOUBLE_TYPE, "abc", false);
			// An item longer than its type shows the value of its first bytes: 01 02, low byte
			// first, is 0x201 or 513. The other two bytes aren't shown.
			add_bytes(m, "long", B_INT16_TYPE, "\x01\x02\x03\x04", false);
			ASSERT_EQ(m.AddString("s", "ok"), B_OK);
		},
		"BMessage(0x0) {\n"
		"        i32[0] = int32(0x5 or 5)\n"
		"        i32[1] = int32(0x12345678 or 305419896)\n"
		"        d = double(1.00000000)\n"
		"        mime = (type = 'MIME')(size = 5)\n"
		"        short = (type = 'DBLE')(size = 3)\n"
		"        long = int16(0x201 or 513)\n"
		"        s = string(\"ok\", 3 bytes)\n"
		"}\n"},
	{"the bundle under the clipboard's key, beside a text",
		[](BMessage& m) {
			// Added without a NUL, so the size is the nine characters.
			add_bytes(m, "text/plain", B_MIME_TYPE, "some text");
			BMessage bundle;
			ASSERT_EQ(bundle.AddRect("windframe", BRect(10, 20, 610, 420)), B_OK);
			ASSERT_EQ(bundle.AddInt32("windwkspc", 1), B_OK);
			// Raw fields show no content, so the filler letters don't matter here; just the
			// lengths reach the expected text.
			add_bytes(bundle, "columns_le", B_RAW_TYPE, std::string(312, 'c'));
			add_bytes(bundle, "viewstate_le", B_RAW_TYPE, std::string(84, 'v'));
			add_bytes(bundle, "pinfo_le", B_RAW_TYPE, std::string(40, 'p'));
			add_bytes(bundle, "xtpinfo_le", B_RAW_TYPE, std::string(64, 'x'));
			add_message(m, "Tavernock-KeswoldCCP", bundle);
		},
		"BMessage(0x0) {\n"
		"        text/plain = (type = 'MIME')(size = 9)\n"
		"        Tavernock-KeswoldCCP = BMessage(0x0) {\n"
		"                windframe = BRect(l:10.0, t:20.0, r:610.0, b:420.0)\n"
		"                windwkspc = int32(0x1 or 1)\n"
		"                columns_le = (type = 'RAWT')(size = 312)\n"
		"                viewstate_le = (type = 'RAWT')(size = 84)\n"
		"                pinfo_le = (type = 'RAWT')(size = 40)\n"
		"                xtpinfo_le = (type = 'RAWT')(size = 64)\n"
		"        }\n"
		"}\n"},
};

TEST(MessagePrint, PrintsEachTypeAsThePlatformDoes)
{
	for (const print_case& c : print_cases) {
		SCOPED_TRACE(c.shows);
		// A new message for each case, so no field or what carries over from the one before.
		BMessage message;
		// A failed ASSERT in the builder returns from the builder alone; the comparison below
		// still runs on what was added so far.
		c.build(message);
		EXPECT_EQ(printed(message), c.expected);
	}
}

// The first line tests only the code's first byte: printable, the code as it is between
// apostrophes up to a NUL; otherwise the whole value in hex.
TEST(MessagePrint, TheFirstLineShowsTheWhatAsACodeOnlyWhenItsFirstByteIsPrintable)
{
	// The codes sit on both sides of each limit: 0x1f is hex and 0x20 a character, 0x7e a
	// character and 0x7f hex. Later bytes aren't tested, so 0x77787980 writes its last byte raw,
	// and 0x61006364 ends at its NUL as 'a'.
	const std::pair<uint32, std::string> cases[] = {
		{0x20202020, "'    '"},
		{0x7e616263, "'~abc'"},
		{0x77787980, "'wxy\x80'"},
		{0x31323334, "'1234'"},
		{0x41010209, "'A\x01\x02\x09'"},
		{0x410a4243, "'A\nBC'"},
		{0x61006364, "'a'"},
		{0x61626300, "'abc'"},
		{0x41c3a942,
			"'A\xc3\xa9"
			"B'"},
		{0x00414243, "0x414243"},
		{0x09414243, "0x9414243"},
		{0x1f414243, "0x1f414243"},
		{0x7f414243, "0x7f414243"},
		{0x80414243, "0x80414243"},
		{0xc3a94142, "0xc3a94142"},
		{0, "0x0"},
		{1, "0x1"},
		{0xffffffff, "0xffffffff"},
		{0xdeadbeef, "0xdeadbeef"},
	};
	for (const auto& [what, text] : cases) {
		SCOPED_TRACE(what);
		// Without fields the whole dump is the opening line and the closing brace.
		EXPECT_EQ(printed(BMessage(what)), "BMessage(" + text + ") {\n}\n");
	}
}

// 129 levels deep: 8 spaces a level, but never more than 1023 before a nested message's
// fields, so the deepest fields stand at 1031 and the innermost closing lines too.
TEST(MessagePrint, NestingIndentsEightSpacesALevelUpTo1023)
{
	// Enough levels to pass the limit: 127 levels make 1016 spaces, 128 would make 1024 and are
	// held at 1023, and the 129th stays there.
	const int levels = 129;
	BMessage inner(0x6c656166); // 'leaf'
	ASSERT_EQ(inner.AddInt32("v", levels), B_OK);
	// Each round wraps what is there in one more message and takes the wrapper as the next thing
	// to wrap. After 129 rounds inner is the outermost message, in spite of its name.
	for (int level = levels - 1; level >= 0; level--) {
		BMessage outer(0x6e657374); // 'nest'
		ASSERT_EQ(outer.AddMessage("m", &inner), B_OK);
		inner = outer;
	}
	std::string expected = "BMessage('nest') {\n";
	// The limit applies to this part alone; the 8 spaces of the field itself are added after it,
	// which is how a line gets to 1023 + 8 = 1031.
	auto indent = [](int level) { return std::string(std::min(8 * level, 1023), ' '); };
	// The line that opens level n is a field of level n - 1 and takes that level's indent: level 1
	// stands at 8 spaces, level 129 at 1031.
	for (int level = 1; level <= levels; level++)
		expected += indent(level - 1) + std::string(8, ' ') + "m = BMessage('" +
			(level == levels ? "leaf" : "nest") + "') {\n";
	// The value is the number of levels, 129, so 0x81 is written out here and has to follow if
	// levels changes.
	expected += indent(levels) + std::string(8, ' ') + "v = int32(0x81 or 129)\n";
	// The closing braces come back in reverse order, each under the line that opened its level.
	for (int level = levels; level >= 1; level--)
		expected += indent(level - 1) + std::string(8, ' ') + "}\n";
	expected += "}\n";
	EXPECT_EQ(printed(inner), expected);
	// This checks the expected text itself: the line break before the spaces pins the count at
	// exactly 1031, so a slip in the indent helper can't go unnoticed on both sides.
	EXPECT_NE(expected.find("\n" + std::string(1031, ' ') + "v = "), std::string::npos);
}

// A nested message is printed from a copy held until its last line; one that would make
// the copies held at once pass 64 MiB shows as its type and size, however deep, so that no
// message can make the dump hold its size over and over. The first level is always shown.
TEST(MessagePrint, ANestedMessagePastWhatTheCopiesMayHoldShowsAsItsTypeAndSize)
{
	// 34 MiB fits once under the limit but not twice. The copy of middle holds inner within it, so
	// a further copy of inner would bring the total past 68 MiB.
	const size_t raw_size = size_t(34) << 20;
	std::string raw(raw_size, 'r');
	BMessage inner(0x696e6e72); // 'innr'
	ASSERT_EQ(inner.AddData("raw", B_RAW_TYPE, raw.data(), ssize_t(raw.size())), B_OK);
	// The data is in the message by now; letting go of the source keeps one more 34 MiB block from
	// staying around. The same is done with inner and middle below.
	raw = std::string();
	BMessage middle(0x6d69646c); // 'midl'
	ASSERT_EQ(middle.AddMessage("inner", &inner), B_OK);
	// A small field after the big one, to show that middle's print goes on once inner has been cut
	// to a line.
	ASSERT_EQ(middle.AddData("pad", B_RAW_TYPE, "xy", 2), B_OK);
	// Taken before inner is emptied below, because the expected line gives the nested message's
	// flattened size, not the size of its raw data.
	const ssize_t inner_size = inner.FlattenedSize();
	inner = BMessage();
	BMessage top;
	ASSERT_EQ(top.AddMessage("middle", &middle), B_OK);
	middle = BMessage();
	EXPECT_EQ(printed(top),
		"BMessage(0x0) {\n"
		"        middle = BMessage('midl') {\n"
		"                inner = (type = 'MSGG')(size = " +
			std::to_string(inner_size) +
			")\n"
			"                pad = (type = 'RAWT')(size = 2)\n"
			"        }\n"
			"}\n");
	// One level of the same size is shown.
	BMessage shallow;
	BMessage alone(0x696e6e72);
	// The same amount of data again, this time with one nested message to copy, which stays under
	// 64 MiB and is printed in full.
	std::string bytes(raw_size, 'r');
	ASSERT_EQ(alone.AddData("raw", B_RAW_TYPE, bytes.data(), ssize_t(bytes.size())), B_OK);
	ASSERT_EQ(shallow.AddMessage("inner", &alone), B_OK);
	EXPECT_EQ(printed(shallow),
		"BMessage(0x0) {\n"
		"        inner = BMessage('innr') {\n"
		"                raw = (type = 'RAWT')(size = " +
			std::to_string(raw_size) +
			")\n"
			"        }\n"
			"}\n");
}

// A ref names its folder by the folder's device and node and gives the entry's path; a ref
// whose folder is gone has neither.
TEST(MessagePrint, ARefShowsItsFoldersNumbersItsNameAndItsPath)
{
	test_support::scratch_folder scratch;
	std::string folder = scratch.make_folder("in here");
	struct stat st;
	// The folder's numbers differ from run to run, so they are read from the system and not
	// written into the expected text.
	ASSERT_EQ(stat(folder.c_str(), &st), 0);
	// Both numbers are brought to the widths the expected text uses, 32 bits for the device and 64
	// for the directory.
	const std::string numbers = "device=" + std::to_string(int32(st.st_dev)) +
		", directory=" + std::to_string(int64(st.st_ino));
	std::string gone = scratch.make_folder("gone");
	// The ref has to be made while the folder still exists; removing it afterwards leaves a ref
	// with a name but with no folder to find.
	const entry_ref in_gone = test_support::ref_for(gone + "/x");
	// rmdir takes an empty folder only, so nothing may be created in it before this.
	ASSERT_EQ(rmdir(gone.c_str()), 0);
	// The entry itself needn't exist to get numbers and a path, its folder does. With the folder
	// gone both numbers are -1 and the path reads (null), while the name x is kept.
	const std::pair<entry_ref, std::string> cases[] = {
		{test_support::ref_for(folder + "/file.txt"),
			"entry_ref(" + numbers + ", name=\"file.txt\", path=\"" + folder + "/file.txt\")"},
		{test_support::ref_for(folder + "/no such file"),
			"entry_ref(" + numbers + ", name=\"no such file\", path=\"" + folder +
				"/no such file\")"},
		{in_gone, "entry_ref(device=-1, directory=-1, name=\"x\", path=\"(null)\")"},
	};
	for (const auto& [ref, text] : cases) {
		SCOPED_TRACE(text);
		BMessage message;
		ASSERT_EQ(message.AddRef("refs", &ref), B_OK);
		EXPECT_EQ(printed(message), "BMessage(0x0) {\n        refs = " + text + "\n}\n");
	}
}

// Every digit of every coordinate, however large: FLT_MAX has 39.
TEST(MessagePrint, ARectanglePrintsEveryDigitOfHugeCoordinates)
{
	// 39 digits and the single decimal of a rectangle.
	const std::string flt_max = "340282346638528859811704183484516925440.0";
	// The large values show what the float really holds: 1e30f is 1000000015047466219876688855040.
	// 0.05f is stored slightly above the half and so rounds to 0.1.
	const std::pair<BRect, std::string> cases[] = {
		{BRect(10, 20, 610, 420), "BRect(l:10.0, t:20.0, r:610.0, b:420.0)"},
		{BRect(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX),
			"BRect(l:" + flt_max + ", t:" + flt_max + ", r:" + flt_max + ", b:" + flt_max + ")"},
		{BRect(-FLT_MAX, 0, 1e30f, -1e20f),
			"BRect(l:-" + flt_max + ", t:0.0, r:1000000015047466219876688855040.0, " +
				"b:-100000002004087734272.0)"},
		{BRect(NAN, -INFINITY, 0.05f, -0.0f), "BRect(l:nan, t:-inf, r:0.1, b:-0.0)"},
	};
	for (const auto& [rect, text] : cases) {
		SCOPED_TRACE(text);
		// The rectangle printed by itself and as a field of a message must give the same text; by
		// itself it ends its own line.
		EXPECT_EQ(test_support::capture_stdout([&] { rect.PrintToStream(); }), text + "\n");
		BMessage message;
		ASSERT_EQ(message.AddRect("frame", rect), B_OK);
		EXPECT_EQ(printed(message), "BMessage(0x0) {\n        frame = " + text + "\n}\n");
	}
}

// Both paths come from the build as macros and have to be string literals.
const std::string formats_folder = KESWOLD_PLATFORM_FORMATS;
const std::string tools_folder = KESWOLD_PLATFORM_TOOLS;

// Gives the names without their folder. A folder that can't be opened gives an empty list and no
// error, so a caller has to notice for itself that nothing was found.
std::vector<std::string> files_in(const std::string& folder, const std::string& ending)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return names;
	while (const dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (test_support::ends_with(name, ending))
			names.push_back(name);
	}
	closedir(dir);
	// readdir gives no fixed order; sorting makes the runs and their failures come in the same
	// one.
	std::sort(names.begin(), names.end());
	return names;
}

// Read in binary and through the stream's buffer, so white space and NULs stay in. A file that
// can't be opened gives an empty string.
std::string file_text(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fields of the vectors whose items the platform's Linux build reads from other bytes
// than its kit does: variable-size fields of types of fixed size, a string without its NUL,
// fixed-size strings and messages; and a field the layer reads more strictly.
const std::map<std::string, std::vector<std::string>> fields_read_otherwise = {
	{"varsize-scalars.bin", {"i32", "rect", "d"}},
	{"string-no-nul.bin", {"s"}},
	{"string-fixed.bin", {"s"}},
	{"nested-fixed.bin", {"m"}},
	// A nested message whose header claims more data than its item holds: that build reads
	// it from the bytes after the item, the layer refuses it as damaged.
	{"msg-nested-data-size.bin", {"inner"}},
};

// Every message vector made by the platform's own code, read by the layer and printed, is the
// text the platform's unflatten tool prints of the same file, but on the lines its Linux build
// is known to print otherwise than its kit. The layer reads every vector but the kernel
// message, which is another format, and the damaged ones it refuses; the damaged ones it
// takes print alike too.
TEST(MessagePrint, EveryVectorPrintsAsThePlatformsUnflattenPrintsIt)
{
	const std::string unflatten_tool = tools_folder + "/bin/unflatten";
	// Without the tool there is nothing to compare with, so the test is skipped and not failed.
	if (access(unflatten_tool.c_str(), X_OK) != 0)
		GTEST_SKIP() << "the platform's unflatten tool is not here (" << unflatten_tool << ")";
	const struct
	{
		std::string folder;
		// Whether a refusal by the layer is a failure in this folder; among the damaged vectors it
		// is an accepted result.
		bool all_read;
	} sets[] = {
		{formats_folder + "/print/vectors/messages", true},
		{formats_folder + "/vectors/messages", true},
		{formats_folder + "/vectors/damaged", false},
	};
	size_t compared = 0;
	for (const auto& set : sets) {
		for (const std::string& name : files_in(set.folder, ".bin")) {
			SCOPED_TRACE(set.folder + "/" + name);
			const std::string path = set.folder + "/" + name;
			const std::string bytes = file_text(path);
			BMessage message;
			status_t read = host_message_io::unflatten(message, bytes.data(), bytes.size());
			if (read != B_OK) {
				// A refused vector has no text to compare, so it is left here either way and
				// doesn't count as compared. The kernel message is excused by its file name.
				EXPECT_TRUE(!set.all_read || name == "kmessage.bin") << "refused: " << read;
				continue;
			}
			// The tool is given the same file the layer has just read, so both texts come from the
			// same bytes.
			test_support::program_result theirs = test_support::run_program({unflatten_tool, path});
			// A nonzero exit ends the whole test, not just this vector, and shows what the tool
			// wrote as its error.
			ASSERT_EQ(theirs.status, 0) << theirs.err;
			// The lookup goes by file name without the folder, so files of the same name in two
			// folders would share one entry.
			auto found = fields_read_otherwise.find(name);
			// A vector that isn't in the map passes an empty list, so none of its fields is named
			// as read otherwise.
			std::vector<std::string> unexplained = test_support::unexplained_dump_differences(
				printed(message), theirs.out,
				found != fields_read_otherwise.end() ? found->second : std::vector<std::string>());
			// Each difference is reported as a failure that doesn't stop the test, so the
			// remaining vectors are still compared.
			for (const std::string& difference : unexplained)
				ADD_FAILURE() << difference;
			compared++;
		}
	}
	// With a wrong path files_in returns nothing and the loops pass without a check; this count
	// turns that into a failure.
	EXPECT_GT(compared, 0u) << "no vector in " << formats_folder;
}

} // namespace
