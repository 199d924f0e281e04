/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

/* Forced into every source of the platform syntax check: what the platform's own
   <sys/types.h> provides and the host's does not. */
#include <config/types.h>
typedef __haiku_addr_t addr_t;
