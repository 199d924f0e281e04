/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

// The index of the platform's colour map that stands for a transparent pixel.
extern const uint8 B_TRANSPARENT_MAGIC_CMAP8;

#endif
