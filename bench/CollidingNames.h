/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef BENCH_COLLIDING_NAMES_H
#define BENCH_COLLIDING_NAMES_H

// Field names that all fall into one bucket of a flattened message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The platform's hash of a field name (its bytes taken as signed chars), by which a
// flattened message files each field in one of its buckets.
uint32_t platform_name_hash(const std::string& name);

// count distinct names of 16 bytes, none holding a NUL, that all have one platform hash.
std::vector<std::string> names_hashing_alike(size_t count);

#endif
