#ifndef _APP_FILE_INFO_H
#define _APP_FILE_INFO_H

#include <SupportDefs.h>

enum {
	B_LARGE_ICON_TYPE = 0x49434f4e,   // 'ICON'
	B_MINI_ICON_TYPE = 0x4d49434e,    // 'MICN'
	B_VERSION_INFO_TYPE = 0x41505056, // 'APPV'
	B_APP_FLAGS_TYPE = 0x41505046,    // 'APPF'
};

enum version_variety {
	B_DEVELOPMENT_VERSION = 0,
	B_ALPHA_VERSION,
	B_BETA_VERSION,
	B_GAMMA_VERSION,
	B_GOLDEN_MASTER_VERSION,
	B_FINAL_VERSION,
};

// One version record; the version resource holds two, the application's then the system's.
struct version_info
{
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];
	char long_info[256];
};

// Launch flags: the launch mode in the low two bits, then single flags.
enum {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8,
};

// Large icons are 32 by 32 pixels, mini icons 16 by 16, one byte of the platform's colour
// map per pixel.
const int32 large_icon_side = 32;
const int32 mini_icon_side = 16;
const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;

#endif
