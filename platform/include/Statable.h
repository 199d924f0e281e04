/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _STATABLE_H
#define _STATABLE_H

#include <SupportDefs.h>
#include <sys/stat.h>

class BStatable
{
public:
	virtual ~BStatable();

	virtual status_t GetStat(struct stat* st) const = 0;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;
};

#endif
