/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "ApplicationDescription.h"

std::string
about_text(const ApplicationDescription& application)
{
	return std::string(application.display_line) +
		"\n\n"
		"Made by Tavernock.\n"
		"Copies a folder's window frame, workspaces, columns and view\n"
		"state from one folder to others through the clipboard.";
}
