/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "CollidingNames.h"

#include <cstdio>
#include <cstring>

namespace {

// One step of the platform's name hash, before its final mix: the byte is taken as a
// signed char.
uint32_t hash_step(uint32_t h, char c)
{
	return ((h << 7) ^ (h >> 24)) ^ uint32_t(int32_t(static_cast<signed char>(c)));
}

uint32_t hash_before_mix(const std::string& name)
{
	uint32_t h = 0;
	for (char c : name)
		h = hash_step(h, c);
	return h;
}

} // namespace

uint32_t platform_name_hash(const std::string& name)
{
	uint32_t h = hash_before_mix(name);
	return h ^ (h << 12);
}

// The hash before its final mix is linear in the bits of the bytes: that of a name is the
// prefix's, stepped on by as many zero bytes as follow it, XOR that of its last five bytes
// alone. For bytes a, b, c, d, e below 0x80 the latter is
// (a << 28) ^ (a >> 3) ^ (b << 21) ^ (c << 14) ^ (d << 7) ^ e (on 32 bits): a's low four bits
// set the top four, and b to e each set seven of the 28 below. So for any prefix the five
// last bytes can be solved to give every name one value, and the final mix, a bijection,
// keeps them equal. A solution with a NUL among b to e is passed over.
std::vector<std::string> names_hashing_alike(size_t count)
{
	const uint32_t target = hash_before_mix("collide:00000000");
	std::vector<std::string> names;
	for (size_t i = 0; names.size() < count; i++) {
		char prefix[32];
		snprintf(prefix, sizeof(prefix), "h%010zu", i);
		std::string name(prefix, 11);
		uint32_t stepped = hash_before_mix(name);
		for (int zero = 0; zero < 5; zero++)
			stepped = hash_step(stepped, '\0');
		uint32_t wanted = stepped ^ target;
		uint32_t a = 0x40 | (wanted >> 28);
		uint32_t rest = wanted ^ (a << 28) ^ (a >> 3);
		const char tail[5] = {char(a), char((rest >> 21) & 0x7f), char((rest >> 14) & 0x7f),
			char((rest >> 7) & 0x7f), char(rest & 0x7f)};
		if (memchr(tail, 0, sizeof(tail)) != nullptr)
			continue;
		names.push_back(name + std::string(tail, sizeof(tail)));
	}
	return names;
}
