// Who KeswoldPaste is when it is started as a program, and the application resources that the
// build attaches to its program and module files. The icons are drawn one character a
// pixel; the legend is in addon_core/ApplicationDescription.cpp ('.' is transparent).

#include <Roster.h>

#include "ApplicationDescription.h"

// clang-format off: one icon row a line
const application_description this_application = {
	"\nKeswoldPaste-begin\n",
	"application/x-vnd.Tavernock-KeswoldPaste",
	"Keswold Paste v001",
	B_SINGLE_LAUNCH,
	{0, 0, 1, B_DEVELOPMENT_VERSION, 0, "KeswoldPaste",
		"Tracker add-on that reads a set of attributes and values from the clipboard, put there by "
		"KeswoldCut/Copy, and pastes them onto the folders you've selected."},
	{
		"................................",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"..............====..............",
		"...#########..====..............",
		"...#-------#..====..............",
		"...###########====###########...",
		"...#wwwwww#==========#wwwwww#...",
		"...#wwwwwww#========#wwwwwww#...",
		"...#wwwwwwww#======#wwwwwwww#...",
		"...#wwwwwwwww#====#wwwwwwwww#...",
		"...#wwwwwwwwww#==#wwwwwwwwww#...",
		"...#wwwwwwwwwww##wwwwwwwwwww#...",
		"...#wwwwwwwwwwwwwwwwwwwwwwww#...",
		"...#wwwwwwwwwwwwwwwwwwwwwwww#...",
		"...#wwwwwwwwwwwwwwwwwwwwwwww#...",
		"...#wwwwwwwwwwwwwwwwwwwwwwww#...",
		"...#wwwwwwwwwwwwwwwwwwwwwwww#...",
		"...#wwwwwwwwwwwwwwwwwwwwwwww#...",
		"...#wwwwwwwwwwwwwwwwwwwwwwww#...",
		"...#wwwwwwwwwwwwwwwwwwwwwwww#...",
		"...##########################...",
		"................................",
		"................................",
	},
	{
		".......==.......",
		".......==.......",
		".......==.......",
		".......==.......",
		".......==.......",
		".......==.......",
		".#####.==.......",
		".#---======.....",
		".#####====#####.",
		".#wwwww==wwwww#.",
		".#wwwwwwwwwwww#.",
		".#wwwwwwwwwwww#.",
		".#wwwwwwwwwwww#.",
		".#wwwwwwwwwwww#.",
		".##############.",
		"................",
	},
};
// clang-format on
