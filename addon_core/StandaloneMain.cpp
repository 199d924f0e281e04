/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Alert.h>
#include <Application.h>

#include <cstdio>

#include "ApplicationDescription.h"

// Started as a program, a deliverable does none of its add-on work: it shows who it is and
// quits. Arguments and dropped files are ignored.
_EXPORT int
main(int /*argc*/, char** /*argv*/)
{
	printf("%s", kThisApplication.banner);

	new BApplication(kThisApplication.signature);

	std::string about = about_text(kThisApplication);
	BAlert* alert =
		new BAlert(NULL, about.c_str(), "Oki", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// Go() deletes the alert once its button is pressed.
	alert->Go();

	if (be_app != NULL)
		delete be_app;
	return 0;
}
