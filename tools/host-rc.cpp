/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The host's resource compiler: reads resource definition (.rdef) files and writes the host's
// resource file, which the build attaches to each program and add-on module. It takes the
// part of the .rdef language that application resources are written in (the built-in types
// app_signature, app_flags, app_version, large_icon, mini_icon and file_types; strings, raw
// data and arrays with an id, a name and a type code of their own; comments) and refuses
// everything else with the file, the line and what it could not take, so that a definition
// it compiles is one the platform's compiler compiles to the same resources.

#include <AppFileInfo.h>
#include <File.h>
#include <Message.h>
#include <Mime.h>
#include <Resources.h>
#include <Roster.h>
#include <TypeConstants.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

#include "HostMessage.h"
#include "ToolText.h"

namespace {

void print_usage(FILE* out)
{
	fprintf(out,
		"usage: host-rc -o OUTPUT FILE.rdef ...\n"
		"\n"
		"Compiles resource definitions into the host's resource file OUTPUT, in place of\n"
		"the resources it holds. OUTPUT may be missing, empty or a resource file; a program\n"
		"or any other file is refused and left as it is.\n"
		"Exit status: 0, 1 when a definition or OUTPUT is refused, 2 for bad usage.\n");
}

struct token
{
	enum kind_t { end, identifier, integer, string, raw, type_code_token, symbol } kind;
	std::string text; // the bytes of a string or raw literal, a name, or the symbol
	uint64 value;     // an integer or type code
	int line;
};

class lexer
{
public:
	explicit lexer(const std::string& source) : source_(source), position_(0), line_(1) {}

	// False, with the reason in error, for what no token of the language starts with.
	bool next(token* out, std::string* error)
	{
		if (!skip_blanks_and_comments(error))
			return false;
		out->line = line_;
		out->value = 0;
		out->text.clear();
		if (position_ >= source_.size()) {
			out->kind = token::end;
			return true;
		}
		char c = source_[position_];
		if (isalpha((unsigned char)c) || c == '_') {
			size_t start = position_;
			while (position_ < source_.size() &&
				(isalnum((unsigned char)source_[position_]) || source_[position_] == '_'))
				position_++;
			out->kind = token::identifier;
			out->text = source_.substr(start, position_ - start);
			return true;
		}
		if (isdigit((unsigned char)c) || c == '\'') {
			out->kind = token::integer;
			return read_integer(&out->value, error);
		}
		if (c == '#') {
			position_++;
			if (position_ < source_.size() && source_.compare(position_, 7, "include") == 0) {
				*error = "#include is not supported here";
				return false;
			}
			out->kind = token::type_code_token;
			if (!read_integer(&out->value, error))
				return false;
			if (out->value > 0xffffffffu) {
				*error = "a type code has 32 bits";
				return false;
			}
			return true;
		}
		if (c == '"' ||
			(c == '$' && position_ + 1 < source_.size() && source_[position_ + 1] == '"')) {
			// Literals of one kind that follow one another are one literal.
			bool is_raw = c == '$';
			out->kind = is_raw ? token::raw : token::string;
			do {
				if (!(is_raw ? read_raw(&out->text, error) : read_string(&out->text, error)))
					return false;
				if (!skip_blanks_and_comments(error))
					return false;
			} while (position_ < source_.size() &&
				(is_raw ? source_.compare(position_, 2, "$\"") == 0 : source_[position_] == '"'));
			return true;
		}
		if (strchr("{}(),;=|", c) != NULL) {
			position_++;
			out->kind = token::symbol;
			out->text = std::string(1, c);
			return true;
		}
		if (strchr("-+*/%^&~", c) != NULL) {
			*error = std::string("the operator '") + c + "' is not supported here";
			return false;
		}
		*error = "unexpected " + printable_name(std::string(1, c));
		return false;
	}

