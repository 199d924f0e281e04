/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "RdefParser.h"

#include <AppFileInfo.h>
#include <Message.h>
#include <Mime.h>
#include <Roster.h>
#include <TypeConstants.h>

#include <cstring>

#include "HostResources.h"
#include "RdefLexer.h"
#include "ToolText.h"

namespace {

// Turns the text of a resource definition into compiled_resource records by recursive descent with
// one token of lookahead. The lexer feeds current_, each parsing method starts on the first token
// of its construct and on success leaves current_ on the token after it, so the methods chain
// without backing up. parse loops over the declarations, parse_resource reads the head and merges
// it with the defaults that parse_data chooses from the data's keyword. A method that returns
// false has already left the message, line and file number in the parser's members, and parse
// turns these into the one error text the caller sees.
struct named_constant
{
	const char* name;
	uint64 value;
};

// The only names parse_integer_expression accepts. The spelling in a definition can differ from
// the platform's constant: B_APPV_BETA yields the value of B_BETA_VERSION.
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

// The longest name of a message field, terminating NUL included, as on the platform.
const size_t field_name_length = 255;

// Parses one definition text. The lexer keeps a reference to source rather than a copy, so the
// string must outlive the parser.
class parser
{
public:
	parser(const std::string& file, const std::string& source) : file_(file), lexer_(source) {}

	// Appends the file's resources, whose types and ids are added to seen; false with the
	// message in error at the first thing refused.
	bool parse(std::vector<compiled_resource>* resources,
		std::set<std::pair<type_code, int32>>* seen, std::string* error)
	{
		// Loads the first token, since the other methods expect current_ to be filled. A text of
		// blanks and comments alone gives the end token here and succeeds with nothing appended.
		if (!advance())
			return report(error);
		while (current_.kind != token::end) {
			compiled_resource resource;
			if (!parse_resource(&resource))
				return report(error);
			// The insert both tests for and records the pair. Because seen belongs to the caller,
			// a clash with a resource of an earlier definition is caught too; the name plays no
			// part in it.
			if (!seen->insert({resource.type, resource.id}).second) {
				message_ = "a second resource of type '" + type_code_text(resource.type) +
					"' and id " + std::to_string(resource.id);
				// By now current_ is past the ';' and may be in another file, so the place comes
				// from where the declaration started.
				line_ = resource.line;
				file_number_ = resource_file_;
				return report(error);
			}
			// Resources appended before a later failure stay in the caller's vector, and their
			// keys stay in seen.
			resources->push_back(std::move(resource));
		}
		return true;
	}

private:
	// Builds the "FILE:LINE: message" text from the recorded failure. A file named by a line
	// marker takes precedence; the name given to the constructor serves while no marker has named
	// one.
	bool report(std::string* error)
	{
		const std::string& named = lexer_.file_name(file_number_);
		*error = (named.empty() ? file_ : named) + ":" + std::to_string(line_) + ": " + message_;
		return false;
	}

	// Records a refusal at the current token and returns false, so that callers can return its
	// result. It must run before any further advance, or the place would be that of a later token.
	bool fail(const std::string& message)
	{
		message_ = message;
		line_ = current_.line;
		file_number_ = current_.file;
		return false;
	}

	// Replaces current_ with the next token. When the lexer refuses the text there is no whole
	// token to blame, so the place is where the lexer stopped.
	bool advance()
	{
		std::string lex_error;
		if (!lexer_.next(&current_, &lex_error)) {
			message_ = lex_error;
			line_ = lexer_.line();
			file_number_ = lexer_.file();
			return false;
		}
		return true;
	}

	// The kind is compared as well as the text, because a string literal "}" has the same text as
	// the symbol.
	bool is_symbol(const char* symbol) const
	{
		return current_.kind == token::symbol && current_.text == symbol;
	}

	// Keywords arrive as plain identifiers; a quoted "array" is a string and does not match.
	bool is_word(const char* word) const
	{
		return current_.kind == token::identifier && current_.text == word;
	}

