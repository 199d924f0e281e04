#ifndef _DEF_STORAGE_H
#define _DEF_STORAGE_H

#include <climits>
#include <fcntl.h>

// The longest file name and attribute name, terminating NUL included.
#define B_FILE_NAME_LENGTH NAME_MAX
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH - 1)
// The longest MIME type, such as an application signature, terminating NUL included.
#define B_MIME_TYPE_LENGTH (B_ATTR_NAME_LENGTH - 15)

// Open modes of BFile.
#define B_READ_ONLY O_RDONLY
#define B_WRITE_ONLY O_WRONLY
#define B_READ_WRITE O_RDWR
#define B_FAIL_IF_EXISTS O_EXCL
#define B_CREATE_FILE O_CREAT
#define B_ERASE_FILE O_TRUNC
#define B_OPEN_AT_END O_APPEND

#endif
