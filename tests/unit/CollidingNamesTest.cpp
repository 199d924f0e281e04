/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// The bench's names that hash alike: the hash is the platform's, and the names are what the
// collision row needs.

#include "CollidingNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

struct KnownHash
{
	const char* name;
	uint32_t hash;
};

// Values the platform's own code gives, bytes from 0x80 up among them (taken as signed).
const KnownHash kKnownHashes[] = {
	{"a", 0x00061061},
	{"text", 0x995e3c74},
	{"value", 0xdf958aeb},
	{"windframe", 0x75d5c0a8},
	{"Tavernock-KeswoldCCP", 0x796b9ee6},
	{"\xc3\xa9", 0x01ed7ed6},
	{"", 0},
};

TEST(CollidingNamesTest, HashIsThePlatforms)
{
	for (const KnownHash& known : kKnownHashes) {
		SCOPED_TRACE(known.name);
		EXPECT_EQ(platform_name_hash(known.name), known.hash);
	}
}

TEST(CollidingNamesTest, NamesAreDistinctSixteenBytesWithoutNulAndHashAlike)
{
	const size_t count = 40000;
	std::vector<std::string> names = names_hashing_alike(count);
	ASSERT_EQ(names.size(), count);
	std::set<std::string> distinct(names.begin(), names.end());
	EXPECT_EQ(distinct.size(), count);
	const uint32_t shared = platform_name_hash(names[0]);
	for (const std::string& name : names) {
		ASSERT_EQ(name.size(), 16u) << name;
		ASSERT_EQ(name.find('\0'), std::string::npos) << name;
		ASSERT_EQ(platform_name_hash(name), shared) << name;
	}
	// Not one hash shared by every name of that length: ordinary names spread.
	EXPECT_NE(platform_name_hash("ordinary-0000000"), platform_name_hash("ordinary-0000001"));
}

} // namespace
