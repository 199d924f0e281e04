/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef TOOLS_RDEF_LEXER_H
#define TOOLS_RDEF_LEXER_H

#include <SupportDefs.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HostText.h"

// The tokens of a resource definition file, read one at a time with the line each starts on.
struct token
{
	enum kind_t { end, identifier, integer, string, raw, type_code_token, symbol } kind;
	std::string text; // the bytes of a string or raw literal, a name, or the symbol
	uint64 value;     // an integer or type code
	int line;
	int file; // the file it comes from, by the lexer's file_name
};

class lexer
{
public:
	explicit lexer(const std::string& source) : source_(source), position_(0), line_(1), file_(0)
	{
		files_.push_back("");
	}

	// False, with the reason in error, for what no token of the language starts with.
	bool next(token* out, std::string* error)
	{
		if (!skip_blanks_and_comments(error))
			return false;
		out->line = line_;
		out->file = file_;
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
	int file() const { return file_; }
	// The name a line marker gave the file, by its number; "" for the file read, whose text
	// no marker named.
	const std::string& file_name(int file) const { return files_[size_t(file)]; }

private:
	bool skip_blanks_and_comments(std::string* error)
	{
		while (position_ < source_.size()) {
			char c = source_[position_];
			if (c == '#' && (position_ == 0 || source_[position_ - 1] == '\n') &&
				read_line_marker()) {
				continue;
			} else if (c == '\n') {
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

	// A line of the C preprocessor's own at the start of a line: a line marker, "# LINE
	// "FILE" FLAGS..." or "#line LINE "FILE"", after which the text is that line of that
	// file; or a #pragma, which is left out. Anything else is left to the lexer (a type
	// code such as #'MIMS' may start a line).
	bool read_line_marker()
	{
		size_t end = source_.find('\n', position_);
		if (end == std::string::npos)
			end = source_.size();
		std::string text = source_.substr(position_, end - position_);
		size_t at = 1;
		if (text.compare(0, 7, "#pragma") == 0 &&
			(text.size() == 7 || isspace((unsigned char)text[7]))) {
			position_ = end;
			return true;
		}
		bool spelled = text.compare(0, 5, "#line") == 0;
		if (spelled)
			at = 5;
		size_t blanks = at;
		while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
			at++;
		if (at == blanks || at >= text.size() || !isdigit((unsigned char)text[at]))
			return false;
		uint64 number = 0;
		while (at < text.size() && isdigit((unsigned char)text[at])) {
			number = number * 10 + uint64(text[at++] - '0');
			if (number > 0x7fffffff)
				return false;
		}
		std::string name;
		bool named = false;
		while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
			at++;
		if (at < text.size() && text[at] == '"') {
			// The name as the preprocessor writes it: \\ and \" escaped.
			for (at++; at < text.size() && text[at] != '"'; at++) {
				if (text[at] == '\\' && at + 1 < text.size())
					at++;
				name += text[at];
			}
			if (at >= text.size())
				return false;
			named = true;
			at++;
		}
		// Flags, digits apart.
		for (; at < text.size(); at++) {
			if (!isdigit((unsigned char)text[at]) && text[at] != ' ' && text[at] != '\t')
				return false;
		}
		if (named) {
			files_.push_back(name);
			file_ = int(files_.size() - 1);
		}
		line_ = int(number);
		position_ = end < source_.size() ? end + 1 : end;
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
			for (size_t i = 1; i <= 4; i++) {
				*value = (*value << 8) | (unsigned char)source_[position_ + i];
				line_ += source_[position_ + i] == '\n';
			}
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
			if (escape == '\0') {
				*error = "a backslash before a NUL byte";
				return false;
			}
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
		// Only the literal's own bytes are looked at, so that many literals on one line cost
		// what they hold.
		if (end == std::string::npos ||
			memchr(source_.data() + position_, '\n', end - position_) != NULL) {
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
	int file_;
	std::vector<std::string> files_;
};

#endif
