/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _DEF_STORAGE_H
#define _DEF_STORAGE_H

// The longest file name and attribute name, terminating NUL included, with the platform's
// values (its NAME_MAX is 256), not the host's.
#define B_FILE_NAME_LENGTH 256
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH - 1)
// The longest MIME type, such as an application signature, terminating NUL included.
#define B_MIME_TYPE_LENGTH (B_ATTR_NAME_LENGTH - 15)

// Open modes of BFile, with the values of the platform's open flags; BFile gives the host's
// flags of the same meaning to open().
#define B_READ_ONLY 0x0000
#define B_WRITE_ONLY 0x0001
#define B_READ_WRITE 0x0002
#define B_FAIL_IF_EXISTS 0x0100
#define B_CREATE_FILE 0x0200
#define B_ERASE_FILE 0x0400
#define B_OPEN_AT_END 0x0800

#endif
