#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <SupportDefs.h>
#include <string>
#include <vector>

// The resources attached to a program or add-on file: typed, numbered, named blocks of
// bytes. On the host they lie in the file's ELF section ".rsrc", in a format of the host's
// own that is checked whole when it is read.
class BResources
{
public:
	BResources();
	~BResources();

	// Reads the resources of the file at path: B_ENTRY_NOT_FOUND when the file does not
	// exist, B_BAD_TYPE when it is not an ELF file, B_NAME_NOT_FOUND when it has no
	// resources, B_BAD_DATA when they are damaged.
	status_t SetTo(const char* path);
	status_t InitCheck() const;

	bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
		const char** nameFound, size_t* lengthFound) const;
	const void* LoadResource(type_code type, int32 id, size_t* outSize) const;
	status_t AddResource(
		type_code type, int32 id, const void* data, size_t length, const char* name = NULL);

	// The resources in the form that the build puts into a file's ".rsrc" section, and
	// back.
	std::vector<char> Flatten() const;
	status_t Unflatten(const char* data, size_t size);

private:
	struct resource
	{
		type_code type;
		int32 id;
		std::string name;
		std::vector<char> data;
	};

	std::vector<resource> resources_;
	status_t status_;
};

#endif
