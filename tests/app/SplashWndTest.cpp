#include "app/SplashWnd.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/window/Window.h"

#include <QLabel>
#include <QPixmap>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::wstring ItemText(CSplashWnd& splash, int id) {
    return splash.Window() != nullptr ? splash.Window()->GetItemText(id) : L"<none>";
}

class SplashWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_map.Create(nullptr, ScreenRect{0, 0, 240, 300}, 0, true));
    }
    void TearDown() override {
        CloseAppSplash();
        ClearStringTable();
        plat::RegisterDialogTemplate(CSplashWnd::BuiltInTemplate());
    }
    plat::Window m_map;
};

TEST_F(SplashWndTest, NoWindowUntilCreate) {
    CSplashWnd splash(&m_map);
    EXPECT_FALSE(splash.IsShown());
    EXPECT_FALSE(splash.SetText(L"dropped"));
    EXPECT_FALSE(splash.Destroy());
    EXPECT_TRUE(m_map.Children().empty());
}

TEST_F(SplashWndTest, ShowsNameAndVersionCentredOverTheMap) {
    CSplashWnd splash(&m_map);
    ASSERT_TRUE(splash.Create());
    ASSERT_TRUE(splash.IsShown());
    EXPECT_FALSE(splash.Create()); // at most one window

    plat::Dialog* window = splash.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Parent(), &m_map);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(ItemText(splash, CSplashWnd::kIdVersion), L"Zelmar Roroze (Ver 2.3)");
    EXPECT_EQ(ItemText(splash, CSplashWnd::kIdMessage), L"Loading. Please wait...");
    const int w = plat::DialogUnitsToPixelsX(142);
    const int h = plat::DialogUnitsToPixelsY(74);
    EXPECT_EQ(window->GetWindowRect(),
              (ScreenRect{120 - w / 2, 150 - h / 2, 120 - w / 2 + w, 150 - h / 2 + h}));
    // Its picture is fitted to the picture control.
    auto* icon = window->GetItem<QLabel>(CSplashWnd::kIdIcon);
    ASSERT_NE(icon, nullptr);

    EXPECT_TRUE(splash.SetText(L"Loading waypoints..."));
    EXPECT_EQ(ItemText(splash, CSplashWnd::kIdMessage), L"Loading waypoints...");
    // For a person to look at: the map window with the splash over it.
    if (const char* dir = std::getenv("ZEL_SCREENSHOT_DIR")) {
        m_map.Widget()->grab().save(QString::fromUtf8(dir) + "/splash.png");
    }

    const plat::WindowHandle handle = window->Handle();
    EXPECT_TRUE(splash.Destroy());
    EXPECT_FALSE(plat::Window::IsWindow(handle));
    EXPECT_FALSE(splash.Destroy());
    EXPECT_FALSE(splash.SetText(L"late"));
    EXPECT_TRUE(splash.Create()); // a new window after the old one is gone
}

TEST_F(SplashWndTest, VersionLineFromTheStringTable) {
    SetStringTable(StringTable{{45201, L"Zelmar Roroze (ver %s)"}});
    CSplashWnd splash(&m_map);
    ASSERT_TRUE(splash.Create());
    EXPECT_EQ(ItemText(splash, CSplashWnd::kIdVersion), L"Zelmar Roroze (ver 2.3)");
    splash.Destroy();

    // A language's text is only a format: conversions without arguments print nothing.
    SetStringTable(StringTable{{45201, L"v%s %d %s %n"}});
    ASSERT_TRUE(splash.Create());
    EXPECT_EQ(ItemText(splash, CSplashWnd::kIdVersion).substr(0, 4), L"v2.3");
}

TEST_F(SplashWndTest, SetSplashTextWithoutSplashReturnsZero) {
    CloseAppSplash();
    EXPECT_EQ(GetAppSplash(), nullptr);
    EXPECT_EQ(SetSplashText(45145, L"Loading settings..."), 0);
}

TEST_F(SplashWndTest, SetSplashTextShowsTheStringOrItsDefault) {
    CSplashWnd* splash = ShowAppSplash(&m_map);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(GetAppSplash(), splash);
    EXPECT_TRUE(SetSplashText(45145, L"Loading settings..."));
    EXPECT_EQ(ItemText(*splash, CSplashWnd::kIdMessage), L"Loading settings...");
    SetStringTable(StringTable{{45146, L"Lade Gel\u00e4nde..."}});
    EXPECT_TRUE(SetSplashText(45146, L"Loading terrain..."));
    EXPECT_EQ(ItemText(*splash, CSplashWnd::kIdMessage), L"Lade Gel\u00e4nde...");

    CloseAppSplash();
    EXPECT_FALSE(SetSplashText(45147, L"Loading waypoints..."));
}

TEST_F(SplashWndTest, ANewSplashReplacesTheOldOne) {
    CSplashWnd* first = ShowAppSplash(&m_map);
    ASSERT_NE(first, nullptr);
    const plat::WindowHandle old = first->Window()->Handle();
    CSplashWnd* second = ShowAppSplash(&m_map);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(plat::Window::IsWindow(old));
    EXPECT_EQ(m_map.Children().size(), 1u);
    EXPECT_TRUE(SetSplashText(45321, L"Saving waypoints..."));
}

TEST_F(SplashWndTest, TheMapGoingFirstTakesTheWindowAlong) {
    ASSERT_NE(ShowAppSplash(&m_map), nullptr);
    m_map.Destroy();
    EXPECT_FALSE(GetAppSplash()->IsShown());
    EXPECT_FALSE(SetSplashText(45322, L"Saving settings..."));
    CloseAppSplash(); // the object goes without its window
}

TEST_F(SplashWndTest, WithoutParentItStandsAlone) {
    CSplashWnd splash(nullptr);
    ASSERT_TRUE(splash.Create());
    EXPECT_EQ(splash.Window()->Parent(), nullptr);
    EXPECT_TRUE(splash.SetText(L"Saving settings..."));
}

TEST_F(SplashWndTest, ALanguagesTemplateChangesTheLayoutNotTheIds) {
    const plat::DlgControl controls[] = {
        {plat::ControlKind::Static, CSplashWnd::kIdMessage, 0, L"Bitte warten...",
         plat::DlgRect(4, 4, 150, 10), 0},
        {plat::ControlKind::Static, CSplashWnd::kIdVersion, 0, L"", plat::DlgRect(4, 30, 150, 10),
         0},
    };
    const plat::DialogTemplate other{CSplashWnd::kTemplateId, 0, nullptr, 160, 50, controls, 4};
    plat::RegisterDialogTemplate(other);
    CSplashWnd splash(&m_map);
    ASSERT_TRUE(splash.Create());
    EXPECT_EQ(splash.Window()->GetWindowRect().Width(), plat::DialogUnitsToPixelsX(160));
    EXPECT_EQ(splash.Window()->GetItemRect(CSplashWnd::kIdMessage).top,
              0 + plat::DialogUnitsToPixelsY(4));
    EXPECT_EQ(ItemText(splash, CSplashWnd::kIdVersion), L"Zelmar Roroze (Ver 2.3)");
    EXPECT_TRUE(splash.SetText(L"Lade..."));
    EXPECT_EQ(ItemText(splash, CSplashWnd::kIdMessage), L"Lade...");
    splash.Destroy(); // before the local template goes
}

} // namespace