	int line() const { return line_; }

private:
	bool skip_blanks_and_comments(std::string* error)
	{
		while (position_ < source_.size()) {
			char c = source_[position_];
			if (c == '\n') {
				line_++;
				position_++;
			} else if (isspace((unsigned char)c)) {
				position_++;
			} else if (source_.compare(position_, 2, "//") == 0) {
				while (position_ < source_.size() && source_[position_] != '\n')
					position_++;
			} else if (source_.compare(position_, 2, "/*") == 0) {
				int start_line = line_;
				size_t end = source_.find("*/", position_ + 2);
				if (end == std::string::npos) {
					line_ = start_line;
					*error = "a comment that never ends";
					return false;
				}
				for (size_t i = position_; i < end; i++)
					line_ += source_[i] == '\n';
				position_ = end + 2;
			} else {
				break;
			}
		}
		return true;
	}

	// Decimal, 0x hexadecimal, 0b binary, 0 octal, or a four-character code 'CCCC'.
	bool read_integer(uint64* value, std::string* error)
	{
		if (position_ < source_.size() && source_[position_] == '\'') {
			if (position_ + 5 >= source_.size() || source_[position_ + 5] != '\'') {
				*error = "a character code is four characters between single quotes";
				return false;
			}
			*value = 0;
			for (size_t i = 1; i <= 4; i++)
				*value = (*value << 8) | (unsigned char)source_[position_ + i];
			position_ += 6;
			return true;
		}
		size_t start = position_;
		while (position_ < source_.size() && isalnum((unsigned char)source_[position_]))
			position_++;
		std::string text = source_.substr(start, position_ - start);
		int base = 10;
		size_t digits = 0;
		if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
			base = 16, digits = 2;
		else if (text.size() > 1 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B'))
			base = 2, digits = 2;
		else if (text.size() > 1 && text[0] == '0')
			base = 8, digits = 1;
		if (digits == text.size()) {
			*error = "'" + text + "' is not a number";
			return false;
		}
		uint64 result = 0;
		for (size_t i = digits; i < text.size(); i++) {
			char c = char(tolower((unsigned char)text[i]));
			int digit = isdigit((unsigned char)c) ? c - '0'
				: c >= 'a' && c <= 'f'            ? c - 'a' + 10
												  : 99;
			if (digit >= base) {
				*error = "'" + text + "' is not a number";
				return false;
			}
			if (result > (UINT64_MAX - uint64(digit)) / uint64(base)) {
				*error = "'" + text + "' does not fit in 64 bits";
				return false;
			}
			result = result * uint64(base) + uint64(digit);
		}
		*value = result;
		return true;
	}

	bool read_string(std::string* out, std::string* error)
	{
		position_++;
		while (true) {
			if (position_ >= source_.size() || source_[position_] == '\n') {
				*error = "a string that does not end on its line";
				return false;
			}
			char c = source_[position_++];
			if (c == '"')
				return true;
			if (c != '\\') {
				*out += c;
				continue;
			}
			if (position_ >= source_.size())
				continue;
			char escape = source_[position_++];
			const char* simple = strchr("b\bf\fn\nr\rt\tv\v\"\"\\\\", escape);
			if (escape == 'x' ||
				(escape == '0' && position_ < source_.size() && source_[position_] == 'x')) {
				if (escape == '0')
					position_++;
				if (position_ + 2 > source_.size() ||
					!isxdigit((unsigned char)source_[position_]) ||
					!isxdigit((unsigned char)source_[position_ + 1])) {
					*error = "a hex escape is two hex digits";
					return false;
				}
				*out += char(std::stoi(source_.substr(position_, 2), NULL, 16));
				position_ += 2;
			} else if (escape >= '0' && escape <= '7') {
				int value = escape - '0';
				for (int i = 0; i < 2 && position_ < source_.size() && source_[position_] >= '0' &&
					 source_[position_] <= '7';
					 i++)
					value = value * 8 + (source_[position_++] - '0');
				if (value > 0xff) {
					*error = "an octal escape above \\377";
					return false;
				}
				*out += char(value);
			} else if (simple != NULL && (simple - "b\bf\fn\nr\rt\tv\v\"\"\\\\") % 2 == 0) {
				*out += simple[1];
			} else {
				*error = std::string("unknown escape \\") + escape;
				return false;
			}
		}
	}

	bool read_raw(std::string* out, std::string* error)
	{
		position_ += 2;
		size_t end = source_.find('"', position_);
		size_t line_end = source_.find('\n', position_);
		if (end == std::string::npos || (line_end != std::string::npos && line_end < end)) {
			*error = "raw data that does not end on its line";
			return false;
		}
		std::string digits = source_.substr(position_, end - position_);
		position_ = end + 1;
		if (digits.size() % 2 != 0) {
			*error = "raw data is two hex digits a byte";
			return false;
		}
		for (size_t i = 0; i < digits.size(); i += 2) {
			if (!isxdigit((unsigned char)digits[i]) || !isxdigit((unsigned char)digits[i + 1])) {
				*error = "raw data holds '" + digits.substr(i, 2) + "', which is not hex";
				return false;
			}
			*out += char(std::stoi(digits.substr(i, 2), NULL, 16));
		}
		return true;
	}

	const std::string& source_;
	size_t position_;
	int line_;
};

struct compiled_resource
{
	type_code type;
	int32 id;
	std::string name;
	std::string data;
	int line;
};

// The built-in types: what a resource of each is stored as when no id, name or type code is
// given.
struct builtin_type
{
	const char* keyword;
	type_code type;
	int32 id;
	const char* name;
};

const builtin_type builtin_types[] = {
	{"app_signature", B_MIME_STRING_TYPE, 1, "BEOS:APP_SIG"},
	{"app_flags", 0x41505046 /* 'APPF' */, 1, "BEOS:APP_FLAGS"},
	{"app_version", 0x41505056 /* 'APPV' */, 1, "BEOS:APP_VERSION"},
	{"large_icon", B_LARGE_ICON_TYPE, 101, "BEOS:L:STD_ICON"},
	{"mini_icon", B_MINI_ICON_TYPE, 101, "BEOS:M:STD_ICON"},
	{"file_types", B_MESSAGE_TYPE, 1, "BEOS:FILE_TYPES"},
};

struct named_constant
{
	const char* name;
	uint64 value;
};

const named_constant constants[] = {
	{"B_SINGLE_LAUNCH", B_SINGLE_LAUNCH},
	{"B_MULTIPLE_LAUNCH", B_MULTIPLE_LAUNCH},
	{"B_EXCLUSIVE_LAUNCH", B_EXCLUSIVE_LAUNCH},
	{"B_BACKGROUND_APP", B_BACKGROUND_APP},
	{"B_ARGV_ONLY", B_ARGV_ONLY},
	{"B_APPV_DEVELOPMENT", B_DEVELOPMENT_VERSION},
	{"B_APPV_ALPHA", B_ALPHA_VERSION},
	{"B_APPV_BETA", B_BETA_VERSION},
	{"B_APPV_GAMMA", B_GAMMA_VERSION},
	{"B_APPV_GOLDEN_MASTER", B_GOLDEN_MASTER_VERSION},
	{"B_APPV_FINAL", B_FINAL_VERSION},
};

class parser
{
public:
	parser(const std::string& file, const std::string& source) : file_(file), lexer_(source) {}

