#ifndef TOOLS_TOOL_TEXT_H
#define TOOLS_TOOL_TEXT_H

#include <SupportDefs.h>

#include <string>

#include "HostText.h"

// The constant's name of a status, for the tools' messages.
const char* status_text(status_t status);

// A type code as its four characters, or in hex when they are not all printable.
std::string type_code_text(type_code type);

// Says on standard error what getopt_long refused, with an optstring that starts "+:":
// chosen is ':' for an option without its value and '?' for an unknown one. Long options
// that take a value must have values above 255, apart from the short ones.
void report_option_error(const char* tool, int chosen, char** argv);

#endif
