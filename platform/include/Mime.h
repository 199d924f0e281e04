/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _MIME_H
#define _MIME_H

#include <StorageDefs.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

// Icon sides in pixels: a large icon is 32 by 32, a mini icon 16 by 16.
enum icon_size {
	B_LARGE_ICON = 32,
	B_MINI_ICON = 16,
};

#endif
