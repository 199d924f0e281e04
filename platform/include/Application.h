/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <SupportDefs.h>
#include <string>

// The program's application object. Making one makes it be_app; deleting it clears be_app.
// On the host its message loop is never run.
class BApplication
{
public:
	BApplication(const char* signature);
	virtual ~BApplication();

	BApplication(const BApplication&) = delete;
	BApplication& operator=(const BApplication&) = delete;

	const char* Signature() const;

private:
	std::string signature_;
};

extern BApplication* be_app;

#endif
