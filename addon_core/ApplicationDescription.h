/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef APPLICATION_DESCRIPTION_H
#define APPLICATION_DESCRIPTION_H

#include <string>

// What makes one deliverable itself when it is started as a program. Each deliverable
// defines kThisApplication in a source file of its own; its application resources are
// declared in its .rdef file.
struct ApplicationDescription
{
	const char* banner;
	const char* signature;
	const char* display_line;
};

extern const ApplicationDescription kThisApplication;

// The display line, an empty line, then the maker's credits, with no line end at the end.
std::string about_text(const ApplicationDescription& application);

#endif
