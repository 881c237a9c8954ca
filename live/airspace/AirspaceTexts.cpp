// The texts of the airspace store: limits, types and classes, distances.

#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/airspace/AirspaceContainer.h"

#include <cmath>
#include <cstdlib>

namespace {

struct TextEntry {
    unsigned int id;
    const wchar_t* text;
};

// Types 1-12.
constexpr TextEntry kTypeTexts[] = {
    {45249, L"CTR"}, {45250, L"(R)"},    {45251, L"(P)"}, {45252, L"(D)"},
    {45253, L"TRA"}, {45254, L"TMA"},    {45255, L"TIZ"}, {45256, L"Airway"},
    {45257, L"CTA"}, {45258, L"Glider"}, {45259, L"TMZ"}, {45260, L"Mil."},
};

// Classes 1-6 (A-F).
constexpr TextEntry kClassTexts[] = {
    {45050, L"Class A"}, {45051, L"Class B"}, {45052, L"Class C"},
    {45053, L"Class D"}, {45054, L"Class E"}, {45055, L"Class F"},
};

// The open errors, by id.
constexpr TextEntry kOpenErrors[] = {
    {kAirspaceErrorOpen, L"Failed to open file \"%s\" (%d)!"},
    {kAirspaceErrorMap, L"Failed to create memory map of file \"%s\" (%d)!"},
    {kAirspaceErrorView, L"Failed to create memory view of file \"%s\" (%d)!"},
    {kAirspaceErrorFormat, L"Invalid format in file \"%s\" (%d)!"},
    {kAirspaceErrorHeader, L"Invalid header in file \"%s\" (%d)!"},
};

std::wstring Inside() {
    return LoadStr(45047, L"Inside");
}

} // namespace

std::wstring CAirspaceContainer::OpenErrorText(int errorId, std::wstring_view fileName) {
    for (const TextEntry& entry : kOpenErrors) {
        if (static_cast<int>(entry.id) == errorId) {
            return StrPrintf(LoadStr(entry.id, entry.text), fileName, errorId);
        }
    }
    return StrPrintf(LoadStr(kAirspaceErrorOpen, kOpenErrors[0].text), fileName, errorId);
}

void CAirspaceContainer::FormatLimit(std::wstring& text, std::wstring& altitudeText, int kind,
                                     std::int32_t value) const {
    text = L"---";
    altitudeText = L"---";
    // A value published in round feet shows in feet, one in round metres in metres.
    const double v = value;
    const double feet = v * 3.2808399;
    const auto roundFeet = static_cast<std::int32_t>(50.0 * std::trunc((feet + 25.0) * 0.02));
    const double feetError = std::fabs(std::trunc(feet) - roundFeet);
    const double metreError = std::fabs(v - 50.0 * std::trunc(v * 0.02));
    const std::int32_t shown = feetError > metreError ? value : roundFeet;
    switch (kind) {
    case kLimitGround:
        text = value == 0 ? LoadStr(45246, L"Ground") : StrPrintf(L"%dAGL", shown);
        break;
    case kLimitMsl:
        text = StrPrintf(L"%dMSL", shown);
        altitudeText = FormatAltitude(L"%.0f", v, true);
        break;
    case kLimitFl:
        text = StrPrintf(L"FL%d", roundFeet / 100);
        altitudeText = FormatAltitude(L"%.0f", v + GetQnhCorrection(), true);
        break;
    case kLimitUnlimited:
        text = LoadStr(45247, L"Unlimited");
        break;
    case kLimitNotam:
        text = LoadStr(45248, L"Notam");
        break;
    default:
        break;
    }
}

void CAirspaceContainer::FormatType(std::wstring& typeText, std::wstring& classText,
                                    std::uint8_t typeByte) {
    typeText.clear();
    classText.clear();
    const int type = typeByte & 0x0F;
    const int cls = (typeByte >> 4) & 0x07;
    if (type >= 1 && type <= 12) {
        const TextEntry& entry = kTypeTexts[type - 1];
        typeText = LoadStr(entry.id, entry.text);
    }
    if (cls >= 1 && cls <= 6) {
        const TextEntry& entry = kClassTexts[cls - 1];
        classText = LoadStr(entry.id, entry.text);
    }
}

std::wstring CAirspaceContainer::FormatHorizontalDistance(double distance) {
    return distance == 0.0 ? Inside() : FormatDistance(distance, true);
}

std::wstring CAirspaceContainer::FormatVerticalDistance(double distance, bool withUnit) {
    if (IsUnknown(distance)) {
        return LoadStr(45039, L"Unknown");
    }
    if (distance < 0.0) {
        return FormatAltitude(LoadStr(45125, L"Below %.0f"), -distance, withUnit);
    }
    if (distance > 0.0) {
        return FormatAltitude(LoadStr(45126, L"Above %.0f"), distance, withUnit);
    }
    return Inside();
}
