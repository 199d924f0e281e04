/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <File.h>
#include <Resources.h>

#include "ByteIo.h"
#include "HostResources.h"
#include "HostStatus.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// The platform's resource format. The resources are a 68-byte header, an index (its own
// 132-byte header, then one entry of offset and size per resource, padded to a multiple of
// 0x600 bytes), a section of 0x168 bytes that nothing reads, the resources' data back to
// back, and a table of their types, ids and names that ends in a check sum. Every offset is
// relative to the start of the header. Unused words of the index and the unused section hold
// a pattern that depends only on their offset, which also marks the end of the index.
// A resource file is "RS\0\0" and the resources; in an ELF file they start at the aligned end
// of its data. Integers are in the byte order the header's magic shows; this writer writes
// them little-endian, as the platform's tools do.

namespace {

const uint32 resources_magic = 0x444f1000;
const uint32 header_size = 68;
const uint32 index_offset = 0x44;
const uint32 index_header_size = 132;
const uint32 index_entry_size = 12;
const uint32 index_granule = 0x600;
const uint32 unused_section_size = 0x168;
const uint32 info_table_offset_field = 120;
const char resource_file_magic[4] = {'R', 'S', '\0', '\0'};
const size_t resource_file_magic_size = 4;
// The container header of a PowerPC resource file, before its resources.
const uint64 ppc_resource_file_offset = 0x28;
// An ELF32 file's resources are aligned to its largest segment alignment, up to this.
const uint64 max_elf32_alignment = 10 * 1024 * 1024;

uint32 index_size_for(uint64 count)
{
	uint64 used = index_header_size + index_entry_size * count;
	return uint32((used + index_granule - 1) / index_granule * index_granule);
}

// The word of the pattern at that offset (a multiple of 4).
uint32 unused_word_at(uint64 offset)
{
	switch (offset / 4 % 3) {
	case 0:
		return 0xffffffff;
	case 1:
		return 0x000003e9;
	default:
		return 0;
	}
}

uint32 swap32(uint32 value)
{
	return (value >> 24) | ((value >> 8) & 0xff00) | ((value << 8) & 0xff0000) | (value << 24);
}

// Integers in the byte order of the resources being read.
struct byte_order
{
	bool big;

