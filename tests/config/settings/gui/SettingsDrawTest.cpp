#include "config/settings/Settings.h"
#include "config/settings/SettingsHooks.h"
#include "platform/gui/draw/DC.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

class SettingsDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine's locale and folders play no part here.
        SettingsServices services;
        services.measurementSystem = [] { return L'0'; };
        SetSettingsServices(services);
    }
    void TearDown() override { SetSettingsServices(PlatformSettingsServices()); }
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

} // namespace
