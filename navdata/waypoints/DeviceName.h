#pragma once

#include <string>
#include <string_view>

struct CWpNameRules;

// How a waypoint name is made fit for a device's rules (CWpContainer::CheckDeviceName).

// The text in code page 437 (a character without a place there becomes "_"), each byte then
// replaced by the plain character it stands for: letters with accents lose them, a few
// symbols become letters ("ß" s, "µ" m), bytes without a plain form are dropped. Space, digits,
// letters and "_" stay as they are.
std::wstring TransliterateCp437(std::wstring_view text);

// A name longer than maxLength loses its spaces; when still longer, it keeps its first
// 2 x maxLength / 3 characters and its last maxLength minus that many. A maxLength below 0
// counts as 0.
std::wstring ShortenName(std::wstring_view text, int maxLength);

// The name the rules make of a text: upper-cased when they want upper case, transliterated
// when it holds a character outside the allowed ones, shortened to the longest name.
std::wstring DeviceNameCandidate(std::wstring_view text, const CWpNameRules& rules);
