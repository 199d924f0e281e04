#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <Rect.h>
#include <SupportDefs.h>
#include <TypeConstants.h>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct entry_ref;

// Named, typed fields in the order they were added, each holding one or more items.
class BMessage
{
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	virtual ~BMessage();

	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = NULL) const;
	// The field at index among those of typeRequested (B_ANY_TYPE for all). nameFound points
	// into the message and is valid while the field exists.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound = NULL) const;
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	status_t MakeEmpty();

	// Lists every field with its name, type, item count and values on standard output.
	void PrintToStream() const;

	// B_BAD_VALUE for an item of no bytes (one arrives only in a flattened message).
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);
	status_t AddRect(const char* name, BRect rect);
	status_t AddInt32(const char* name, int32 value);
	status_t AddString(const char* name, const char* string);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);

	// Removing the last item of a field removes the field.
	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);

	// data points into the message and stays valid while the message lives unchanged. A find
	// that fails resets what it would have given: NULL, 0, BRect(), entry_ref() or an empty
	// message.
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindData(
		const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	// The flattened form is the host's own versioned byte format. Flatten gives
	// B_BUFFER_OVERFLOW for a buffer smaller than FlattenedSize(), Unflatten B_NOT_A_MESSAGE
	// for bytes that do not start as a message. Unflatten trusts the
	// buffer to hold a whole message, as the platform's does; the host's bounded reader is in
	// HostMessage.h.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Unflatten(const char* flatBuffer);

private:
	// The items of a field in order. Removing the first is cheap, as a program that takes
	// its refs one by one from the front does.
	class item_list
	{
	public:
		typedef std::vector<std::vector<char>>::const_iterator const_iterator;
		size_t size() const { return items_.size() - first_; }
		bool empty() const { return size() == 0; }
		const std::vector<char>& operator[](size_t index) const { return items_[first_ + index]; }
		const std::vector<char>& front() const { return items_[first_]; }
		const_iterator begin() const { return items_.begin() + ptrdiff_t(first_); }
		const_iterator end() const { return items_.end(); }
		void push_back(std::vector<char> item) { items_.push_back(std::move(item)); }
		void erase(size_t index);

	private:
		std::vector<std::vector<char>> items_;
		size_t first_ = 0;
	};

	struct field
	{
		std::string name;
		type_code type;
		bool fixed_size;
		item_list items;
	};
	// A list, so that adding or removing a field never moves the others; the index finds a
	// field by its name, which it views in the field itself.
	typedef std::list<field> field_list;
	typedef std::unordered_map<std::string_view, field_list::iterator> field_index;

	const field* find_field(const char* name) const;
	field* find_field(const char* name);
	void erase_field(const field* target);
	void rebuild_index();
	status_t find_item(
		const char* name, type_code type, int32 index, const std::vector<char>** item) const;
	void print_fields(int depth) const;
	// Writes the flattened form to out, which takes u32() and put(); false once a put fails.
	template <typename Sink> bool flatten_to(Sink& out) const;
	// Reads a flattened message from the first size bytes of data; with whole, bytes after
	// the message are damage.
	status_t unflatten_from(const char* data, size_t size, bool whole);

	friend class host_message_io;

	field_list fields_;
	field_index index_;
};

#endif
