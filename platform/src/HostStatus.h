/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_STATUS_H
#define HOST_STATUS_H

#include <SupportDefs.h>

// The platform's status for a host errno value.
status_t status_from_errno(int error);

#endif
