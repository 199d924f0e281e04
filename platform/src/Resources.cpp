#include <Resources.h>

#include "HostStatus.h"
#include "UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Flattened form, little-endian: "KRSC", version, count; per resource: type, id, name
// length, name, data length, data.
const char resources_magic[4] = {'K', 'R', 'S', 'C'};
const uint32 resources_version = 1;
const char section_name[] = ".rsrc";

void put_u32(std::vector<char>* out, uint32 value)
{
	for (int shift = 0; shift < 32; shift += 8)
		out->push_back(char((value >> shift) & 0xff));
}

bool take_u32(const char** data, size_t* left, uint32* value)
{
	if (*left < 4)
		return false;
	const unsigned char* p = reinterpret_cast<const unsigned char*>(*data);
	*value = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
	*data += 4;
	*left -= 4;
	return true;
}

bool read_file(const char* path, std::vector<char>* bytes, status_t* status)
{
	unique_fd fd(open(path, O_RDONLY | O_CLOEXEC));
	struct stat st;
	if (!fd.valid() || fstat(fd.get(), &st) != 0) {
		*status = status_from_errno(errno);
		return false;
	}
	if (!S_ISREG(st.st_mode)) {
		*status = B_BAD_TYPE;
		return false;
	}
	bytes->resize(size_t(st.st_size));
	size_t done = 0;
	while (done < bytes->size()) {
		ssize_t got = read(fd.get(), bytes->data() + done, bytes->size() - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0) {
			*status = got < 0 ? status_from_errno(errno) : B_IO_ERROR;
			return false;
		}
		done += size_t(got);
	}
	return true;
}

// The bytes of the named section of a 64-bit ELF file, every offset checked.
status_t find_section(const std::vector<char>& file, const char* name, size_t* offset, size_t* size)
{
	Elf64_Ehdr header;
	if (file.size() < sizeof(header) || memcmp(file.data(), ELFMAG, SELFMAG) != 0)
		return B_BAD_TYPE;
	memcpy(&header, file.data(), sizeof(header));
	if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
		return B_BAD_TYPE;
	if (header.e_shoff > file.size() ||
		uint64(header.e_shnum) * sizeof(Elf64_Shdr) > file.size() - header.e_shoff ||
		header.e_shstrndx >= header.e_shnum)
		return B_BAD_DATA;
	auto section = [&](size_t index) {
		Elf64_Shdr entry;
		memcpy(&entry, file.data() + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof(entry));
		return entry;
	};
	Elf64_Shdr names = section(header.e_shstrndx);
	if (names.sh_offset > file.size() || names.sh_size > file.size() - names.sh_offset)
		return B_BAD_DATA;
	for (size_t i = 0; i < header.e_shnum; i++) {
		Elf64_Shdr entry = section(i);
		if (entry.sh_name >= names.sh_size)
			continue;
		const char* entry_name = file.data() + names.sh_offset + entry.sh_name;
		size_t room = names.sh_size - entry.sh_name;
		if (strnlen(entry_name, room) == room || strcmp(entry_name, name) != 0)
			continue;
		if (entry.sh_type == SHT_NOBITS || entry.sh_offset > file.size() ||
			entry.sh_size > file.size() - entry.sh_offset)
			return B_BAD_DATA;
		*offset = size_t(entry.sh_offset);
		*size = size_t(entry.sh_size);
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}

} // namespace

BResources::BResources() : status_(B_OK) {}

BResources::~BResources() = default;

status_t BResources::InitCheck() const
{
	return status_;
}

status_t BResources::SetTo(const char* path)
{
	resources_.clear();
	if (path == NULL)
		return status_ = B_BAD_VALUE;
	std::vector<char> file;
	status_t status;
	if (!read_file(path, &file, &status))
		return status_ = status;
	size_t offset = 0, size = 0;
	status = find_section(file, section_name, &offset, &size);
	if (status != B_OK)
		return status_ = status;
	return status_ = Unflatten(file.data() + offset, size);
}

bool BResources::GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
	const char** nameFound, size_t* lengthFound) const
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

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize) const
{
	for (const resource& candidate : resources_) {
		if (candidate.type == type && candidate.id == id) {
			if (outSize != NULL)
				*outSize = candidate.data.size();
			return candidate.data.data();
		}
	}
	return NULL;
}

status_t BResources::AddResource(
	type_code type, int32 id, const void* data, size_t length, const char* name)
{
	if ((data == NULL && length > 0) || length > UINT32_MAX)
		return B_BAD_VALUE;
	if (LoadResource(type, id, NULL) != NULL)
		return B_FILE_EXISTS;
	const char* bytes = static_cast<const char*>(data);
	resources_.push_back(
		resource{type, id, name != NULL ? name : "", std::vector<char>(bytes, bytes + length)});
	return B_OK;
}

std::vector<char> BResources::Flatten() const
{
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
	return out;
}

status_t BResources::Unflatten(const char* data, size_t size)
{
	resources_.clear();
	uint32 version, count;
	if (size < 4 || memcmp(data, resources_magic, 4) != 0)
		return B_BAD_DATA;
	data += 4;
	size -= 4;
	if (!take_u32(&data, &size, &version) || version != resources_version ||
		!take_u32(&data, &size, &count) || count > size / 16)
		return B_BAD_DATA;
	std::vector<resource> parsed;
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
		parsed.push_back(
			resource{type, int32(id), name, std::vector<char>(data, data + data_length)});
		data += data_length;
		size -= data_length;
	}
	if (size != 0)
		return B_BAD_DATA;
	resources_ = std::move(parsed);
	return B_OK;
}
