#ifndef TOOLS_STATUS_TEXT_H
#define TOOLS_STATUS_TEXT_H

#include <SupportDefs.h>

// The constant's name of a status, for the tools' messages.
const char* status_text(status_t status);

#endif
