/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "ViewAttributes.h"

// Describes, row by row, how each attribute is read from a folder, carried in the bundle and
// reported. Rows must stay in the order of ViewAttributeRow, because the paste picks them by those
// indices. The last two are captured but not applied; the paste never looks them up, hence their
// NULL labels.
const ViewAttribute kViewAttributes[kViewAttributeCount] = {
	{"_trk/windframe", B_RECT_TYPE, ValueForm::kRect, "windframe", B_RECT_TYPE, true,
		"Could not read windframe attribute ", "Could not find windframe in attr_msg.\n"},
	{"_trk/windwkspc", B_INT32_TYPE, ValueForm::kInt32, "windwkspc", B_INT32_TYPE, true,
		"Could not read windwkspc attribute ", "Could not find windwkspc in attr_msg.\n"},
	{"_trk/columns_le", B_RAW_TYPE, ValueForm::kRaw, "columns_le", B_RAW_TYPE, true,
		"Could not read columns_le attribute ", "Could not find columns_le in attr_msg.\n"},
	{"_trk/viewstate_le", B_RAW_TYPE, ValueForm::kRaw, "viewstate_le", B_RAW_TYPE, true,
		"Could not read viewstate_le attribute ", "Could not find viewstate_le in attr_msg.\n"},
	{"_trk/pinfo_le", B_RAW_TYPE, ValueForm::kRaw, "pinfo_le", B_RAW_TYPE, false,
		"Could not read pinfo_le attribute ", NULL},
	{"_trk/xtpinfo_le", B_RAW_TYPE, ValueForm::kRaw, "xtpinfo_le", B_RAW_TYPE, false,
		"Could not read xtpinfo_le attribute ", NULL},
};

// Copy and cut store under this name and paste searches for it, so all three must be built with
// the same value.
const char kClipboardKey[] = "Tavernock-KeswoldCCP";