	// Appends the file's resources; false with the message in error at the first thing refused.
	bool parse(std::vector<compiled_resource>* resources, std::string* error)
	{
		if (!advance())
			return report(error);
		while (current_.kind != token::end) {
			compiled_resource resource;
			if (!parse_resource(&resource))
				return report(error);
			for (const compiled_resource& earlier : *resources) {
				if (earlier.type == resource.type && earlier.id == resource.id) {
					message_ = "a second resource of type '" + type_code_text(resource.type) +
						"' and id " + std::to_string(resource.id);
					line_ = resource.line;
					return report(error);
				}
			}
			resources->push_back(resource);
		}
		return true;
	}

private:
	bool report(std::string* error)
	{
		*error = file_ + ":" + std::to_string(line_) + ": " + message_;
		return false;
	}

	bool fail(const std::string& message)
	{
		message_ = message;
		line_ = current_.line;
		return false;
	}

	bool advance()
	{
		std::string lex_error;
		if (!lexer_.next(&current_, &lex_error)) {
			message_ = lex_error;
			line_ = lexer_.line();
			return false;
		}
		return true;
	}

	bool is_symbol(const char* symbol) const
	{
		return current_.kind == token::symbol && current_.text == symbol;
	}

	bool is_word(const char* word) const
	{
		return current_.kind == token::identifier && current_.text == word;
	}

