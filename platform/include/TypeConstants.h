/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _TYPE_CONSTANTS_H
#define _TYPE_CONSTANTS_H

// Four-character type codes, spelled out in hex so that no compiler warns of
// multi-character constants.
enum {
	B_ANY_TYPE = 0x414e5954,         // 'ANYT'
	B_INT32_TYPE = 0x4c4f4e47,       // 'LONG'
	B_LARGE_ICON_TYPE = 0x49434f4e,  // 'ICON'
	B_MESSAGE_TYPE = 0x4d534747,     // 'MSGG'
	B_MIME_TYPE = 0x4d494d45,        // 'MIME'
	B_MIME_STRING_TYPE = 0x4d494d53, // 'MIMS'
	B_MINI_ICON_TYPE = 0x4d49434e,   // 'MICN'
	B_RAW_TYPE = 0x52415754,         // 'RAWT'
	B_RECT_TYPE = 0x52454354,        // 'RECT'
	B_REF_TYPE = 0x52524546,         // 'RREF'
	B_STRING_TYPE = 0x43535452,      // 'CSTR'
};

#endif
