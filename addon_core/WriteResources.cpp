// Writes the application resources of one deliverable, as the build attaches them to its
// program and module files.

#include <Message.h>
#include <Resources.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ApplicationDescription.h"

namespace {

bool icon_pixels(const char* const* rows, int32 side, const char* what, std::string* pixels)
{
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
	if (argc != 2) {
		fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
		return 2;
	}
	const application_description& app = this_application;
	std::string large, mini;
	if (!icon_pixels(app.large_icon, large_icon_side, "large icon", &large) ||
		!icon_pixels(app.mini_icon, mini_icon_side, "mini icon", &mini))
		return 1;

	BMessage file_types;
	std::vector<char> flat_types(size_t(file_types.FlattenedSize()));
	file_types.Flatten(flat_types.data(), ssize_t(flat_types.size()));
	version_info versions[2] = {app.version, {}};

	BResources resources;
	resources.AddResource(
		B_MESSAGE_TYPE, 1, flat_types.data(), flat_types.size(), "BEOS:FILE_TYPES");
	resources.AddResource(B_LARGE_ICON_TYPE, 101, large.data(), large.size(), "BEOS:L:STD_ICON");
	resources.AddResource(B_MINI_ICON_TYPE, 101, mini.data(), mini.size(), "BEOS:M:STD_ICON");
	resources.AddResource(
		B_MIME_STRING_TYPE, 1, app.signature, strlen(app.signature) + 1, "BEOS:APP_SIG");
	resources.AddResource(
		B_MIME_STRING_TYPE, 2, executable_file_type, strlen(executable_file_type) + 1, "BEOS:TYPE");
	resources.AddResource(B_VERSION_INFO_TYPE, 1, versions, sizeof(versions), "BEOS:APP_VERSION");
	resources.AddResource(
		B_APP_FLAGS_TYPE, 1, &app.app_flags, sizeof(app.app_flags), "BEOS:APP_FLAGS");

	std::vector<char> flat = resources.Flatten();
	FILE* out = fopen(argv[1], "wb");
	if (out == NULL || fwrite(flat.data(), 1, flat.size(), out) != flat.size() ||
		fclose(out) != 0) {
		fprintf(stderr, "cannot write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
