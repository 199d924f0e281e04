/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_FAULT_SEAM_H
#define HOST_FAULT_SEAM_H

// The faults that the test build of the layer can be told to make. Only that build defines
// BE_HOST_FAULT_SEAM; the library that programs link has none of this.
#ifdef BE_HOST_FAULT_SEAM
#include <SupportDefs.h>

namespace host_faults::seam {
bool lock_fails();
bool data_is_null();
status_t add_message_status();
status_t commit_status();
// The most bytes an attribute write stores, or -1 for no limit.
ssize_t attribute_write_limit();
// The most bytes, items or name bytes that a message's buffers hold, for the 32-bit offsets
// into them.
size_t message_offset_limit();
// Counts bytes a message copied within its buffers.
void note_message_bytes_moved(size_t bytes);
} // namespace host_faults::seam
#endif

#endif
