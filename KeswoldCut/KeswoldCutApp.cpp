// Who KeswoldCut is when it is started as a program, and the application resources that the
// build attaches to its program and module files. The icons are drawn one character a
// pixel; the legend is in addon_core/ApplicationDescription.cpp ('.' is transparent).

#include <Roster.h>

#include "ApplicationDescription.h"

// clang-format off: one icon row a line
const application_description this_application = {
	"\nKeswoldCut-begin\n",
	"application/x-vnd.Tavernock-KeswoldCut",
	"Keswold Cut v001",
	B_SINGLE_LAUNCH,
	{0, 0, 1, B_DEVELOPMENT_VERSION, 0, "KeswoldCut",
		"Tracker add-on that cuts the attributes of a folder and pastes them to the clipboard."},
	{
		"................................",
		"................................",
		"................................",
		"................................",
		"..##########....................",
		"..#--------#....................",
		"..############################..",
		"..#w##w##wwwwwwwwwwwwwwwwwwww#..",
		"..#w#www#wwwwwwwwwwwwwwww=www#..",
		"..#w#www#==wwwwwwwwwwww==wwww#..",
		"..#w#www#w==wwwwwwwwww==wwwww#..",
		"..#w##w##www=wwwwwwww=wwwwwww#..",
		"..#www#wwwwww==wwww==wwwwwwww#..",
		"..#wwwwwwwwwww==ww==wwwwwwwww#..",
		"..#wwwwwwwwwwwww==wwwwwwwwwww#..",
		"..#wwwwwwwwwwwww==wwwwwwwwwww#..",
		"..#wwwwwwwwwww==ww==wwwwwwwww#..",
		"..#wwwwwwwwww==wwww==wwwwwwww#..",
		"..#www#wwwww=wwwwwwww=wwwwwww#..",
		"..#w##w##w==wwwwwwwwww==wwwww#..",
		"..#w#www#==wwwwwwwwwwww==wwww#..",
		"..#w#www#wwwwwwwwwwwwwwww=www#..",
		"..#w#www#wwwwwwwwwwwwwwwwwwww#..",
		"..#w##w##wwwwwwwwwwwwwwwwwwww#..",
		"..#www#wwwwwwwwwwwwwwwwwwwwww#..",
		"..#wwwwwwwwwwwwwwwwwwwwwwwwww#..",
		"..#wwwwwwwwwwwwwwwwwwwwwwwwww#..",
		"..############################..",
		"................................",
		"................................",
		"................................",
		"................................",
	},
	{
		"................",
		"................",
		".#####..........",
		".#-#-#..........",
		".####=#########.",
		".#w#ww==wwwwww#.",
		".#wwwwww==wwww#.",
		".#wwwwwwww====#.",
		".#wwwwwwww====#.",
		".#wwwwww==wwww#.",
		".#w#ww==wwwwww#.",
		".##w#=wwwwwwww#.",
		".#w#wwwwwwwwww#.",
		".##############.",
		"................",
		"................",
	},
};
// clang-format on
