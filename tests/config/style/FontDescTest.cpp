// Whether two font descriptions make the same font.
#include "config/style/FontDesc.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

CFontDesc Font() {
    FontValue value;
    value.logFont.height = -13;
    value.logFont.weight = 700;
    value.logFont.faceName = L"Tahoma";
    value.color = 0x0000FF;
    return CFontDesc(value);
}

TEST(SameFont, ComparesEveryFieldAndTheFaceWithoutCase) {
    const CFontDesc a = Font();
    EXPECT_TRUE(SameFont(&a, nullptr, true));
    EXPECT_TRUE(SameFont(nullptr, &a, true));

    const struct {
        const char* what;
        std::function<void(FontValue&)> change;
        bool sameWithColour;
        bool sameWithoutColour;
    } cases[] = {
        {"nothing", [](FontValue&) {}, true, true},
        {"face case", [](FontValue& v) { v.logFont.faceName = L"TAHOMA"; }, true, true},
        {"colour", [](FontValue& v) { v.color = 0xFF0000; }, false, true},
        {"face", [](FontValue& v) { v.logFont.faceName = L"Tahoma Bold"; }, false, false},
        {"height", [](FontValue& v) { v.logFont.height = -14; }, false, false},
        {"width", [](FontValue& v) { v.logFont.width = 6; }, false, false},
        {"escapement", [](FontValue& v) { v.logFont.escapement = 900; }, false, false},
        {"orientation", [](FontValue& v) { v.logFont.orientation = 900; }, false, false},
        {"weight", [](FontValue& v) { v.logFont.weight = 400; }, false, false},
        {"italic", [](FontValue& v) { v.logFont.italic = 1; }, false, false},
        {"underline", [](FontValue& v) { v.logFont.underline = 1; }, false, false},
        {"strike-out", [](FontValue& v) { v.logFont.strikeOut = 1; }, false, false},
        {"character set", [](FontValue& v) { v.logFont.charSet = 2; }, false, false},
        {"output precision", [](FontValue& v) { v.logFont.outPrecision = 3; }, false, false},
        {"clip precision", [](FontValue& v) { v.logFont.clipPrecision = 2; }, false, false},
        {"quality", [](FontValue& v) { v.logFont.quality = 5; }, false, false},
        {"pitch and family", [](FontValue& v) { v.logFont.pitchAndFamily = 34; }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FontValue value = a.GetValue();
        c.change(value);
        const CFontDesc b(value);
        EXPECT_EQ(SameFont(&a, &b, true), c.sameWithColour);
        EXPECT_EQ(SameFont(&a, &b, false), c.sameWithoutColour);
    }
}

} // namespace
