// Who KeswoldCopy is when it is started as a program, and the application resources that the
// build attaches to its program and module files. The icons are drawn one character a
// pixel; the legend is in addon_core/ApplicationDescription.cpp ('.' is transparent).

#include <Roster.h>

#include "ApplicationDescription.h"

// clang-format off: one icon row a line
const application_description this_application = {
	"\nKeswoldCopy-begin\n",
	"application/x-vnd.Tavernock-KeswoldCopy",
	"Keswold Copy v001",
	B_SINGLE_LAUNCH,
	{0, 0, 1, B_DEVELOPMENT_VERSION, 0, "KeswoldCopy",
		"Tracker add-on that copies the attributes of a folder to the clipboard."},
	{
		"................................",
		"................................",
		"................................",
		"..=======.......................",
		"..=:::::=.......................",
		"..====================..........",
		"..=::::::::::::::::::=..........",
		"..=::::::::::::::::::=..........",
		"..=::::::::::::::::::=..........",
		"..=::::::::::::::::::=..........",
		"..=::::::#######:::::=..........",
		"..=::::::#-----#:::::=..........",
		"..=::::::#####################..",
		"..=::::::#wwwwwwwwwwwwwwwwwww#..",
		"..=::::::#wwwwwwwwwwwwwwwwwww#..",
		"..=::::::#wwwwwwwwwwwwwwwwwww#..",
		"..=::::::#wwwwwwwwwwwwwwwwwww#..",
		"..=::::::#www-------------www#..",
		"..=::::::#wwwwwwwwwwwwwwwwwww#..",
		"..=======#wwwwwwwwwwwwwwwwwww#..",
		".........#www-------------www#..",
		".........#wwwwwwwwwwwwwwwwwww#..",
		".........#wwwwwwwwwwwwwwwwwww#..",
		".........#www-------------www#..",
		".........#wwwwwwwwwwwwwwwwwww#..",
		".........#wwwwwwwwwwwwwwwwwww#..",
		".........#wwwwwwwwwwwwwwwwwww#..",
		".........#wwwwwwwwwwwwwwwwwww#..",
		".........#####################..",
		"................................",
		"................................",
		"................................",
	},
	{
		"................",
		".====...........",
		".=::=...........",
		".==========.....",
		".=::::::::=.....",
		".=:::####:=.....",
		".=:::#--#:=.....",
		".=:::##########.",
		".=:::#wwwwwwww#.",
		".====#wwwwwwww#.",
		".....#wwwwwwww#.",
		".....#wwwwwwww#.",
		".....#wwwwwwww#.",
		".....#wwwwwwww#.",
		".....##########.",
		"................",
	},
};
// clang-format on