	uint16 u16(const unsigned char* p) const
	{
		return big ? uint16(p[0] << 8 | p[1]) : uint16(p[1] << 8 | p[0]);
	}
	uint32 u32(const unsigned char* p) const
	{
		uint32 little = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
		return big ? swap32(little) : little;
	}
	uint64 u64(const unsigned char* p) const
	{
		uint64 low = u32(p), high = u32(p + 4);
		return big ? low << 32 | high : high << 32 | low;
	}
	// A field of 4 or 8 bytes, by the ELF class.
	uint64 word(const unsigned char* p, bool wide) const { return wide ? u64(p) : u32(p); }
};

void put_u32(char* out, uint32 value)
{
	encode_u32(value, out);
}

void append_u32(std::string* out, uint32 value)
{
	char bytes[4];
	encode_u32(value, bytes);
	out->append(bytes, 4);
}

// The check sum of the table of types, ids and names: its bytes as big-endian 32-bit
// numbers, a last group of fewer bytes as a number of that many bytes, added.
uint32 check_sum(const unsigned char* data, size_t size)
{
	uint32 sum = 0;
	for (size_t at = 0; at < size; at += 4) {
		uint32 group = 0;
		for (size_t i = at; i < at + 4 && i < size; i++)
			group = group << 8 | data[i];
		sum += group;
	}
	return sum;
}

bool read_exactly(int fd, uint64 offset, void* buffer, size_t size)
{
	char* out = static_cast<char*>(buffer);
	while (size > 0) {
		ssize_t got = pread_retrying(fd, out, size, off_t(offset));
		if (got <= 0)
			return false;
		out += got;
		offset += uint64(got);
		size -= size_t(got);
	}
	return true;
}

// What a reader refused, and why in words.
struct refusal
{
	status_t status;
	const char* reason;
};

const refusal accepted = {B_OK, NULL};

// Where the resources of an ELF file start: the end of everything its headers describe,
// rounded up as the platform rounds it. At or past the end of the file, it has none.
refusal elf_resources_offset(int fd, uint64 file_size, uint64* offset, bool* big)
{
	const refusal broken = {
		B_IO_ERROR, "it is not a program or add-on file (its ELF headers point outside it)"};
	unsigned char header[64];
	if (file_size < 52 || !read_exactly(fd, 0, header, file_size < 64 ? 52 : 64))
		return {B_IO_ERROR, "it is not a program or add-on file (it ends inside its ELF header)"};
	unsigned char elf_class = header[4], encoding = header[5], version = header[6];
	if (version != 1 || (encoding != 1 && encoding != 2) || (elf_class != 1 && elf_class != 2))
		return {B_UNSUPPORTED,
			"it is not a program or add-on file (an ELF file of an unknown class, byte order or "
			"version)"};
	bool wide = elf_class == 2;
	if (wide && file_size < 64)
		return {B_IO_ERROR, "it is not a program or add-on file (it ends inside its ELF header)"};
	byte_order order{encoding == 2};
	*big = order.big;
	uint64 program_headers = order.word(header + (wide ? 32 : 28), wide);
	uint64 section_headers = order.word(header + (wide ? 40 : 32), wide);
	const unsigned char* sizes = header + (wide ? 52 : 40);
	uint64 header_bytes = order.u16(sizes);
	uint64 program_entry = order.u16(sizes + 2), program_count = order.u16(sizes + 4);
	uint64 section_entry = order.u16(sizes + 6), section_count = order.u16(sizes + 8);
	if (header_bytes < (wide ? 64u : 52u) || header_bytes > 96)
		return {B_IO_ERROR,
			"it is not a program or add-on file (its ELF header gives a wrong size of itself)"};
	uint64 end = header_bytes, alignment = 1;

	if (program_headers != 0) {
		uint64 entry_size = wide ? 56 : 32;
		if (program_headers < header_bytes || program_entry < entry_size ||
			program_headers > file_size ||
			program_count * program_entry > file_size - program_headers)
			return broken;
		end = std::max(end, program_headers + program_count * program_entry);
		for (uint64 i = 0; i < program_count; i++) {
			unsigned char entry[56];
			if (!read_exactly(fd, program_headers + i * program_entry, entry, entry_size))
				return broken;
			if (order.u32(entry) == 0) // PT_NULL
				continue;
			uint64 at = order.word(entry + (wide ? 8 : 4), wide);
			uint64 size = order.word(entry + (wide ? 32 : 16), wide);
			uint64 align = order.word(entry + (wide ? 48 : 28), wide);
			if (at > file_size || size > file_size - at)
				return broken;
			end = std::max(end, at + size);
			alignment = std::max(alignment, align);
		}
	}
	if (section_headers != 0) {
		uint64 entry_size = wide ? 64 : 40;
		if (section_headers < header_bytes || section_entry < entry_size ||
			section_headers > file_size ||
			section_count * section_entry > file_size - section_headers)
			return broken;
		end = std::max(end, section_headers + section_count * section_entry);
		for (uint64 i = 0; i < section_count; i++) {
			unsigned char entry[64];
			if (!read_exactly(fd, section_headers + i * section_entry, entry, entry_size))
				return broken;
			uint32 type = order.u32(entry + 4);
			if (type == 0 || type == 8) // SHT_NULL, SHT_NOBITS
				continue;
			uint64 at = order.word(entry + (wide ? 24 : 16), wide);
			uint64 size = order.word(entry + (wide ? 32 : 20), wide);
			if (at < header_bytes || at > file_size || size > file_size - at)
				return broken;
			end = std::max(end, at + size);
		}
	}
	if (wide) {
		alignment = 8;
	} else {
		if (alignment > max_elf32_alignment)
			return {B_IO_ERROR,
				"it is not a program or add-on file (its ELF segments are aligned to more than 10 "
				"MiB)"};
		alignment = std::max<uint64>(alignment, 32);
	}
	*offset = (end + alignment - 1) / alignment * alignment;
	return accepted;
}

constexpr type_code four_characters(const char (&code)[5])
{
	return type_code(uint8(code[0])) << 24 | type_code(uint8(code[1])) << 16 |
		type_code(uint8(code[2])) << 8 | type_code(uint8(code[3]));
}

// The types whose data the platform swaps from the file's byte order to the host's: the
// size of their words and how many of them (0 for all).
struct swapped_type
{
	type_code type;
	size_t word;
	size_t words;
};

const swapped_type swapped_types[] = {
	{four_characters("SHRT"), 2, 0},
	{four_characters("USHT"), 2, 0},
	{four_characters("LONG"), 4, 0},
	{four_characters("ULNG"), 4, 0},
	{four_characters("FLOT"), 4, 0},
	{four_characters("TIME"), 4, 0},
	{four_characters("RECT"), 4, 0},
	{four_characters("BPNT"), 4, 0},
	{four_characters("MSNG"), 4, 3},
	{four_characters("APPV"), 4, 5},
	{four_characters("LLNG"), 8, 0},
	{four_characters("ULLG"), 8, 0},
	{four_characters("DBLE"), 8, 0},
	{four_characters("OFFT"), 8, 0},
	{four_characters("SIZT"), 8, 0},
	{four_characters("SSZT"), 8, 0},
	{four_characters("PNTR"), 8, 0},
};

void swap_data(type_code type, std::vector<char>* data)
{
	for (const swapped_type& swapped : swapped_types) {
		if (swapped.type != type)
			continue;
		size_t count = data->size() / swapped.word;
		if (swapped.words != 0)
			count = std::min(count, swapped.words);
		for (size_t i = 0; i < count; i++) {
			char* at = data->data() + i * swapped.word;
			for (size_t low = 0, high = swapped.word - 1; low < high; low++, high--)
				std::swap(at[low], at[high]);
		}
		return;
	}
}

struct index_entry
{
	uint32 offset;
	uint32 size;
	bool named;
};

struct parsed_info
{
	type_code type;
	int32 id;
	std::string name;
};

} // namespace

