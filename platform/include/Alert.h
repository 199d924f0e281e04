/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _ALERT_H
#define _ALERT_H

#include <SupportDefs.h>
#include <string>
#include <vector>

enum button_width {
	B_WIDTH_AS_USUAL = 0,
	B_WIDTH_FROM_WIDEST = 1,
	B_WIDTH_FROM_LABEL = 2,
};

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT = 1,
	B_IDEA_ALERT = 2,
	B_WARNING_ALERT = 3,
	B_STOP_ALERT = 4,
};

// A modal alert with a text and up to three buttons. Made with new; Go() shows it, waits for
// a button, deletes the alert and returns the button's index. On the host the alert is
// drawn on the controlling terminal; without one, Go() returns 0 at once.
class BAlert
{
public:
	BAlert(const char* title, const char* text, const char* button0Label,
		const char* button1Label = NULL, const char* button2Label = NULL,
		button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	virtual ~BAlert();

	BAlert(const BAlert&) = delete;
	BAlert& operator=(const BAlert&) = delete;

	int32 Go();

private:
	int32 run_on_terminal(int terminal);

	std::string title_;
	std::string text_;
	std::vector<std::string> buttons_;
};

#endif
