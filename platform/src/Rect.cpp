/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Rect.h>

#include "HostText.h"

#include <cstdio>

void BRect::PrintToStream() const
{
	printf("%s\n", rect_text(*this).c_str());
}
