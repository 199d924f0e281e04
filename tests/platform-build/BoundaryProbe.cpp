/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// An add-on source that reaches for the host layer's own header, which add-on code never
// sees: built only by the test that expects it not to compile.
#include <Message.h>

#include "HostMessage.h"

void probe(BMessage& message)
{
	host_message_io::unflatten(message, "", 0);
}
