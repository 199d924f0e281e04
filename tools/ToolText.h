#ifndef TOOLS_TOOL_TEXT_H
#define TOOLS_TOOL_TEXT_H

#include <SupportDefs.h>

#include <string>

// The constant's name of a status, for the tools' messages.
const char* status_text(status_t status);

// A type code as its four characters, or in hex when they are not all printable.
std::string type_code_text(type_code type);

// A name as it is when every byte is printable, otherwise quoted with the other bytes
// escaped (\xNN, \", \\), so that no name can move the cursor or retitle the terminal.
std::string printable_name(const std::string& name);

#endif
