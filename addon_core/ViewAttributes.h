/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef VIEW_ATTRIBUTES_H
#define VIEW_ATTRIBUTES_H

#include <SupportDefs.h>
#include <TypeConstants.h>

// The six attributes in which the Tracker keeps a folder's window settings, and the
// bundle fields that carry them on the clipboard. Always walked in this order.

enum class value_form { rect, int32, raw };

struct view_attribute
{
	const char* attribute_name;
	type_code node_type;
	value_form form;
	const char* field_name;
	type_code field_type;
	// Pasted onto folders and removed by a cut.
	bool applied;
	const char* read_failure_label;
	const char* find_failure_label;
};

const int32 view_attribute_count = 6;

enum view_attribute_row : int32 {
	row_windframe,
	row_windwkspc,
	row_columns,
	row_viewstate,
	row_pinfo,
	row_xtpinfo,
};

extern const view_attribute view_attributes[view_attribute_count];

// The name of the clipboard field that holds the bundle.
extern const char clipboard_key[];

#endif
