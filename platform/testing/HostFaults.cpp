/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "HostFaults.h"

#include <Errors.h>

namespace {
// One set of switches and a counter: the setters in host_faults write it, the functions in seam
// read it back, and the initialisers here are the state that reset() returns to.
struct fault_settings
{
	bool lock_fails = false;
	bool data_is_null = false;
	status_t add_message_status = B_OK;
	status_t commit_status = B_OK;
	ssize_t attribute_write_limit = -1;
	size_t message_offset_limit = 0;
	size_t message_bytes_moved = 0;
};

fault_settings& settings()
{
	// Built on the first call, so code that runs during static initialisation can use it too;
	// every caller then shares this one object.
	static fault_settings current;
	return current;
}
} // namespace

namespace host_faults {
void fail_clipboard_lock(bool fail)
{
	settings().lock_fails = fail;
}
void make_clipboard_data_null(bool null_data)
{
	settings().data_is_null = null_data;
}
void fail_add_message(status_t status)
{
	// The status stays until the next call or reset(); passing B_OK puts back the default.
	settings().add_message_status = status;
}
void fail_clipboard_commit(status_t status)
{
	settings().commit_status = status;
}
void limit_attribute_writes(ssize_t max_bytes)
{
	settings().attribute_write_limit = max_bytes;
}
void limit_message_offsets(size_t limit)
{
	settings().message_offset_limit = limit;
}
size_t message_bytes_moved()
{
	return settings().message_bytes_moved;
}
void reset()
{
	// Replaces every field at once, so the count of moved bytes goes back to 0 along with the
	// faults.
	settings() = fault_settings();
}

namespace seam {
void note_message_bytes_moved(size_t bytes)
{
	// Adds up across calls: 100 and then 50 read back as 150.
	settings().message_bytes_moved += bytes;
}
bool lock_fails()
{
	return settings().lock_fails;
}
bool data_is_null()
{
	return settings().data_is_null;
}
status_t add_message_status()
{
	return settings().add_message_status;
}
status_t commit_status()
{
	return settings().commit_status;
}
size_t message_offset_limit()
{
	return settings().message_offset_limit;
}
ssize_t attribute_write_limit()
{
	return settings().attribute_write_limit;
}
} // namespace seam
} // namespace host_faults
