#ifndef HOST_STATUS_H
#define HOST_STATUS_H

#include <SupportDefs.h>

// The platform's status for a host errno value.
status_t status_from_errno(int error);

#endif
