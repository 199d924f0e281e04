#ifndef _FS_ATTR_H
#define _FS_ATTR_H

#include <SupportDefs.h>

struct attr_info
{
	type_code type;
	off_t size;
};

// The longest attribute name, terminating NUL included.
#define B_ATTR_NAME_LENGTH 256

#endif