	// Names the current token for an "expected ..., found ..." message. Literals are described by
	// kind only, so their bytes never enter the message.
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

	// Consumes the symbol if it is there. False can also mean that the symbol matched but the
	// token after it could not be read.
	bool expect_symbol(const char* symbol)
	{
		if (!is_symbol(symbol))
			return fail(std::string("expected '") + symbol + "', found " + describe_current());
		return advance();
	}

	// Reads "resource", an optional head in parentheses, an optional type code, the data and the
	// closing ';'. The head is either a type code alone, or an id, a name, or an id and a name
	// separated by a comma.
	bool parse_resource(compiled_resource* resource)
	{
		resource->line = current_.line;
		resource_file_ = current_.file;
		if (current_.kind == token::identifier &&
			(current_.text == "enum" || current_.text == "type" || current_.text == "import" ||
				current_.text == "archive"))
			return fail("'" + current_.text + "' statements are not supported here");
		if (!is_word("resource"))
			return fail("expected 'resource', found " + describe_current());
		if (!advance())
			return false;

		// These flags tell a value that was written from one left out, which the values cannot: an
		// id of 0 or a name of "" is kept as given, not replaced by a default.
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
					// Ids run from 0 to 2147483647, so the later conversion to int32 keeps the
					// value.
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
				// Both ways to a name, after an id or alone, meet here with the string still in
				// current_.
				if (has_name) {
					if (current_.text.find('\0') != std::string::npos)
						return fail("a resource name holds no NUL");
					if (current_.text.size() > host_resources::max_name_length)
						return fail("a resource name holds at most " +
							std::to_string(host_resources::max_name_length) +
							" bytes, as the platform reads it");
					name = current_.text;
					if (!advance())
						return false;
				}
				if (!expect_symbol(")"))
					return false;
			}
		}
		// A type code may follow the head, bare or in parentheses of its own. If the head already
		// held one, a second is left for parse_data, which refuses it as not being data.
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

