#pragma once

#include <string_view>

// Whether a typed text is a display coordinate: the hemisphere letter, then only digits,
// points, blanks, signs and the degree, minute and second marks; or a signed decimal number of
// degrees. The coordinate parser itself reads anything (a word is 0 degrees), so fields the
// pilot types into refuse such a text with this first.
bool LooksLikeCoordinate(std::wstring_view text, bool latitude);
