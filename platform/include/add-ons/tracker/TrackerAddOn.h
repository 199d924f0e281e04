/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */
#ifndef _TRACKER_ADDON_H
#define _TRACKER_ADDON_H

struct entry_ref;
class BMessage;

// What the Tracker looks up in an add-on and calls with the window's folder and the
// selection ("refs").
extern "C" {
void process_refs(entry_ref directory, BMessage* refs, void* reserved);
}

#endif
