/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Who KeswoldPaste is when it is started as a program. Its application resources are declared in
// KeswoldPaste.rdef, whose signature is the one given here.

#include "ApplicationDescription.h"

const ApplicationDescription kThisApplication = {
	"\nKeswoldPaste-begin\n",
	"application/x-vnd.Tavernock-KeswoldPaste",
	"Keswold Paste v001",
};
