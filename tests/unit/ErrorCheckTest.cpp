/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <gtest/gtest.h>

#include "ErrorCheck.h"
#include "TestSupport.h"

using test_support::capture_stdout;

namespace {

struct error_check_case
{
	status_t status;
	const char* expected;
	// The case's name among the tests: the status's name, or what the code is.
	const char* name;
};

const error_check_case error_check_cases[] = {
	{0, "label: B_OK \n", "B_OK"},
	{-1, "label: B_ERROR \n", "B_ERROR"},
	{int32(0x80006003), "label: B_ENTRY_NOT_FOUND \n", "B_ENTRY_NOT_FOUND"},
	{int32(0x80006000), "label: B_FILE_ERROR \n", "B_FILE_ERROR"},
	{int32(0x8000000F), "label: B_NOT_ALLOWED \n", "B_NOT_ALLOWED"},
	{int32(0x80006007), "label: B_DEVICE_FULL \n", "B_DEVICE_FULL"},
	{int32(0x80000000), "label: B_NO_MEMORY \n", "B_NO_MEMORY"},
	{int32(0x80000005), "label: B_BAD_VALUE \n", "B_BAD_VALUE"},
	{int32(0x8000000E), "label: B_BUSY \n", "B_BUSY"},
	{int32(0x8000000D), "label: B_NO_INIT \n", "B_NO_INIT"},
	{int32(0x80000002), "label: B_PERMISSION_DENIED \n", "B_PERMISSION_DENIED"},
	{int32(0x80006002), "label: B_FILE_EXISTS \n", "B_FILE_EXISTS"},
	{int32(0x80000003), "label: B_BAD_INDEX \n", "B_BAD_INDEX"},
	{int32(0x80000004), "label: B_BAD_TYPE \n", "B_BAD_TYPE"},
	{int32(0x80000007), "label: B_NAME_NOT_FOUND \n", "B_NAME_NOT_FOUND"},
	// Codes without a name, and byte counts, leave the label alone, with no line end.
	{int32(0x80000009), "label: ", "AnErrorCodeWithoutAName"},
	{-2, "label: ", "ANegativeCodeWithoutAName"},
	{12, "label: ", "AByteCount"},
};

// A case in a failure's report, by its name.
void PrintTo(const error_check_case& item, std::ostream* out)
{
	*out << item.name;
}

class ErrorCheckTest : public ::testing::TestWithParam<error_check_case>
{
};

TEST_P(ErrorCheckTest, WritesTheLabelThenTheNameOfAKnownCode)
{
	EXPECT_EQ(
		capture_stdout([] { error_check("label: ", GetParam().status); }), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(StatusNames, ErrorCheckTest, ::testing::ValuesIn(error_check_cases),
	[](const ::testing::TestParamInfo<error_check_case>& info) { return info.param.name; });

TEST(ErrorCheck, TheNameFollowsTheLabelDirectlyAndTheTextContinuesAfterANamelessCode)
{
	std::string out = capture_stdout([] {
		error_check("msg->FindRef()", B_OK);
		error_check("error-code: ", 3);
		error_check("Could not find windframe in attr_msg.\n", B_NAME_NOT_FOUND);
	});
	EXPECT_EQ(out,
		"msg->FindRef()B_OK \nerror-code: Could not find windframe in attr_msg.\n"
		"B_NAME_NOT_FOUND \n");
}

} // namespace
