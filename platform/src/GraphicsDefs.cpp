/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <GraphicsDefs.h>

const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
