#ifndef APPLICATION_DESCRIPTION_H
#define APPLICATION_DESCRIPTION_H

#include <AppFileInfo.h>
#include <Mime.h>
#include <SupportDefs.h>
#include <string>

// What makes one deliverable itself when it is started as a program: its texts and the
// application resources attached to its files. Each deliverable defines this_application
// in a source file of its own.
struct application_description
{
	const char* banner;
	const char* signature;
	const char* display_line;
	uint32 app_flags;
	version_info version;
	// One character a pixel; icon_legend says which colour each stands for.
	const char* large_icon[B_LARGE_ICON];
	const char* mini_icon[B_MINI_ICON];
};

extern const application_description this_application;

// The type of every deliverable file.
extern const char executable_file_type[];

// The types of the version and launch flags resources, which the platform reads and names
// in no header.
const type_code version_resource_type = 0x41505056;   // 'APPV'
const type_code app_flags_resource_type = 0x41505046; // 'APPF'

// The display line, an empty line, then the maker's credits, with no line end at the end.
std::string about_text(const application_description& application);

struct icon_colour
{
	char symbol;
	uint8 index;
	const char* colour;
};

// The characters that icon rows are drawn with, and the colour-map index of each.
extern const icon_colour icon_legend[];
extern const size_t icon_legend_size;

// False for a character that is not in the legend.
bool icon_index_for(char symbol, uint8* index);
// '?' for an index that is not in the legend.
char icon_symbol_for(uint8 index);

#endif
