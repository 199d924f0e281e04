/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#include <Application.h>

BApplication* be_app = NULL;

BApplication::BApplication(const char* signature) : signature_(signature != NULL ? signature : "")
{
	be_app = this;
}

BApplication::~BApplication()
{
	if (be_app == this)
		be_app = NULL;
}

const char* BApplication::Signature() const
{
	return signature_.c_str();
}