	std::string describe_current() const
	{
		switch (current_.kind) {
		case token::end:
			return "the end of the file";
		case token::identifier:
			return "'" + current_.text + "'";
		case token::integer:
			return "a number";
		case token::string:
			return "a string";
		case token::raw:
			return "raw data";
		case token::type_code_token:
			return "a type code";
		case token::symbol:
			return "'" + current_.text + "'";
		}
		return "something";
	}

	bool expect_symbol(const char* symbol)
	{
		if (!is_symbol(symbol))
			return fail(std::string("expected '") + symbol + "', found " + describe_current());
		return advance();
	}

	bool parse_resource(compiled_resource* resource)
	{
		resource->line = current_.line;
		if (current_.kind == token::identifier &&
			(current_.text == "enum" || current_.text == "type" || current_.text == "import" ||
				current_.text == "archive"))
			return fail("'" + current_.text + "' statements are not supported here");
		if (!is_word("resource"))
			return fail("expected 'resource', found " + describe_current());
		if (!advance())
			return false;

		bool has_id = false, has_name = false, has_type = false;
		int64 id = 0;
		std::string name;
		type_code type = 0;
		if (is_symbol("(")) {
			if (!advance())
				return false;
			if (current_.kind == token::type_code_token) {
				type = type_code(current_.value);
				has_type = true;
				if (!advance() || !expect_symbol(")"))
					return false;
			} else {
				if (current_.kind == token::integer) {
					if (current_.value > 0x7fffffff)
						return fail("a resource id is a 32-bit number");
					id = int64(current_.value);
					has_id = true;
					if (!advance())
						return false;
					if (is_symbol(",")) {
						if (!advance())
							return false;
						if (current_.kind != token::string)
							return fail(
								"expected the resource's name, found " + describe_current());
						has_name = true;
					}
				} else if (current_.kind == token::identifier) {
					return fail("symbolic resource ids are not supported here");
				} else if (current_.kind == token::string) {
					has_name = true;
				}
				if (has_name) {
					if (current_.text.find('\0') != std::string::npos)
						return fail("a resource name holds no NUL");
					name = current_.text;
					if (!advance())
						return false;
				}
				if (!expect_symbol(")"))
					return false;
			}
		}
		if (!has_type && current_.kind == token::type_code_token) {
			type = type_code(current_.value);
			has_type = true;
			if (!advance())
				return false;
		} else if (!has_type && is_symbol("(")) {
			if (!advance())
				return false;
			if (current_.kind != token::type_code_token)
				return fail("expected a type code, found " + describe_current());
			type = type_code(current_.value);
			has_type = true;
			if (!advance() || !expect_symbol(")"))
				return false;
		}

		compiled_resource data;
		if (!parse_data(&data))
			return false;
		resource->type = has_type ? type : data.type;
		resource->id = has_id ? int32(id) : data.id;
		resource->name = has_name ? name : data.name;
		resource->data = data.data;
		return expect_symbol(";");
	}

