/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Who KeswoldCopy is when it is started as a program. Its application resources are declared in
// KeswoldCopy.rdef, whose signature is the one given here.

#include "ApplicationDescription.h"

const ApplicationDescription kThisApplication = {
	"\nKeswoldCopy-begin\n",
	"application/x-vnd.Tavernock-KeswoldCopy",
	"Keswold Copy v001",
};
