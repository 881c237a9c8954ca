#pragma once

#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"

#include <cstdint>
#include <string_view>

// Reading the number fields of the settings pages.

// A whole number typed into a field, read without the process locale (ParseInt). A blank
// field is no number: it would otherwise read as 0 and, say, switch the track off unasked.
// False, `value` unchanged, when the text does not read.
inline bool ReadWholeNumber(std::wstring_view text, std::int32_t& value) {
    if (codec::Trim(text, codec::Blanks::SpaceTab).empty()) {
        return false;
    }
    bool err = false;
    const std::int32_t read = ParseInt(text, err);
    if (err) {
        return false;
    }
    value = read;
    return true;
}
