/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _MIME_TYPE_H
#define _MIME_TYPE_H

#include <Mime.h>

// The type of an executable: a program, an add-on or a program that is also an add-on.
extern const char* B_ELF_APP_MIME_TYPE;

#endif
