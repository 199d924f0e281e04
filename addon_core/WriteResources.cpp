// Writes the application resources of one deliverable into a file: on the platform into the
// program itself, on the host into the resource file that the build attaches to the program
// and module files. Whatever the file held as resources before is replaced.

#include <File.h>
#include <Message.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ApplicationDescription.h"

namespace {

// Checks and converts the two icon drawings to one byte per pixel, then stores them with the file
// types, signature, version and flags as resources of the named file. All conversion happens
// before the file is opened, so a faulty drawing leaves it untouched. From the opening on, a
// single status is handed from step to step, and the first failure skips the rest.
bool icon_pixels(const char* const* rows, int32 side, const char* what, std::string* pixels)
{
	// Pixels are appended row by row, so the caller's string has to start empty. The width is
	// checked before a row is indexed.
	for (int32 row = 0; row < side; row++) {
		if (rows[row] == NULL || strlen(rows[row]) != size_t(side)) {
			fprintf(stderr, "%s: row %d is not %d pixels wide\n", what, int(row + 1), int(side));
			return false;
		}
		for (int32 column = 0; column < side; column++) {
			uint8 index;
			if (!icon_index_for(rows[row][column], &index)) {
				fprintf(stderr, "%s: row %d, column %d: '%c' is not in the icon legend\n", what,
					int(row + 1), int(column + 1), rows[row][column]);
				return false;
			}
			*pixels += char(index);
		}
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	// With two arguments this branch is reached just for --help, so argc alone decides between
	// standard output with status 0 and standard error with status 2.
	if (argc != 2 || strcmp(argv[1], "--help") == 0) {
		fprintf(argc == 2 ? stdout : stderr,
			"usage: %s FILE\n"
			"Writes this deliverable's application resources into FILE, in place of the\n"
			"resources it holds.\n",
			argv[0]);
		return argc == 2 ? 0 : 2;
	}
	const application_description& app = this_application;
	std::string large, mini;
	// B_LARGE_ICON and B_MINI_ICON are the side lengths 32 and 16, which gives 1024 and 256 bytes.
	if (!icon_pixels(app.large_icon, B_LARGE_ICON, "large icon", &large) ||
		!icon_pixels(app.mini_icon, B_MINI_ICON, "mini icon", &mini))
		return 1;

	// Nothing is added to this message, so the resource lists no file types.
	BMessage file_types;
	std::vector<char> flat_types(size_t(file_types.FlattenedSize()));
	if (file_types.Flatten(flat_types.data(), ssize_t(flat_types.size())) != B_OK) {
		fprintf(stderr, "%s: cannot flatten the file types message\n", argv[0]);
		return 1;
	}
	// The second entry is zero-filled; both go into the one version resource.
	version_info versions[2] = {app.version, {}};

	BFile file(argv[1], B_READ_WRITE | B_CREATE_FILE);
	BResources resources;
	status_t status = file.InitCheck();
	if (status == B_OK)
		status = resources.SetTo(&file, true);
	// The rows only point at the buffers above, which must stay alive and unresized until the loop
	// has run. The string lengths include the closing NUL.
	struct resource_row
	{
		type_code type;
		int32 id;
		const void* data;
		size_t length;
		const char* name;
	} rows[] = {
		{B_MESSAGE_TYPE, 1, flat_types.data(), flat_types.size(), "BEOS:FILE_TYPES"},
		{B_LARGE_ICON_TYPE, 101, large.data(), large.size(), "BEOS:L:STD_ICON"},
		{B_MINI_ICON_TYPE, 101, mini.data(), mini.size(), "BEOS:M:STD_ICON"},
		{B_MIME_STRING_TYPE, 1, app.signature, strlen(app.signature) + 1, "BEOS:APP_SIG"},
		{B_MIME_STRING_TYPE, 2, executable_file_type, strlen(executable_file_type) + 1,
			"BEOS:TYPE"},
		{version_resource_type, 1, versions, sizeof(versions), "BEOS:APP_VERSION"},
		{app_flags_resource_type, 1, &app.app_flags, sizeof(app.app_flags), "BEOS:APP_FLAGS"},
	};
	for (const resource_row& row : rows) {
		if (status == B_OK)
			status = resources.AddResource(row.type, row.id, row.data, row.length, row.name);
	}
	// AddResource() changes the set in memory; Sync() is what writes it to the file.
	if (status == B_OK)
		status = resources.Sync();
	if (status != B_OK) {
		fprintf(stderr, "%s: cannot write the resources of %s (status %d)\n", argv[0], argv[1],
			int(status));
		return 1;
	}
	return 0;
}
