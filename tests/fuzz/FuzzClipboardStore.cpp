/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Puts arbitrary bytes where the clipboard keeps its store and locks the clipboard: it must
// take them, or keep them aside as damaged and read as empty, and never fail otherwise.

#include <Clipboard.h>

#include "HostMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string folder;

void remove_folder()
{
	for (const char* name : {"system.clip", "system.lock"})
		unlink((folder + "/" + name).c_str());
	rmdir(folder.c_str());
}

void remove_kept_stores()
{
	DIR* listing = opendir(folder.c_str());
	while (struct dirent* entry = readdir(listing)) {
		if (strncmp(entry->d_name, "system.clip.damaged-", 20) == 0)
			unlink((folder + "/" + entry->d_name).c_str());
	}
	closedir(listing);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	char pattern[] = "/tmp/fuzz-clipboard-XXXXXX";
	if (mkdtemp(pattern) == NULL)
		abort();
	folder = pattern;
	setenv("BE_CLIPBOARD_DIR", folder.c_str(), 1);
	setenv("BE_CLIPBOARD_LOCK_TIMEOUT_MS", "0", 1);
	atexit(remove_folder);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string store = folder + "/system.clip";
	FILE* out = fopen(store.c_str(), "wb");
	if (out == NULL || fwrite(data, 1, size, out) != size || fclose(out) != 0)
		abort();

	if (!be_clipboard->Lock() || be_clipboard->Data() == NULL)
		__builtin_trap();
	be_clipboard->Data()->PrintToStream();
	be_clipboard->Unlock();

	// A store is kept aside exactly when it is no message; one of the older format, which
	// only the store's loader reads, is left out of that.
	struct stat st;
	bool kept_aside = stat(store.c_str(), &st) != 0;
	BMessage parsed;
	bool older_format = size >= 4 && memcmp(data, "HMSG", 4) == 0;
	if (!older_format &&
		kept_aside ==
			(host_message_io::unflatten(parsed, reinterpret_cast<const char*>(data), size) == B_OK))
		__builtin_trap();
	remove_kept_stores();
	return 0;
}
