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

enum class ValueForm { kRect, kInt32, kRaw };

struct ViewAttribute
{
	const char* attribute_name;
	type_code node_type;
	ValueForm form;
	const char* field_name;
	type_code field_type;
	// Pasted onto folders and removed by a cut.
	bool applied;
	const char* read_failure_label;
	const char* find_failure_label;
};

const int32 kViewAttributeCount = 6;

enum ViewAttributeRow : int32 {
	kWindframeRow,
	kWindwkspcRow,
	kColumnsRow,
	kViewstateRow,
	kPinfoRow,
	kXtpinfoRow,
};

extern const ViewAttribute kViewAttributes[kViewAttributeCount];

// The name of the clipboard field that holds the bundle.
extern const char kClipboardKey[];

#endif
