/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// A loadable module whose process_refs is a variable, not a function.
extern "C" {
__attribute__((visibility("default"))) int process_refs = 5;
}