	bool parse_data(compiled_resource* data)
	{
		data->id = 1;
		if (current_.kind == token::string) {
			data->type = B_STRING_TYPE;
			data->data = current_.text + '\0';
			return advance();
		}
		if (current_.kind == token::raw || is_word("array")) {
			data->type = B_RAW_TYPE;
			return parse_array(&data->data);
		}
		if (is_word("message"))
			return fail("a message resource is written here as file_types message");
		if (current_.kind != token::identifier)
			return fail("expected the resource's data, found " + describe_current());
		for (const builtin_type& builtin : builtin_types) {
			if (current_.text != builtin.keyword)
				continue;
			data->type = builtin.type;
			data->id = builtin.id;
			data->name = builtin.name;
			std::string keyword = current_.text;
			if (!advance())
				return false;
			if (keyword == "app_signature")
				return parse_signature(&data->data);
			if (keyword == "app_flags")
				return parse_flags(&data->data);
			if (keyword == "app_version")
				return parse_version(&data->data);
			if (keyword == "large_icon")
				return parse_icon(B_LARGE_ICON, keyword, &data->data);
			if (keyword == "mini_icon")
				return parse_icon(B_MINI_ICON, keyword, &data->data);
			return parse_file_types(&data->data);
		}
		return fail("'" + current_.text + "' is not a type that is supported here");
	}

	bool parse_signature(std::string* out)
	{
		if (current_.kind != token::string)
			return fail("app_signature takes a string, found " + describe_current());
		if (current_.text.empty() || current_.text.size() >= B_MIME_TYPE_LENGTH ||
			current_.text.find('\0') != std::string::npos)
			return fail("an application signature is 1 to " +
				std::to_string(B_MIME_TYPE_LENGTH - 1) + " bytes, without NUL");
		*out = current_.text + '\0';
		return advance();
	}

	// Numbers and named constants joined by '|'.
	bool parse_integer_expression(uint64* value)
	{
		*value = 0;
		while (true) {
			if (current_.kind == token::integer) {
				*value |= current_.value;
			} else if (current_.kind == token::identifier) {
				const named_constant* found = NULL;
				for (const named_constant& constant : constants) {
					if (current_.text == constant.name)
						found = &constant;
				}
				if (found == NULL)
					return fail("unknown constant '" + current_.text + "'");
				*value |= found->value;
			} else {
				return fail("expected a number, found " + describe_current());
			}
			if (!advance())
				return false;
			if (!is_symbol("|"))
				return true;
			if (!advance())
				return false;
		}
	}

	bool parse_uint32(uint32* out, const std::string& what)
	{
		int line = current_.line;
		uint64 value;
		if (!parse_integer_expression(&value))
			return false;
		if (value > 0xffffffffu) {
			line_ = line;
			message_ = what + " is a 32-bit number";
			return false;
		}
		*out = uint32(value);
		return true;
	}

	bool parse_flags(std::string* out)
	{
		uint32 flags;
		if (!parse_uint32(&flags, "app_flags"))
			return false;
		out->assign(reinterpret_cast<const char*>(&flags), sizeof(flags));
		return true;
	}

	// A version text: one string. An array of strings, typed or not, is refused here as the
	// platform's compiler refuses it, although its decompiler writes long texts that way.
	bool parse_text(std::string* out, const char* field_name)
	{
		if (current_.kind == token::type_code_token || is_word("array"))
			return fail(std::string(field_name) +
				" takes one string; an array is refused here, as the platform's rc refuses it");
		if (current_.kind != token::string)
			return fail("expected a string, found " + describe_current());
		*out = current_.text;
		return advance();
	}

