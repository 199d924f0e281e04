/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _CLIPBOARD_H
#define _CLIPBOARD_H

#include <Message.h>
#include <SupportDefs.h>
#include <memory>
#include <string>

// A clipboard shared by every process of the user. Lock() takes the clipboard for this
// object and loads what is stored, and fails when what is stored cannot be read; Data() is
// the message to read and change while it is locked; Commit() stores it for everyone;
// Unlock() lets others in and drops uncommitted changes.
class BClipboard
{
public:
	BClipboard(const char* name, bool transient = false);
	virtual ~BClipboard();

	BClipboard(const BClipboard&) = delete;
	BClipboard& operator=(const BClipboard&) = delete;

	const char* Name() const;

	bool Lock();
	void Unlock();
	bool IsLocked() const;

	// NULL unless locked.
	BMessage* Data() const;
	status_t Clear();
	status_t Commit();

private:
	struct store;

	std::string name_;
	std::unique_ptr<store> store_;
	int32 lock_count_;
};

extern BClipboard* be_clipboard;

#endif
