/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include "ErrorCheck.h"

#include <cstdio>

namespace {

struct StatusName
{
	status_t status;
	const char* text;
};

const StatusName kStatusNames[] = {
	{B_OK, "B_OK \n"},
	{B_ERROR, "B_ERROR \n"},
	{B_ENTRY_NOT_FOUND, "B_ENTRY_NOT_FOUND \n"},
	{B_FILE_ERROR, "B_FILE_ERROR \n"},
	{B_NOT_ALLOWED, "B_NOT_ALLOWED \n"},
	{B_DEVICE_FULL, "B_DEVICE_FULL \n"},
	{B_NO_MEMORY, "B_NO_MEMORY \n"},
	{B_BAD_VALUE, "B_BAD_VALUE \n"},
	{B_BUSY, "B_BUSY \n"},
	{B_NO_INIT, "B_NO_INIT \n"},
	{B_PERMISSION_DENIED, "B_PERMISSION_DENIED \n"},
	{B_FILE_EXISTS, "B_FILE_EXISTS \n"},
	{B_BAD_INDEX, "B_BAD_INDEX \n"},
	{B_BAD_TYPE, "B_BAD_TYPE \n"},
	{B_NAME_NOT_FOUND, "B_NAME_NOT_FOUND \n"},
};

} // namespace

void
error_check(const char* label, status_t status)
{
	fputs(label, stdout);
	// Every row is tested; the codes are distinct, so at most one name follows the label.
	for (const StatusName& row : kStatusNames) {
		if (status == row.status)
			fputs(row.text, stdout);
	}
}