	bool parse_version(std::string* out)
	{
		version_info version;
		memset(&version, 0, sizeof(version));
		struct field
		{
			const char* name;
			uint32* number;
			char* text;
			size_t text_size;
		} fields[] = {
			{"major", &version.major, NULL, 0},
			{"middle", &version.middle, NULL, 0},
			{"minor", &version.minor, NULL, 0},
			{"variety", &version.variety, NULL, 0},
			{"internal", &version.internal, NULL, 0},
			{"short_info", NULL, version.short_info, sizeof(version.short_info)},
			{"long_info", NULL, version.long_info, sizeof(version.long_info)},
		};
		const size_t field_count = sizeof(fields) / sizeof(fields[0]);
		if (!expect_symbol("{"))
			return false;
		size_t next_field = 0;
		while (!is_symbol("}")) {
			// Fields are filled by name, or in order where no name is given.
			const field* target = NULL;
			if (current_.kind == token::identifier) {
				for (const field& candidate : fields) {
					if (current_.text == candidate.name)
						target = &candidate;
				}
			}
			if (target != NULL) {
				if (!advance() || !expect_symbol("="))
					return false;
			} else {
				if (next_field >= field_count)
					return fail("app_version has no field for " + describe_current());
				target = &fields[next_field];
			}
			next_field = size_t(target - fields) + 1;
			if (target->number != NULL) {
				if (!parse_uint32(target->number, target->name))
					return false;
			} else {
				std::string text;
				int line = current_.line;
				if (!parse_text(&text, target->name))
					return false;
				if (text.size() >= target->text_size) {
					line_ = line;
					message_ = std::string(target->name) + " holds " + std::to_string(text.size()) +
						" bytes; it has room for " + std::to_string(target->text_size - 1);
					return false;
				}
				memcpy(target->text, text.data(), text.size());
			}
			if (is_symbol(",")) {
				if (!advance())
					return false;
				if (is_symbol("}"))
					return fail("a ',' before '}'");
			} else if (!is_symbol("}")) {
				return fail("expected ',' or '}', found " + describe_current());
			}
		}
		if (!advance())
			return false;
		// The application's record, then the system's, as the platform's application file
		// information writes them.
		version_info records[2];
		memset(records, 0, sizeof(records));
		records[0] = version;
		out->assign(reinterpret_cast<const char*>(records), sizeof(records));
		return true;
	}

	// array { RAW ... } or RAW: the bytes, every literal concatenated.
	bool parse_array(std::string* out)
	{
		out->clear();
		if (current_.kind == token::raw) {
			*out = current_.text;
			return advance();
		}
		if (!advance())
			return false;
		if (is_word("import"))
			return fail("array import is not supported here");
		if (!expect_symbol("{"))
			return false;
		bool first = true;
		while (!is_symbol("}")) {
			if (!first && is_symbol(",")) {
				if (!advance())
					return false;
			}
			if (current_.kind != token::raw)
				return fail("an array here holds raw data ($\"...\"), found " + describe_current());
			*out += current_.text;
			first = false;
			if (!advance())
				return false;
		}
		return advance();
	}

	bool parse_icon(int32 side, const std::string& keyword, std::string* out)
	{
		int line = current_.line;
		if (current_.kind != token::raw && !is_word("array"))
			return fail(keyword + " takes an array of raw data, found " + describe_current());
		if (!parse_array(out))
			return false;
		size_t expected = size_t(side) * size_t(side);
		if (out->size() != expected) {
			line_ = line;
			message_ = keyword + " holds " + std::to_string(out->size()) + " bytes, not the " +
				std::to_string(expected) + " of a " + std::to_string(side) + "x" +
				std::to_string(side) + " icon";
			return false;
		}
		return true;
	}

