#pragma once

#include <string>
#include <unordered_map>

// The active language's string table: string id -> text. Empty until a language module fills
// it; then every user text comes from it, with the English text of the call site as fall-back.
using StringTable = std::unordered_map<unsigned int, std::wstring>;

// The text of `id` from the active table: true when it is there and not empty. Otherwise `out`
// becomes `defaultText` (left as it is when that is null) and the result is false.
// Safe from any thread while the user-interface thread switches the table.
bool LoadStr(std::wstring& out, unsigned int id, const wchar_t* defaultText);
// The same as a value: the table's text or the default (empty when null).
std::wstring LoadStr(unsigned int id, const wchar_t* defaultText);

// Replaces the active table (a language switch).
void SetStringTable(StringTable table);
// Back to the built-in English texts.
void ClearStringTable();
