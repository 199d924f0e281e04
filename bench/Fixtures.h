/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef BENCH_FIXTURES_H
#define BENCH_FIXTURES_H

// What the scenarios start from, made through the layer's own calls, so that the bytes on
// disk are always those the programs under test write: a folder's window settings written
// as attributes by BNode, and clipboard stores written by BClipboard from a BMessage.

#include <SupportDefs.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BMessage;

// One of the window settings that Copy captures.
struct ViewValue
{
	const char* name;
	type_code type;
	std::string bytes;
	// Paste applies it (the others are captured but left alone).
	bool pasted;
};

std::vector<ViewValue> view_values();

// An attribute as the host keeps it: its extended attribute's name and stored bytes.
struct StoredAttribute
{
	std::string host_name;
	std::string stored;
	bool pasted;
};

// Writes the values onto folder with BNode::WriteAttr.
void write_view_values(const std::string& folder, const std::vector<ViewValue>& values);

// The values as the layer stores them, found by writing each onto a fresh folder under
// scratch and reading back the one extended attribute it gained.
std::vector<StoredAttribute> stored_forms(
	const std::string& scratch, const std::vector<ViewValue>& values);

// Puts stored attributes back by their host names, the pasted ones only when only_pasted.
void put_stored(
	const std::string& folder, const std::vector<StoredAttribute>& attributes, bool only_pasted);

// Changes the clipboard's message and commits it; the store's size in bytes after.
size_t commit_clipboard(
	const std::string& store_path, const std::function<void(BMessage&)>& change);

void write_text(const std::string& path, const std::string& text);
std::string hex(const std::string& bytes);
std::string pattern(size_t size, int seed);

#endif
