/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <File.h>
#include <Resources.h>

#include "ByteIo.h"
#include "HostStatus.h"
#include "UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Flattened form, little-endian: "KRSC", version, count; per resource: type, id, name
// length, name, data length, data.
const char resources_magic[4] = {'K', 'R', 'S', 'C'};
const uint32 resources_version = 1;
const char section_name[] = ".rsrc";
// Far above what a program carries; a larger set is taken for damage and never read.
const uint64 max_resources_size = 16 * 1024 * 1024;
// The section names of a program; a larger table is taken for damage.
const uint64 max_section_names_size = 1024 * 1024;

void put_u32(std::vector<char>* out, uint32 value)
{
	char bytes[4];
	encode_u32(value, bytes);
	out->insert(out->end(), bytes, bytes + 4);
}

bool take_u32(const char** data, size_t* left, uint32* value)
{
	if (*left < 4)
		return false;
	*value = decode_u32(*data);
	*data += 4;
	*left -= 4;
	return true;
}

// Reads size bytes at offset whole; a file that ends sooner is damaged.
status_t read_exactly(int fd, uint64 offset, void* buffer, size_t size)
{
	char* out = static_cast<char*>(buffer);
	while (size > 0) {
		ssize_t got = pread_retrying(fd, out, size, off_t(offset));
		if (got < 0)
			return status_from_errno(errno);
		if (got == 0)
			return B_BAD_DATA;
		out += got;
		offset += uint64(got);
		size -= size_t(got);
	}
	return B_OK;
}

