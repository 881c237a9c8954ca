#pragma once

#include "core/text/ComboTable.h"

#include <string>
#include <string_view>

// Small text and font-size helpers that need no window.

// "&&" replaced by "&", then every character below 32 removed: a text from a file or a
// device made fit for one line of a label.
std::wstring CleanDisplayText(std::wstring_view text);

// A font height in pixels as points at the display's vertical resolution: the magnitude of the
// integer part of (0.5 - height x 72 / dpi).
int FontHeightToPoints(int height);
// Points as the negative character height (pixels) that a font description expects:
// -(integer part of (points x dpi / 72 + 0.5)).
int PointsToFontHeight(int points);

// The text of a UTC offset (days) in a table of {id, text} rows ended by a negative id: for an
// offset strictly between -1 and 1 day, its whole hours ("%d", rounded 10 ms away from zero
// first) looked up among the rows' texts ignoring case; the matching row's text, or the first
// row's text when none matches or the offset is out of range. Empty for a null or empty table.
std::wstring UtcOffsetToText(const ComboTableRow* table, double offsetDays);
// When the row exists and its text equals the given text ignoring case: the text's integer
// value (hours) as days; otherwise -100.0, the marker of an automatic offset.
double UtcOffsetFromText(const ComboTableRow* row, std::wstring_view text);
