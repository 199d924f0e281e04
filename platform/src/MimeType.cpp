#include <MimeType.h>

const char* B_ELF_APP_MIME_TYPE = "application/x-vnd.Be-elfexecutable";