// Reads a block whose size the file declares, after checking it against the file's size and
// the limit.
status_t read_block(int fd, uint64 file_size, uint64 offset, uint64 size, uint64 limit,
	std::unique_ptr<char[]>* block)
{
	if (offset > file_size || size > file_size - offset || size > limit)
		return B_BAD_DATA;
	try {
		block->reset(new char[size_t(size) + 1]);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	(*block)[size_t(size)] = '\0';
	return read_exactly(fd, offset, block->get(), size_t(size));
}

// Finds the named section of a 64-bit ELF file from its headers alone, every offset checked
// against the file's size.
status_t find_section(int fd, uint64 file_size, const char* name, uint64* offset, uint64* size)
{
	Elf64_Ehdr header;
	status_t status = read_exactly(fd, 0, &header, sizeof(header));
	if (status != B_OK)
		return status == B_BAD_DATA ? B_BAD_TYPE : status;
	if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
		return B_BAD_TYPE;
	if (header.e_shstrndx >= header.e_shnum)
		return B_BAD_DATA;
	uint64 table_size = uint64(header.e_shnum) * sizeof(Elf64_Shdr);
	std::unique_ptr<char[]> table;
	status = read_block(fd, file_size, header.e_shoff, table_size, table_size, &table);
	if (status != B_OK)
		return status;
	auto section = [&](size_t index) {
		Elf64_Shdr entry;
		memcpy(&entry, table.get() + index * sizeof(Elf64_Shdr), sizeof(entry));
		return entry;
	};
	Elf64_Shdr names_header = section(header.e_shstrndx);
	std::unique_ptr<char[]> names;
	status = read_block(fd, file_size, names_header.sh_offset, names_header.sh_size,
		max_section_names_size, &names);
	if (status != B_OK)
		return status;
	for (size_t i = 0; i < header.e_shnum; i++) {
		Elf64_Shdr entry = section(i);
		if (entry.sh_name >= names_header.sh_size || strcmp(names.get() + entry.sh_name, name) != 0)
			continue;
		if (entry.sh_type == SHT_NOBITS)
			return B_BAD_DATA;
		*offset = entry.sh_offset;
		*size = entry.sh_size;
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}

uint64 place_key(type_code type, int32 id)
{
	return uint64(type) << 32 | uint32(id);
}

const char no_bytes = 0;

} // namespace

BResources::BResources()
	: fd_(-1), writable_(false), is_program_(false), changed_(false), status_(B_OK)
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

void BResources::Unset()
{
	if (changed_ && fd_ >= 0 && writable_ && !is_program_)
		Sync();
	resources_.clear();
	places_.clear();
	if (fd_ >= 0)
		close(fd_);
	fd_ = -1;
	writable_ = false;
	is_program_ = false;
	changed_ = false;
	status_ = B_NO_INIT;
}

status_t BResources::InitCheck() const
{
	return status_;
}

status_t BResources::SetTo(const BFile* file, bool clobber)
{
	Unset();
	if (file == NULL)
		return status_ = B_OK;
	if (file->InitCheck() != B_OK)
		return status_ = file->InitCheck();
	// The file keeps its own descriptor; ours lives as long as these resources.
	int fd = const_cast<BFile*>(file)->Dup();
	if (fd < 0)
		return status_ = fd == -1 ? B_FILE_ERROR : status_t(fd);
	fd_ = fd;
	writable_ = file->IsWritable();
	status_t status = read_resources(fd_);
	if (clobber && (status == B_OK || status == B_BAD_DATA || status == B_IO_ERROR)) {
		resources_.clear();
		places_.clear();
		// What was not a resource file is one, with no resources, once synced.
		changed_ = status != B_OK;
		status = B_OK;
	}
	return status_ = status;
}

status_t BResources::SetTo(const char* path, bool clobber)
{
	Unset();
	BFile file(path, B_READ_WRITE);
	if (file.InitCheck() != B_OK)
		file.SetTo(path, B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return status_ = file.InitCheck();
	return SetTo(&file, clobber);
}

status_t BResources::read_resources(int fd)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return status_from_errno(errno);
	uint64 file_size = uint64(st.st_size);
	if (file_size == 0)
		return B_OK;
	char magic[SELFMAG];
	if (file_size < sizeof(magic))
		return B_IO_ERROR;
	status_t status = read_exactly(fd, 0, magic, sizeof(magic));
	if (status != B_OK)
		return status;
	uint64 offset = 0, size = file_size;
	if (memcmp(magic, ELFMAG, SELFMAG) == 0) {
		is_program_ = true;
		status = find_section(fd, file_size, section_name, &offset, &size);
		// A program without resources has none, as on the platform.
		if (status == B_NAME_NOT_FOUND)
			return B_OK;
		if (status == B_BAD_TYPE)
			return B_IO_ERROR;
		if (status != B_OK)
			return status;
	} else if (memcmp(magic, resources_magic, sizeof(resources_magic)) != 0) {
		return B_IO_ERROR;
	}
	std::unique_ptr<char[]> block;
	status = read_block(fd, file_size, offset, size, max_resources_size, &block);
	if (status != B_OK)
		return status;
	return parse(block.get(), size_t(size));
}

ssize_t BResources::find(type_code type, int32 id) const
{
	auto found = places_.find(place_key(type, id));
	return found == places_.end() ? -1 : ssize_t(found->second);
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
	if (status_ != B_OK)
		return status_;
	if (data == NULL || length > max_resources_size)
		return B_BAD_VALUE;
	if (fd_ >= 0 && !writable_)
		return B_NOT_ALLOWED;
	const char* bytes = static_cast<const char*>(data);
	resource added{type, id, name != NULL ? name : "", std::vector<char>(bytes, bytes + length)};
	ssize_t place = find(type, id);
	if (place >= 0) {
		resources_[size_t(place)] = std::move(added);
	} else {
		places_[place_key(type, id)] = resources_.size();
		resources_.push_back(std::move(added));
	}
	changed_ = true;
	return B_OK;
}

status_t BResources::Sync()
{
	if (status_ != B_OK)
		return status_;
	if (fd_ < 0)
		return B_OK;
	if (is_program_)
		return B_NOT_SUPPORTED;
	if (!writable_)
		return B_NOT_ALLOWED;
	std::vector<char> out(resources_magic, resources_magic + 4);
	put_u32(&out, resources_version);
	put_u32(&out, uint32(resources_.size()));
	for (const resource& item : resources_) {
		put_u32(&out, item.type);
		put_u32(&out, uint32(item.id));
		put_u32(&out, uint32(item.name.size()));
		out.insert(out.end(), item.name.begin(), item.name.end());
		put_u32(&out, uint32(item.data.size()));
		out.insert(out.end(), item.data.begin(), item.data.end());
	}
	if (ftruncate(fd_, 0) != 0)
		return status_from_errno(errno);
	if (!write_all(fd_, out.data(), out.size(), 0))
		return status_from_errno(errno);
	if (fsync(fd_) != 0)
		return status_from_errno(errno);
	changed_ = false;
	return B_OK;
}

status_t BResources::parse(const char* data, size_t size)
{
	resources_.clear();
	places_.clear();
	uint32 version, count;
	if (size < 4 || memcmp(data, resources_magic, 4) != 0)
		return B_BAD_DATA;
	data += 4;
	size -= 4;
	if (!take_u32(&data, &size, &version) || version != resources_version ||
		!take_u32(&data, &size, &count) || count > size / 16)
		return B_BAD_DATA;
	std::vector<resource> parsed;
	std::unordered_map<uint64, size_t> places;
	parsed.reserve(count);
	places.reserve(count);
	for (uint32 i = 0; i < count; i++) {
		uint32 type, id, name_length, data_length;
		if (!take_u32(&data, &size, &type) || !take_u32(&data, &size, &id) ||
			!take_u32(&data, &size, &name_length) || name_length > size ||
			memchr(data, '\0', name_length) != NULL)
			return B_BAD_DATA;
		std::string name(data, name_length);
		data += name_length;
		size -= name_length;
		if (!take_u32(&data, &size, &data_length) || data_length > size)
			return B_BAD_DATA;
		// One resource of a type and id: a second one is damage.
		if (!places.emplace(place_key(type, int32(id)), parsed.size()).second)
			return B_BAD_DATA;
		parsed.push_back(
			resource{type, int32(id), name, std::vector<char>(data, data + data_length)});
		data += data_length;
		size -= data_length;
	}
	if (size != 0)
		return B_BAD_DATA;
	resources_ = std::move(parsed);
	places_ = std::move(places);
	return B_OK;
}
