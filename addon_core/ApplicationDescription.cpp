#include "ApplicationDescription.h"

#include <GraphicsDefs.h>

const char executable_file_type[] = "application/x-vnd.Be-elfexecutable";

std::string about_text(const application_description& application)
{
	return std::string(application.display_line) +
		"\n\n"
		"Made by Tavernock.\n"
		"Copies a folder's window frame, workspaces, columns and view\n"
		"state from one folder to others through the clipboard.";
}

const icon_colour icon_legend[] = {
	{'.', B_TRANSPARENT_MAGIC_CMAP8, "transparent"},
	{'#', 0x00, "black"},
	{'=', 0x0a, "dark grey"},
	{'+', 0x12, "grey"},
	{'-', 0x18, "light grey"},
	{':', 0x1c, "pale grey"},
	{'w', 0x3f, "white"},
};

const size_t icon_legend_size = sizeof(icon_legend) / sizeof(icon_legend[0]);

bool icon_index_for(char symbol, uint8* index)
{
	for (const icon_colour& colour : icon_legend) {
		if (colour.symbol == symbol) {
			*index = colour.index;
			return true;
		}
	}
	return false;
}

char icon_symbol_for(uint8 index)
{
	for (const icon_colour& colour : icon_legend) {
		if (colour.index == index)
			return colour.symbol;
	}
	return '?';
}
