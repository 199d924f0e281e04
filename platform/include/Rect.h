/*
 * Copyright 2026 Tavernock
 * Distributed under the terms of the MIT License.
 */

#ifndef _RECT_H
#define _RECT_H

#include <SupportDefs.h>

class BRect
{
public:
	float left;
	float top;
	float right;
	float bottom;

	// The empty rectangle: left 0, top 0, right -1, bottom -1.
	BRect() : left(0), top(0), right(-1), bottom(-1) {}
	BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

	bool operator==(const BRect& other) const
	{
		return left == other.left && top == other.top && right == other.right &&
			bottom == other.bottom;
	}
	bool operator!=(const BRect& other) const { return !(*this == other); }

	// One line on standard output: "BRect(l:10.0, t:20.0, r:610.0, b:420.0)".
	void PrintToStream() const;
};

static_assert(sizeof(BRect) == 16, "a BRect is four 32-bit floats");

#endif
