#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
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

} // namespace
