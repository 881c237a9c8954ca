#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/settings/gui/ObsZoneStyle.h"
#include "core/base/Installed.h"
#include "platform/gui/draw/DC.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// The machine's locale and folders play no part here: metric, and no folders or owner.
class MetricServices : public SettingsServices {
public:
    wchar_t MeasurementSystem() override { return L'0'; }
    std::filesystem::path DocumentsFolder() override { return {}; }
    std::filesystem::path ProgramFolder() override { return {}; }
    std::wstring DeviceOwner() override { return {}; }
};

class SettingsDraw : public ::testing::Test {
protected:
    MetricServices m_services;
    ScopedInstall<SettingsServices> m_useServices{m_services};
};

TEST_F(SettingsDraw, AltitudeFillIsSelectedUnlessItsBandIsWhite) {
    CSettings settings(L"Settings");
    CMapProfile& profile = settings.profiles[0];
    QImage image(8, 8, QImage::Format_RGB32);
    plat::DC dc(image);

    // -10 m paints in band 0, 6000 m in band 99.
    ASSERT_TRUE(profile.SelectAltitudeFill(&dc, -10));
    EXPECT_EQ(dc.GetBrush().color, profile.altitudeFills[0].GetBrushColor());
    EXPECT_EQ(dc.GetPen().color, profile.altitudeFills[0].GetPenColor());
    ASSERT_TRUE(profile.SelectAltitudeFill(&dc, 6000));
    EXPECT_EQ(dc.GetBrush().color, profile.altitudeFills[99].GetBrushColor());

    // Band 62 (3100 m) is white in "High Contrast": nothing is selected.
    const plat::Brush before = dc.GetBrush();
    EXPECT_FALSE(profile.SelectAltitudeFill(&dc, 3100));
    EXPECT_EQ(dc.GetBrush(), before);
}

// The zones are painted with the profile's zone fill and fill style, the translucent style
// masking with the settings' light grey drawing fill.
TEST_F(SettingsDraw, ObsZoneStyleComesFromTheProfile) {
    CSettings settings(L"Settings");
    CMapProfile& profile = settings.profiles[1];
    profile.ozFillStyle = 2;
    profile.ozFill.SetColor(0x00123456);
    profile.ozFill.Pen().SetWidth(3);
    const ObsZoneDrawStyle style = MakeObsZoneDrawStyle(settings, profile);
    EXPECT_EQ(style.fillStyle, 2);
    ASSERT_TRUE(style.pen && style.brush && style.maskPen && style.maskBrush);
    EXPECT_EQ(style.pen->color, 0x00123456U);
    EXPECT_EQ(style.pen->width, 3);
    EXPECT_EQ(style.brush->color, 0x00123456U);
    EXPECT_EQ(style.maskPen->color, 0x00C0C0C0U);
    EXPECT_EQ(style.maskBrush->color, 0x00C0C0C0U);

    // The defaults: translucent, in the profile's zone colour.
    CSettings fresh(L"Fresh");
    const ObsZoneDrawStyle defaults = MakeObsZoneDrawStyle(fresh, fresh.profiles[0]);
    EXPECT_EQ(defaults.fillStyle, ObsZoneDrawStyle::kFillTranslucent);
    ASSERT_TRUE(defaults.pen.has_value());
    EXPECT_EQ(defaults.pen->color, fresh.profiles[0].ozFill.GetPenColor());
}

} // namespace