BResources::BResources()
	: places_made_(false), fd_(-1), resources_offset_(0), is_elf_(false), read_only_(false),
	  changed_(false), damage_(NULL)
{
}

BResources::BResources(const BFile* file, bool clobber) : BResources()
{
	SetTo(file, clobber);
}

BResources::~BResources()
{
	Unset();
}

void BResources::forget_places()
{
	places_.clear();
	places_made_ = false;
}

void BResources::forget_file()
{
	resources_.clear();
	forget_places();
	if (fd_ >= 0)
		close(fd_);
	fd_ = -1;
	resources_offset_ = 0;
	is_elf_ = false;
	changed_ = false;
}

void BResources::Unset()
{
	if (changed_ && fd_ >= 0 && !read_only_)
		Sync();
	forget_file();
	read_only_ = false;
	damage_ = NULL;
}

status_t BResources::InitCheck() const
{
	return B_OK;
}

status_t BResources::SetTo(const BFile* file, bool clobber)
{
	Unset();
	if (file == NULL)
		return B_OK;
	status_t status = file->InitCheck();
	if (status == B_OK) {
		// The file keeps its own descriptor; ours lives as long as these resources.
		int fd = const_cast<BFile*>(file)->Dup();
		if (fd < 0)
			status = fd == -1 ? B_FILE_ERROR : status_t(fd);
		else
			fd_ = fd;
	}
	// Resources lie only in a plain file: a FIFO or a device would be waited on for ever,
	// or read without end.
	struct stat st;
	if (status == B_OK && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)))
		status = B_BAD_VALUE;
	if (status == B_OK) {
		read_only_ = !file->IsWritable();
		status = read_resources(clobber);
	}
	if (status != B_OK) {
		forget_file();
		read_only_ = true;
	}
	return status;
}

status_t BResources::SetTo(const char* path, bool clobber)
{
	Unset();
	BFile file(path, B_READ_WRITE);
	if (file.InitCheck() != B_OK)
		file.SetTo(path, B_READ_ONLY);
	if (file.InitCheck() != B_OK) {
		read_only_ = true;
		return file.InitCheck();
	}
	return SetTo(&file, clobber);
}

