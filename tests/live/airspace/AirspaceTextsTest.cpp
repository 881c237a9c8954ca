// ctest-labels: locale
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "live/airspace/AirspaceContainer.h"

#include <gtest/gtest.h>

namespace {

struct LimitCase {
    int kind;
    std::int32_t value;
    const wchar_t* text;
};

TEST(AirspaceTexts, LimitsInTheirRoundUnit) {
    CAirspaceContainer store;
    const LimitCase cases[] = {
        {2, 457, L"1500MSL"},  // 1499 ft: published in feet
        {2, 2000, L"2000MSL"}, // round metres
        {3, 2896, L"FL95"},    {3, 0, L"FL0"},          {1, 0, L"Ground"},
        {1, 300, L"300AGL"},  // round metres (984 ft)
        {1, 305, L"1000AGL"}, // 1000 ft
        {2, -152, L"-152MSL"}, {4, 9999, L"Unlimited"}, {5, 0, L"Notam"},
        {0, 1000, L"---"},     {6, 1000, L"---"},       {15, 1000, L"---"},
    };
    for (const LimitCase& c : cases) {
        std::wstring text;
        std::wstring altitude;
        store.FormatLimit(text, altitude, c.kind, c.value);
        EXPECT_EQ(text, c.text) << c.kind << " " << c.value;
        if (c.kind != 2 && c.kind != 3) {
            EXPECT_EQ(altitude, L"---");
        }
    }
}

TEST(AirspaceTexts, AltitudeOfMslAndFlightLevelLimits) {
    CSettings settings(L"Settings");
    settings.qnhCorrection = 25.0;
    ScopedGlobal registered(settings);
    CAirspaceContainer store;
    std::wstring text;
    std::wstring altitude;
    store.FormatLimit(text, altitude, 2, 1000);
    EXPECT_EQ(altitude, FormatAltitude(L"%.0f", 1000.0, true));
    store.FormatLimit(text, altitude, 3, 2896);
    EXPECT_EQ(text, L"FL95");
    EXPECT_EQ(altitude, FormatAltitude(L"%.0f", 2921.0, true));
}

TEST(AirspaceTexts, TypesAndClasses) {
    std::wstring type;
    std::wstring cls;
    CAirspaceContainer::FormatType(type, cls, 0x41);
    EXPECT_EQ(type, L"CTR");
    EXPECT_EQ(cls, L"Class D");
    CAirspaceContainer::FormatType(type, cls, 0x0C | 0x60);
    EXPECT_EQ(type, L"Mil.");
    EXPECT_EQ(cls, L"Class F");
    CAirspaceContainer::FormatType(type, cls, 0x08 | 0x10);
    EXPECT_EQ(type, L"Airway");
    EXPECT_EQ(cls, L"Class A");
    for (std::uint8_t unknown : {0x00, 0x0D, 0x0F, 0x70, 0xF0}) {
        type = L"x";
        cls = L"x";
        CAirspaceContainer::FormatType(type, cls, unknown);
        EXPECT_TRUE(type.empty()) << int{unknown};
        EXPECT_TRUE(cls.empty()) << int{unknown};
    }
    // The active language's texts win.
    SetStringTable({{45250, L"Restricted"}, {45052, L"Klasse C"}});
    CAirspaceContainer::FormatType(type, cls, 0x32);
    EXPECT_EQ(type, L"Restricted");
    EXPECT_EQ(cls, L"Klasse C");
    ClearStringTable();
}

TEST(AirspaceTexts, Distances) {
    EXPECT_EQ(CAirspaceContainer::FormatHorizontalDistance(0.0), L"Inside");
    EXPECT_EQ(CAirspaceContainer::FormatHorizontalDistance(1234.5), FormatDistance(1234.5, true));
    EXPECT_EQ(CAirspaceContainer::FormatVerticalDistance(UnknownValue, true), L"Unknown");
    EXPECT_EQ(CAirspaceContainer::FormatVerticalDistance(0.0, true), L"Inside");
    EXPECT_EQ(CAirspaceContainer::FormatVerticalDistance(-300.4, false),
              FormatAltitude(L"Below %.0f", 300.4, false));
    EXPECT_EQ(CAirspaceContainer::FormatVerticalDistance(120.0, true),
              FormatAltitude(L"Above %.0f", 120.0, true));
    EXPECT_EQ(CAirspaceContainer::FormatVerticalDistance(-300.4, false), L"Below 300");
}

TEST(AirspaceTexts, OpenErrors) {
    EXPECT_EQ(CAirspaceContainer::OpenErrorText(kAirspaceErrorOpen, L"demo.zmb"),
              L"Failed to open file \"demo.zmb\" (45301)!");
    EXPECT_EQ(CAirspaceContainer::OpenErrorText(kAirspaceErrorMap, L"a.zmb"),
              L"Failed to create memory map of file \"a.zmb\" (45300)!");
    EXPECT_EQ(CAirspaceContainer::OpenErrorText(kAirspaceErrorView, L"a.zmb"),
              L"Failed to create memory view of file \"a.zmb\" (45299)!");
    EXPECT_EQ(CAirspaceContainer::OpenErrorText(kAirspaceErrorFormat, L"a.zmb"),
              L"Invalid format in file \"a.zmb\" (45298)!");
    EXPECT_EQ(CAirspaceContainer::OpenErrorText(kAirspaceErrorHeader, L"a.zmb"),
              L"Invalid header in file \"a.zmb\" (45297)!");
}

} // namespace
