#ifndef APPLICATION_DESCRIPTION_H
#define APPLICATION_DESCRIPTION_H

#include <AppFileInfo.h>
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
	const char* large_icon[large_icon_side];
	const char* mini_icon[mini_icon_side];
};

extern const application_description this_application;

// The type of every deliverable file.
extern const char executable_file_type[];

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
