/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_ATTRIBUTES_LIMITS_H
#define HOST_ATTRIBUTES_LIMITS_H

// The kernel takes extended attribute names of at most 255 bytes. An attribute's is
// "user.haiku." and the attribute name with each '/' and '%' written in two bytes, so the
// longest name that fits is 244 characters, fewer where it holds '/' or '%'.
const int host_longest_attribute_name = 255 - 11;

// True when the host can store an attribute of this name.
bool host_attribute_name_fits(const char* name);

#endif