		// The data goes into a record of its own so that its defaults cannot overwrite what the
		// head gave. For example, resource(7) large_icon ... keeps id 7 but takes the type and the
		// name BEOS:L:STD_ICON from the table.
		compiled_resource data;
		if (!parse_data(&data))
			return false;
		resource->type = has_type ? type : data.type;
		resource->id = has_id ? int32(id) : data.id;
		resource->name = has_name ? name : data.name;
		resource->data = data.data;
		return expect_symbol(";");
	}

	// Fills in the data together with the type, id and name to use where the head gives none. The
	// id is 1 unless a built-in type sets another; the name stays empty for strings, raw data and
	// arrays.
	bool parse_data(compiled_resource* data)
	{
		data->id = 1;
		if (current_.kind == token::string) {
			data->type = B_STRING_TYPE;
			// The terminating NUL is part of the stored value: "abc" becomes four bytes and ""
			// becomes one.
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
		// The built-in types: what a resource of each is stored as when no id, name or type
		// code is given, and what reads its data.
		struct builtin_type
		{
			const char* keyword;
			type_code type;
			int32 id;
			const char* name;
			// The method that reads the data. It is called with current_ already past the keyword.
			bool (parser::*parse)(std::string* out);
		};
		static const builtin_type builtin_types[] = {
			{"app_signature", B_MIME_STRING_TYPE, 1, "BEOS:APP_SIG", &parser::parse_signature},
			{"app_flags", 0x41505046 /* 'APPF' */, 1, "BEOS:APP_FLAGS", &parser::parse_flags},
			{"app_version", 0x41505056 /* 'APPV' */, 1, "BEOS:APP_VERSION", &parser::parse_version},
			{"large_icon", B_LARGE_ICON_TYPE, 101, "BEOS:L:STD_ICON", &parser::parse_large_icon},
			{"mini_icon", B_MINI_ICON_TYPE, 101, "BEOS:M:STD_ICON", &parser::parse_mini_icon},
			{"file_types", B_MESSAGE_TYPE, 1, "BEOS:FILE_TYPES", &parser::parse_file_types},
		};
		for (const builtin_type& builtin : builtin_types) {
			if (current_.text != builtin.keyword)
				continue;
			data->type = builtin.type;
			data->id = builtin.id;
			data->name = builtin.name;
			if (!advance())
				return false;
			return (this->*builtin.parse)(&data->data);
		}
		return fail("'" + current_.text + "' is not a type that is supported here");
	}

	bool parse_large_icon(std::string* out) { return parse_icon(B_LARGE_ICON, "large_icon", out); }
	bool parse_mini_icon(std::string* out) { return parse_icon(B_MINI_ICON, "mini_icon", out); }

	// Stores the signature with its terminating NUL. The length test uses >= so that text and NUL
	// together fit in B_MIME_TYPE_LENGTH bytes.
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
		// Each round takes one operand, and a '|' demands another, so "1 | 4" gives 5 while "1 |"
		// is refused. The range is not checked here; parse_uint32 does that on the combined value.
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

	// Evaluates an expression that must fit in 32 bits: 0xffffffff passes, 0x100000000 is refused.
	// what names the value in the message.
	bool parse_uint32(uint32* out, const std::string& what)
	{
		// Evaluating the expression moves current_ beyond it, so the start is kept for the range
		// error.
		int line = current_.line, file = current_.file;
		uint64 value;
		if (!parse_integer_expression(&value))
			return false;
		if (value > 0xffffffffu) {
			line_ = line;
			file_number_ = file;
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
		// The bytes are copied as they lie in memory, so the resource has the byte order of the
		// machine that runs this code.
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

	// One version record: { fields }, each by name or in order.
	bool parse_version_record(version_info* out)
	{
		version_info version;
		// Fields the definition leaves out stay zero, so "{ }" is accepted and gives an all-zero
		// record.
		memset(&version, 0, sizeof(version));
		// Maps each field's name to its place in version. Exactly one of number and text is set
		// and decides how the value is read; the order of the rows is the order in which unnamed
		// values are assigned.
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
		bool filled[field_count] = {};
		while (!is_symbol("}")) {
			// Fields are filled by name, or where no name is given the first field not yet
			// filled, as in the platform's compiler.
			const field* target = NULL;
			// An identifier that is no field name is not an error yet: it may be a constant such
			// as B_APPV_BETA, given as the value of the next unnamed field.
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
				// Fields already set by name are skipped. In { minor = 3, 1, 2, B_APPV_BETA } the
				// 1 goes to major, the 2 to middle, and the constant passes over minor to variety.
				while (next_field < field_count && filled[next_field])
					next_field++;
				if (next_field >= field_count)
					return fail("app_version has no field for " + describe_current());
				target = &fields[next_field];
			}
			// target points into fields, so the difference is its index. Naming a field again is
			// allowed, and the later value replaces the earlier.
			filled[target - fields] = true;
			if (target->number != NULL) {
				if (!parse_uint32(target->number, target->name))
					return false;
			} else {
				std::string text;
				int line = current_.line, file = current_.file;
				if (!parse_text(&text, target->name))
					return false;
				// A text as long as the buffer is refused, which leaves at least one zero byte
				// after the copy as its terminator.
				if (text.size() >= target->text_size) {
					line_ = line;
					file_number_ = file;
					message_ = std::string(target->name) + " holds " + std::to_string(text.size()) +
						" bytes; it has room for " + std::to_string(target->text_size - 1);
					return false;
				}
				// Clearing the whole buffer keeps the tail of a longer earlier text out when the
				// field is given twice.
				memset(target->text, 0, target->text_size);
				memcpy(target->text, text.data(), text.size());
			}
			// Commas are required between fields, and one before the closing brace is refused.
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
		*out = version;
		return true;
	}

	// app_version as a resource of its own is one record, as the platform's compiler writes
	// it; the application's and the system's records together are an array of two.
	bool parse_version(std::string* out)
	{
		version_info version;
		if (!parse_version_record(&version))
			return false;
		out->assign(reinterpret_cast<const char*>(&version), sizeof(version));
		return true;
	}

	// array { ITEM ... } or RAW: the bytes of every item, raw data or a version record,
	// concatenated.
	bool parse_array(std::string* out)
	{
		// Items are appended below, so the output has to start empty.
		out->clear();
		// Raw data without "array" is the whole value. The lexer has already joined neighbouring
		// raw literals into this one token.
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
			// A comma between items is optional. A leading one, or one before '}', reaches the raw
			// data test below and is refused there.
			if (!first && is_symbol(",")) {
				if (!advance())
					return false;
			}
			if (is_word("app_version")) {
				version_info version;
				if (!advance() || !parse_version_record(&version))
					return false;
				out->append(reinterpret_cast<const char*>(&version), sizeof(version));
				first = false;
				continue;
			}
			if (current_.kind != token::raw)
				return fail("an array here holds raw data ($\"...\") and app_version records, "
							"found " +
					describe_current());
			*out += current_.text;
			first = false;
			if (!advance())
				return false;
		}
		return advance();
	}

	// Reads the bytes as an array does, then insists on one byte for each pixel: 32 x 32 = 1024
	// for a large icon and 16 x 16 = 256 for a mini icon.
	bool parse_icon(int32 side, const std::string& keyword, std::string* out)
	{
		// Kept for the size error, which is only known once the whole array has been consumed.
		int line = current_.line, file = current_.file;
		if (current_.kind != token::raw && !is_word("array"))
			return fail(keyword + " takes an array of raw data, found " + describe_current());
		if (!parse_array(out))
			return false;
		size_t expected = size_t(side) * size_t(side);
		if (out->size() != expected) {
			line_ = line;
			file_number_ = file;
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
			// Without a number in parentheses, what keeps the value BMessage gave it on
			// construction.
			types.what = what;
		}
		if (is_symbol("{")) {
			if (!advance())
				return false;
			while (!is_symbol("}")) {
				if (current_.kind != token::string)
					return fail("expected a field's name, found " + describe_current());
				std::string name = current_.text;
				// The name and the string are handed over as C strings, which end at their first
				// NUL, so one inside either is refused rather than cutting the text short. The
				// longest name is 254 bytes.
				if (name.empty() || name.size() >= field_name_length ||
					name.find('\0') != std::string::npos)
					return fail("a field name of file_types is 1 to " +
						std::to_string(field_name_length - 1) + " bytes, without NUL");
				if (!advance() || !expect_symbol("="))
					return false;
				if (current_.kind != token::string)
					return fail(
						"a field of file_types here holds a string, found " + describe_current());
				if (current_.text.find('\0') != std::string::npos)
					return fail("a string of file_types holds no NUL");
				// A field name that is repeated adds a further string to the same field, which is
				// how a list of types is written.
				types.AddString(name.c_str(), current_.text.c_str());
				if (!advance())
					return false;
				// Unlike in a version record, a comma before '}' is accepted, since the loop tests
				// for the brace again after it.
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
		// The resource holds the message in its flattened form, so the buffer is sized by the
		// message itself before it is written.
		std::vector<char> flat(size_t(types.FlattenedSize()));
		if (types.Flatten(flat.data(), ssize_t(flat.size())) != B_OK)
			return fail("file_types cannot be flattened");
		out->assign(flat.data(), flat.size());
		return true;
	}

	// The name used in errors until a line marker supplies another.
	std::string file_;
	lexer lexer_;
	// The one token of lookahead: read from the lexer but not yet consumed.
	token current_;
	// The pending refusal, meaningful only after a method has returned false; line_ and
	// file_number_ belong to it.
	std::string message_;
	int line_ = 0;
	// The file of line_, by the lexer's numbers.
	int file_number_ = 0;
	// The file of the resource being parsed.
	int resource_file_ = 0;
};

} // namespace

bool parse_definition(const std::string& file, const std::string& source,
	std::vector<compiled_resource>* resources, std::set<std::pair<type_code, int32>>* seen,
	std::string* error)
{
	// The parser lives only for this call, so its reference to source stays valid throughout.
	return parser(file, source).parse(resources, seen, error);
}
