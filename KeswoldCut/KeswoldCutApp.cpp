/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

// Who KeswoldCut is when it is started as a program. Its application resources are declared in
// KeswoldCut.rdef, whose signature is the one given here.

#include "ApplicationDescription.h"

const ApplicationDescription kThisApplication = {
	"\nKeswoldCut-begin\n",
	"application/x-vnd.Tavernock-KeswoldCut",
	"Keswold Cut v001",
};
