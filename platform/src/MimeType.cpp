/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <MimeType.h>

const char* B_ELF_APP_MIME_TYPE = "application/x-vnd.Be-elfexecutable";