status_t BResources::read_resources(bool clobber)
{
	struct stat st;
	if (fstat(fd_, &st) != 0)
		return status_from_errno(errno);
	uint64 file_size = uint64(st.st_size);
	bool big = false, has_resources = false;
	refusal container = accepted;
	resources_offset_ = resource_file_magic_size;
	unsigned char magic[8] = {0, 0, 0, 0, 0, 0, 0, 0};
	if (file_size == 0) {
		// An empty file has no resources; written, it becomes a resource file.
	} else if (file_size < 4 || !read_exactly(fd_, 0, magic, 4)) {
		container = {B_IO_ERROR, "it is not a program or add-on file"};
	} else if (memcmp(magic,
				   "\x7f"
				   "ELF",
				   4) == 0) {
		is_elf_ = true;
		container = elf_resources_offset(fd_, file_size, &resources_offset_, &big);
		// There is no clobbering a program whose headers cannot be read.
		if (container.status != B_OK) {
			damage_ = container.reason;
			return container.status;
		}
		has_resources = resources_offset_ < file_size;
	} else if (magic[0] == 'R' && magic[1] == 'S') {
		// "RS" and any other two bytes is a resource file without resources.
		has_resources = magic[2] == 0 && magic[3] == 0;
	} else if (memcmp(magic, "Joy!", 4) == 0 && file_size >= 8 &&
		read_exactly(fd_, 4, magic + 4, 4) && memcmp(magic + 4, "resf", 4) == 0) {
		resources_offset_ = ppc_resource_file_offset;
		big = true;
		has_resources = resources_offset_ < file_size;
	} else {
		container = {B_IO_ERROR, "it is not a program or add-on file"};
	}

	if (clobber) {
		if (container.status != B_OK)
			resources_offset_ = resource_file_magic_size;
		if (read_only_)
			return B_NOT_ALLOWED;
		// What the file holds there, or what it is, makes way for no resources at once.
		resources_.clear();
		forget_places();
		changed_ = true;
		return Sync();
	}
	if (container.status != B_OK) {
		damage_ = container.reason;
		return container.status;
	}
	if (!has_resources)
		return B_OK;

	refusal parsed = accepted;
	try {
		uint64 base = resources_offset_;
		uint64 part_size = file_size - base;
		auto damaged = [&](status_t status, const char* reason) {
			parsed = {status, reason};
			return false;
		};
		auto parse = [&]() -> bool {
			unsigned char header[header_size];
			if (part_size < header_size || !read_exactly(fd_, base, header, header_size))
				return damaged(
					B_ERROR, "its resources are damaged (the file ends inside their header)");
			byte_order order{big};
			if (order.u32(header) != resources_magic) {
				order.big = !order.big;
				if (order.u32(header) != resources_magic)
					return damaged(B_IO_ERROR,
						"its resources are damaged (they do not start with their magic number)");
			}
			big = order.big;
			uint32 count = order.u32(header + 4);
			if (count > host_resources::max_resource_count)
				return damaged(B_IO_ERROR,
					"its resources are damaged (they claim more than the 10000 a file holds)");
			uint32 index_size = index_size_for(count);
			if (order.u32(header + 8) != index_offset ||
				order.u32(header + 12) != index_offset + index_size)
				return damaged(B_IO_ERROR,
					"its resources are damaged (their header gives a wrong size of their index)");
			std::unique_ptr<unsigned char[]> index(new unsigned char[index_size]);
			if (part_size < uint64(index_offset) + index_size ||
				!read_exactly(fd_, base + index_offset, index.get(), index_size))
				return damaged(
					B_IO_ERROR, "its resources are damaged (the file ends inside their index)");
			const unsigned char* index_header = index.get();
			if (order.u32(index_header) != index_offset ||
				order.u32(index_header + 4) != index_size ||
				order.u32(index_header + 12) != index_offset + index_size ||
				order.u32(index_header + 16) != unused_section_size)
				return damaged(
					B_IO_ERROR, "its resources are damaged (their index gives wrong sizes)");
			uint32 info_offset = order.u32(index_header + info_table_offset_field);
			uint32 info_size = order.u32(index_header + info_table_offset_field + 4);
			if (uint64(info_offset) + info_size > part_size)
				return damaged(B_IO_ERROR,
					"its resources are damaged (their table of names ends past the file)");

			// The entries up to the first that holds the pattern; past the header's count
			// also up to one that ends past the file, which before the count is damage.
			std::vector<index_entry> entries;
			for (uint32 at = index_header_size; at + index_entry_size <= index_size;
				 at += index_entry_size) {
				const unsigned char* entry = index.get() + at;
				uint64 relative = index_offset + at;
				if (order.u32(entry) == unused_word_at(relative) &&
					order.u32(entry + 4) == unused_word_at(relative + 4) &&
					order.u32(entry + 8) == unused_word_at(relative + 8))
					break;
				uint32 offset = order.u32(entry), size = order.u32(entry + 4);
				if (uint64(offset) + size > part_size) {
					if (entries.size() < count)
						return damaged(B_IO_ERROR,
							"its resources are damaged (the data of one ends past the file)");
					break;
				}
				entries.push_back({offset, size, false});
			}

			std::unique_ptr<unsigned char[]> table(new unsigned char[size_t(info_size) + 1]);
			if (!read_exactly(fd_, base + info_offset, table.get(), info_size))
				return damaged(B_IO_ERROR,
					"its resources are damaged (their table of names ends past the file)");
			size_t table_end = info_size;
			// A table that ends in 0 has its check sum before that; otherwise it has none.
			if (info_size >= 8 && order.u32(table.get() + info_size - 4) == 0) {
				table_end = info_size - 8;
				if (check_sum(table.get(), table_end) != order.u32(table.get() + table_end))
					return damaged(B_IO_ERROR,
						"its resources are damaged (the check sum of their table of names is "
						"wrong)");
			}
			const char* bad_table =
				"its resources are damaged (their table of types, ids and names does not parse)";
			const unsigned char separator[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
			std::vector<parsed_info> infos(entries.size());
			size_t at = 0;
			bool empty_table = table_end == 8 && memcmp(table.get(), separator, 8) == 0;
			while (!empty_table && at < table_end) {
				if (table_end - at < 4)
					return damaged(B_IO_ERROR, bad_table);
				type_code type = order.u32(table.get() + at);
				at += 4;
				while (true) {
					if (table_end - at < 10)
						return damaged(B_IO_ERROR, bad_table);
					const unsigned char* info = table.get() + at;
					int32 id = int32(order.u32(info));
					uint32 index_number = order.u32(info + 4);
					size_t name_size = order.u16(info + 8);
					at += 10;
					if (table_end - at < name_size)
						return damaged(B_IO_ERROR, bad_table);
					const char* name = reinterpret_cast<const char*>(table.get() + at);
					at += name_size;
					if (index_number >= 1 && index_number <= entries.size()) {
						index_entry& entry = entries[index_number - 1];
						if (entry.named)
							return damaged(B_IO_ERROR,
								"its resources are damaged (two names name one index entry)");
						entry.named = true;
						infos[index_number - 1] = {
							type, id, std::string(name, strnlen(name, name_size))};
					}
					if (table_end - at < 8)
						return damaged(B_IO_ERROR, bad_table);
					if (memcmp(table.get() + at, separator, 8) == 0) {
						at += 8;
						break;
					}
				}
			}

			// The data of every resource in one read: from the first byte any of them holds
			// to the last, all within the part already checked.
			uint64 data_start = part_size, data_end = 0;
			for (const index_entry& entry : entries) {
				if (entry.named && entry.size > 0) {
					data_start = std::min<uint64>(data_start, entry.offset);
					data_end = std::max<uint64>(data_end, uint64(entry.offset) + entry.size);
				}
			}
			std::vector<char> data(data_end > data_start ? size_t(data_end - data_start) : 0);
			if (!data.empty() && !read_exactly(fd_, base + data_start, data.data(), data.size()))
				return damaged(
					B_IO_ERROR, "its resources are damaged (the data of one ends past the file)");
			std::vector<resource> read;
			read.reserve(entries.size());
			for (size_t i = 0; i < entries.size(); i++) {
				// A resource no name names is not one.
				if (!entries[i].named)
					continue;
				resource item{infos[i].type, infos[i].id, std::move(infos[i].name),
					std::vector<char>(entries[i].size)};
				if (entries[i].size > 0)
					memcpy(item.data.data(), data.data() + (entries[i].offset - data_start),
						entries[i].size);
				if (big)
					swap_data(item.type, &item.data);
				read.push_back(std::move(item));
			}
			resources_ = std::move(read);
			forget_places();
			return true;
		};
		parse();
	} catch (const std::bad_alloc&) {
		parsed = {B_NO_MEMORY, NULL};
	}
	if (parsed.status != B_OK) {
		resources_.clear();
		forget_places();
	}
	damage_ = parsed.reason;
	return parsed.status;
}

namespace {

uint64 place_key(type_code type, int32 id)
{
	return uint64(type) << 32 | uint32(id);
}

} // namespace

ssize_t BResources::find(type_code type, int32 id) const
{
	if (!places_made_) {
		try {
			places_.reserve(resources_.size());
			// The first of several resources of one type and id keeps its place.
			for (size_t i = 0; i < resources_.size(); i++)
				places_.emplace(place_key(resources_[i].type, resources_[i].id), i);
			places_made_ = true;
		} catch (const std::bad_alloc&) {
			// Without room for the places, the resources are looked through one by one.
			places_.clear();
			for (size_t i = 0; i < resources_.size(); i++) {
				if (resources_[i].type == type && resources_[i].id == id)
					return ssize_t(i);
			}
			return -1;
		}
	}
	auto found = places_.find(place_key(type, id));
	return found == places_.end() ? -1 : ssize_t(found->second);
}

bool BResources::HasResource(type_code type, int32 id)
{
	return find(type, id) >= 0;
}

bool BResources::GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
	const char** nameFound, size_t* lengthFound)
{
	if (byIndex < 0 || size_t(byIndex) >= resources_.size())
		return false;
	const resource& found = resources_[size_t(byIndex)];
	if (typeFound != NULL)
		*typeFound = found.type;
	if (idFound != NULL)
		*idFound = found.id;
	if (nameFound != NULL)
		*nameFound = found.name.c_str();
	if (lengthFound != NULL)
		*lengthFound = found.data.size();
	return true;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* _size)
{
	static const char no_bytes = 0;
	ssize_t place = find(type, id);
	if (place < 0)
		return NULL;
	const resource& found = resources_[size_t(place)];
	if (_size != NULL)
		*_size = found.data.size();
	return found.data.empty() ? &no_bytes : found.data.data();
}

