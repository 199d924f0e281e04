/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef ERROR_CHECK_H
#define ERROR_CHECK_H

#include <SupportDefs.h>

// Writes label, then the name of status when it is one of the well-known codes, to
// standard output. A status without a name (another code, or a byte count) leaves the
// label alone, with no line end.
void error_check(const char* label, status_t status);

#endif
