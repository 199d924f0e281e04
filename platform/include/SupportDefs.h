/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef uint32 type_code;
typedef int64 bigtime_t;

#define B_PRId32 PRId32
#define B_PRIu32 PRIu32
#define B_PRIdOFF PRId64
#define B_PRIdSSIZE "zd"

// Marks a symbol that an add-on or library makes visible to its loader.
#define _EXPORT __attribute__((visibility("default")))

#include <Errors.h>

#endif
