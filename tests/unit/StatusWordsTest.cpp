/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Errors.h>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "HostStatus.h"
#include "HostText.h"

namespace {

// Every status that the layer makes of an errno value has words: none is "an unknown error".
TEST(StatusWords, EveryStatusMadeOfAnErrnoHasWords)
{
	for (int error = 0; error < 4096; error++) {
		status_t status = status_from_errno(error);
		EXPECT_NE(status_words(status), "an unknown error") << "errno " << error;
	}
}

// The statuses that the layer gives of its own, with no errno behind them, have words too.
TEST(StatusWords, EveryStatusTheLayerGivesOfItsOwnHasWords)
{
	for (status_t status : {B_ERROR, B_BAD_DATA, B_BAD_TYPE, B_BAD_INDEX, B_BAD_VALUE,
			 B_NAME_NOT_FOUND, B_NO_INIT, B_NOT_A_MESSAGE, B_BUFFER_OVERFLOW, B_NO_MEMORY,
			 B_FILE_ERROR, B_NOT_ALLOWED, B_BUSY, B_MISMATCHED_VALUES}) {
		SCOPED_TRACE(status);
		EXPECT_NE(status_words(status), "an unknown error");
		EXPECT_FALSE(status_words(status).empty());
	}
	EXPECT_EQ(status_words(-12345), "an unknown error");
}

// A status reads as the system's words for the errno it was made of; where several give one
// status, as their first does.
TEST(StatusWords, AStatusReadsAsTheSystemsWordsForItsErrno)
{
	const struct
	{
		int error;
		const char* words;
	} cases[] = {
		{ENOENT, "No such file or directory"},
		{ENODATA, "No such file or directory"},
		{EMFILE, "Too many open files"},
		{ENFILE, "Too many open files"},
		{E2BIG, "No space left on device"},
		{EDQUOT, "No space left on device"},
		{ERANGE, "File name too long"},
		{EXDEV, "Invalid cross-device link"},
		{ENOTEMPTY, "Directory not empty"},
		{EINTR, "Interrupted system call"},
		{EAGAIN, "Resource temporarily unavailable"},
		{EBADF, "Bad file descriptor"},
		{EPERM, "Operation not permitted"},
		{EACCES, "Permission denied"},
	};
	for (const auto& item : cases) {
		SCOPED_TRACE(item.error);
		EXPECT_EQ(status_words(status_from_errno(item.error)), item.words);
	}
}

} // namespace
