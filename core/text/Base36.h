#pragma once

// Base-36 digits "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" (the logger id's three digits).

// 0-35 for '0'-'9' and 'A'-'Z' (upper case only); UnknownInt for anything else.
int Base36Value(wchar_t ch);
// The digit of 0-35; '_' for anything else.
wchar_t Base36Digit(int value);