	// message [ '(' what ')' ] [ '{' "types" = STRING, ... '}' ]
	bool parse_file_types(std::string* out)
	{
		if (!is_word("message"))
			return fail("file_types takes a message, found " + describe_current());
		if (!advance())
			return false;
		BMessage types;
		if (is_symbol("(")) {
			uint32 what;
			if (!advance() || !parse_uint32(&what, "a message's what") || !expect_symbol(")"))
				return false;
			types.what = what;
		}
		if (is_symbol("{")) {
			if (!advance())
				return false;
			while (!is_symbol("}")) {
				if (current_.kind != token::string)
					return fail("expected a field's name, found " + describe_current());
				std::string name = current_.text;
				if (!advance() || !expect_symbol("="))
					return false;
				if (current_.kind != token::string)
					return fail(
						"a field of file_types here holds a string, found " + describe_current());
				types.AddString(name.c_str(), current_.text.c_str());
				if (!advance())
					return false;
				if (is_symbol(",")) {
					if (!advance())
						return false;
				} else if (!is_symbol("}")) {
					return fail("expected ',' or '}', found " + describe_current());
				}
			}
			if (!advance())
				return false;
		}
		std::vector<char> flat(size_t(types.FlattenedSize()));
		if (types.Flatten(flat.data(), ssize_t(flat.size())) != B_OK)
			return fail("file_types cannot be flattened");
		out->assign(flat.data(), flat.size());
		return true;
	}

	std::string file_;
	lexer lexer_;
	token current_;
	std::string message_;
	int line_ = 0;
};

bool read_whole_file(const char* path, std::string* contents, std::string* error)
{
	FILE* file = fopen(path, "rb");
	if (file == NULL) {
		*error = std::string(path) + ": " + strerror(errno);
		return false;
	}
	char buffer[65536];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
		contents->append(buffer, got);
	bool failed = ferror(file) != 0;
	fclose(file);
	if (failed)
		*error = std::string(path) + ": cannot be read";
	return !failed;
}

bool write_resources(
	const char* path, const std::vector<compiled_resource>& compiled, std::string* error)
{
	BFile file(path, B_READ_WRITE | B_CREATE_FILE);
	status_t status = file.InitCheck();
	if (status != B_OK) {
		*error = std::string(path) + ": cannot be opened (" + status_text(status) + ")";
		return false;
	}
	BResources resources;
	status = resources.SetTo(&file, true);
	if (status == B_BAD_TYPE) {
		*error = std::string(path) + ": is not a resource file; it is left as it is";
		return false;
	}
	for (const compiled_resource& resource : compiled) {
		if (status == B_OK)
			status = resources.AddResource(resource.type, resource.id, resource.data.data(),
				resource.data.size(), resource.name.c_str());
	}
	if (status == B_OK)
		status = resources.Sync();
	if (status == B_NOT_SUPPORTED) {
		*error = std::string(path) + ": is a program, not a resource file; it is left as it is";
		return false;
	}
	if (status != B_OK) {
		*error = std::string(path) + ": cannot be written (" + status_text(status) + ")";
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	const option long_options[] = {
		{"output", required_argument, NULL, 'o'},
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0},
	};
	const char* output = NULL;
	int chosen;
	while ((chosen = getopt_long(argc, argv, "+:o:h", long_options, NULL)) != -1) {
		switch (chosen) {
		case 'o':
			output = optarg;
			break;
		case 'h':
			print_usage(stdout);
			return finish_output("host-rc", 0);
		default:
			return report_option_error("host-rc", chosen, argv);
		}
	}
	if (output == NULL)
		return usage_error("host-rc", "-o OUTPUT is needed");
	if (optind >= argc)
		return usage_error("host-rc", "no .rdef file given");
	std::vector<compiled_resource> compiled;
	for (int arg = optind; arg < argc; arg++) {
		std::string source, error;
		if (!read_whole_file(argv[arg], &source, &error) ||
			!parser(argv[arg], source).parse(&compiled, &error)) {
			fprintf(stderr, "host-rc: %s\n", error.c_str());
			return 1;
		}
	}
	std::string error;
	if (!write_resources(output, compiled, &error)) {
		fprintf(stderr, "host-rc: %s\n", error.c_str());
		return 1;
	}
	return 0;
}
