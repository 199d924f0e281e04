/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Who KeswoldCut is when it is started as a program. Its application resources are declared in
// KeswoldCut.rdef, whose signature is the one given here.

#include "ApplicationDescription.h"

const application_description this_application = {
	"\nKeswoldCut-begin\n",
	"application/x-vnd.Tavernock-KeswoldCut",
	"Keswold Cut v001",
};
