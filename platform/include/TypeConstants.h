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
	B_BOOL_TYPE = 0x424f4f4c,        // 'BOOL'
	B_DOUBLE_TYPE = 0x44424c45,      // 'DBLE'
	B_FLOAT_TYPE = 0x464c4f54,       // 'FLOT'
	B_INT16_TYPE = 0x53485254,       // 'SHRT'
	B_INT32_TYPE = 0x4c4f4e47,       // 'LONG'
	B_INT64_TYPE = 0x4c4c4e47,       // 'LLNG'
	B_INT8_TYPE = 0x42595445,        // 'BYTE'
	B_LARGE_ICON_TYPE = 0x49434f4e,  // 'ICON'
	B_MESSAGE_TYPE = 0x4d534747,     // 'MSGG'
	B_MESSENGER_TYPE = 0x4d534e47,   // 'MSNG'
	B_MIME_STRING_TYPE = 0x4d494d53, // 'MIMS'
	B_MIME_TYPE = 0x4d494d45,        // 'MIME'
	B_MINI_ICON_TYPE = 0x4d49434e,   // 'MICN'
	B_NODE_REF_TYPE = 0x4e524546,    // 'NREF'
	B_POINTER_TYPE = 0x504e5452,     // 'PNTR'
	B_POINT_TYPE = 0x42504e54,       // 'BPNT'
	B_RAW_TYPE = 0x52415754,         // 'RAWT'
	B_RECT_TYPE = 0x52454354,        // 'RECT'
	B_REF_TYPE = 0x52524546,         // 'RREF'
	B_RGB_32_BIT_TYPE = 0x52474242,  // 'RGBB'
	B_RGB_COLOR_TYPE = 0x52474243,   // 'RGBC'
	B_STRING_TYPE = 0x43535452,      // 'CSTR'
	B_UINT16_TYPE = 0x55534854,      // 'USHT'
	B_UINT32_TYPE = 0x554c4e47,      // 'ULNG'
	B_UINT64_TYPE = 0x554c4c47,      // 'ULLG'
	B_UINT8_TYPE = 0x55425954,       // 'UBYT'
};

#endif
