/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_RESOURCES_H
#define HOST_RESOURCES_H

#include <Resources.h>
#include <SupportDefs.h>

// The limits of the platform's resource format that its reader holds a file to: a writer
// that stays within them writes nothing the platform refuses.
namespace host_resources {

// The most resources the platform reads from one file.
const uint32 max_resource_count = 10000;
// The longest resource name: its size field holds 16 bits, the terminating NUL included.
const size_t max_name_length = 0xfffe;
// The resources of a file, headers, data and names together, are addressed by 32-bit offsets.
const uint64 max_resources_size = 0xffffffffu;

} // namespace host_resources

// What the host's own programs learn of resources beyond the platform's calls.
class host_resources_io
{
public:
	// Why the last SetTo refused the file's resources, in words ("the index of its resources
	// ends past the file"), or NULL when it did not refuse them for their damage.
	static const char* damage(const BResources& resources) { return resources.damage_; }
};

#endif
