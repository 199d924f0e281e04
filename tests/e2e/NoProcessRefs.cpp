/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// A loadable module that is not a Tracker add-on: it has no process_refs.
extern "C" __attribute__((visibility("default"))) int not_an_addon()
{
	return 1;
}
