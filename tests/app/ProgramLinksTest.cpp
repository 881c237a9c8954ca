#include "app/ProgramLinks.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/gui/FontHelpers.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramLinks, HelpFileReferenceIsTheLiveSettings) {
    CSettings settings(L"Settings");
    settings.helpFile = L"file:Other.htm";
    ProgramLinks links;
    EXPECT_EQ(links.HelpFileReference(), L""); // no live settings yet
    ScopedGlobal live(settings);
    EXPECT_EQ(links.HelpFileReference(), L"file:Other.htm");
}

TEST(ProgramLinks, CaptionWithoutLiveSettingsKeepsTheDefaultFont) {
    ProgramLinks links;
    plat::Surface surface(20, 20, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    const int before = dc.GetTextExtent(L"Hg").cy;
    EXPECT_FALSE(links.SelectCaptionFont(dc));
    EXPECT_EQ(dc.GetTextExtent(L"Hg").cy, before);
}

TEST(ProgramLinks, DrawCaptionTakesTheSettingsStatSmallFont) {
    CSettings settings(L"Settings");
    LogFontValue font = settings.fonts.statSmall.GetLogFont();
    font.height = -30;
    settings.fonts.statSmall.SetLogFont(font);
    settings.fonts.statSmall.SetColor(Rgb(0, 0, 255));
    ScopedGlobal live(settings);
    ProgramLinks links;

    plat::Surface surface(200, 80, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 200, 80}, 0xFFFFFF);
    ScreenRect rect{0, 0, 200, 80};
    {
        ScopedInstall<AppLinks> useLinks{links};
        DrawCaption(dc, rect, L"Wind");
    }
    const int line = settings.fonts.statSmall.GetHandle()->LineHeight();
    EXPECT_GE(line, 30);
    EXPECT_EQ(dc.GetTextExtent(L"Hg").cy, line);
    EXPECT_EQ(rect.top, line + 1 + 3);
    EXPECT_EQ(dc.GetTextColor(), 0xFF0000u); // blue, as 0x00BBGGRR
}

} // namespace
