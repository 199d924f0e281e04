/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef HOST_TEXT_H
#define HOST_TEXT_H

#include <string>

// A name as it is when every byte is printable, otherwise quoted with the other bytes
// escaped (\xNN, \", \\), so that no name can move the cursor or retitle the terminal.
std::string printable_name(const std::string& name);

#endif