status_t BResources::AddResource(
	type_code type, int32 id, const void* data, size_t length, const char* name)
{
	if (data == NULL)
		return B_BAD_VALUE;
	if (read_only_)
		return B_NOT_ALLOWED;
	size_t name_length = name != NULL ? strlen(name) : 0;
	ssize_t replaced = find(type, id);
	if (name_length > host_resources::max_name_length ||
		length > host_resources::max_resources_size ||
		(replaced < 0 && resources_.size() >= host_resources::max_resource_count))
		return B_BAD_VALUE;
	try {
		const char* bytes = static_cast<const char*>(data);
		resource added{type, id, std::string(name != NULL ? name : "", name_length),
			std::vector<char>(bytes, bytes + length)};
		// Room grows twofold, so that a run of additions moves each resource a few times, not
		// once an addition.
		if (resources_.size() == resources_.capacity())
			resources_.reserve(std::max<size_t>(16, resources_.capacity() * 2));
		// Nothing below allocates: a replaced resource goes, and the new one is the last.
		if (replaced >= 0)
			resources_.erase(resources_.begin() + replaced);
		resources_.push_back(std::move(added));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// A replaced resource moved those after it; an added one takes the last place.
	if (replaced >= 0) {
		forget_places();
	} else if (places_made_) {
		try {
			places_.emplace(place_key(type, id), resources_.size() - 1);
		} catch (const std::bad_alloc&) {
			forget_places();
		}
	}
	changed_ = true;
	return B_OK;
}

status_t BResources::RemoveResource(type_code type, int32 id)
{
	if (read_only_)
		return B_NOT_ALLOWED;
	ssize_t place = find(type, id);
	if (place < 0)
		return B_BAD_VALUE;
	resources_.erase(resources_.begin() + place);
	forget_places();
	changed_ = true;
	return B_OK;
}

status_t BResources::Sync()
{
	if (read_only_)
		return B_NOT_ALLOWED;
	if (fd_ < 0)
		return B_NO_INIT;
	uint64 count = resources_.size();
	uint64 index_size = index_size_for(count);
	uint64 data_offset = index_offset + index_size + unused_section_size;
	uint64 data_size = 0;
	for (const resource& item : resources_)
		data_size += item.data.size();
	if (count > host_resources::max_resource_count ||
		data_offset + data_size > host_resources::max_resources_size)
		return B_BAD_VALUE;
	std::string image;
	try {
		// The table of types, ids and names: a block per run of one type.
		std::string table;
		for (size_t i = 0; i < resources_.size(); i++) {
			const resource& item = resources_[i];
			if (i == 0 || item.type != resources_[i - 1].type) {
				if (i != 0)
					table.append(8, '\xff');
				append_u32(&table, item.type);
			}
			append_u32(&table, uint32(item.id));
			append_u32(&table, uint32(i + 1));
			uint16 name_size = item.name.empty() ? 0 : uint16(item.name.size() + 1);
			table.push_back(char(name_size & 0xff));
			table.push_back(char(name_size >> 8));
			if (name_size != 0)
				table.append(item.name.c_str(), name_size);
		}
		table.append(8, '\xff');
		append_u32(
			&table, check_sum(reinterpret_cast<const unsigned char*>(table.data()), table.size()));
		append_u32(&table, 0);
		uint64 table_offset = data_offset + data_size;
		if (table_offset + table.size() > host_resources::max_resources_size)
			return B_BAD_VALUE;

		size_t prefix = is_elf_ ? 0 : resource_file_magic_size;
		image.assign(prefix + size_t(table_offset) + table.size(), '\0');
		memcpy(&image[0], resource_file_magic, prefix);
		char* out = &image[prefix];
		put_u32(out, resources_magic);
		put_u32(out + 4, uint32(count));
		put_u32(out + 8, index_offset);
		put_u32(out + 12, uint32(index_offset + index_size));
		for (uint64 at = index_offset; at < data_offset; at += 4)
			put_u32(out + at, unused_word_at(at));
		char* index = out + index_offset;
		put_u32(index, index_offset);
		put_u32(index + 4, uint32(index_size));
		put_u32(index + 12, uint32(index_offset + index_size));
		put_u32(index + 16, unused_section_size);
		put_u32(index + info_table_offset_field, uint32(table_offset));
		put_u32(index + info_table_offset_field + 4, uint32(table.size()));
		uint64 at = data_offset;
		for (size_t i = 0; i < resources_.size(); i++) {
			const std::vector<char>& data = resources_[i].data;
			char* entry = index + index_header_size + i * index_entry_size;
			put_u32(entry, uint32(at));
			put_u32(entry + 4, uint32(data.size()));
			put_u32(entry + 8, 0);
			if (!data.empty())
				memcpy(out + at, data.data(), data.size());
			at += data.size();
		}
		memcpy(out + at, table.data(), table.size());
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// A resource file is written whole; a program from where its data ends, which stays.
	uint64 start = is_elf_ ? resources_offset_ : 0;
	if (!write_all(fd_, image.data(), image.size(), off_t(start)))
		return status_from_errno(errno);
	if (ftruncate(fd_, off_t(start + image.size())) != 0)
		return status_from_errno(errno);
	if (fsync(fd_) != 0)
		return status_from_errno(errno);
	changed_ = false;
	return B_OK;
}
