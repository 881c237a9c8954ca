#include "platform/gui/window/Application.h"
#include "platform/gui/window/UiThread.h"
#include "platform/os/Screen.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ApplicationTest, VirtualScreenDefaults) {
    plat::ScopedScreen keep;
    plat::Screen::Reset();
    const plat::ScreenInfo s = plat::Screen::Get();
    EXPECT_EQ(s.width, 240);
    EXPECT_EQ(s.height, 320);
    EXPECT_EQ(s.dpiY, 96);
    EXPECT_EQ(s.bitsPerPixel, 32);
    EXPECT_EQ(s.redMask, 0x00FF0000u);
    EXPECT_EQ(s.greenMask, 0x0000FF00u);
    EXPECT_EQ(s.blueMask, 0x000000FFu);
    EXPECT_EQ(plat::Screen::GetRect(), (ScreenRect{0, 0, 240, 320}));
}

TEST(ApplicationTest, CommandLineOptionsSetTheVirtualScreen) {
    plat::ScopedScreen keep;
    plat::Screen::Reset();
    int argc = 5;
    const char* args[] = {"mZelmar",   "--screen=480x640", "--bpp=16",
                          "-platform", "offscreen",        nullptr};
    char** argv = const_cast<char**>(args);
    // A QApplication exists already (the test program's): it is used, not replaced.
    QCoreApplication* existing = QCoreApplication::instance();
    plat::Application app(argc, argv);
    EXPECT_EQ(QCoreApplication::instance(), existing);
    EXPECT_TRUE(app.BadOptions().empty());
    EXPECT_TRUE(plat::IsUiThread());

    const plat::ScreenInfo s = plat::Screen::Get();
    EXPECT_EQ(s.width, 480);
    EXPECT_EQ(s.height, 640);
    EXPECT_EQ(s.bitsPerPixel, 16);
    EXPECT_EQ(s.redMask, 0xF800u);
    EXPECT_EQ(s.greenMask, 0x07E0u);
    EXPECT_EQ(s.blueMask, 0x001Fu);
    EXPECT_EQ(s.dpiY, 192); // follows the short side unless fixed
    ASSERT_TRUE(plat::Screen::ApplyOption("--dpi=120"));
    EXPECT_EQ(plat::Screen::Get().dpiY, 120);
}

TEST(ApplicationTest, BadOptionValuesLeaveTheScreenAsItWas) {
    plat::ScopedScreen keep;
    plat::Screen::Reset();
    const char* args[] = {
        "prog",     "--screen=abc", "--screen=0x320",    "--screen=320x", "--screen=9x99999",
        "--bpp=24", "--dpi=-5",     "--screen=320 x240", "--other=1",     "--screen=320X240"};
    const auto bad = plat::Application::ApplyCommandLine(10, args);
    const std::vector<std::string> want = {"--screen=abc",     "--screen=0x320", "--screen=320x",
                                           "--screen=9x99999", "--bpp=24",       "--dpi=-5",
                                           "--screen=320 x240"};
    EXPECT_EQ(bad, want);
    const plat::ScreenInfo s = plat::Screen::Get();
    EXPECT_EQ(s.width, 320); // only the last, valid one applied
    EXPECT_EQ(s.height, 240);
    EXPECT_EQ(s.bitsPerPixel, 32);
    EXPECT_EQ(s.dpiY, 96);
}

TEST(ApplicationTest, ScopedScreenRestoresEverything) {
    plat::Screen::Reset();
    {
        plat::ScopedScreen keep;
        plat::Screen::SetSize(800, 600);
        plat::Screen::SetBitsPerPixel(16);
        plat::Screen::SetDpi(50);
        plat::Screen::SetMasks(0, 0, 0);
    }
    const plat::ScreenInfo s = plat::Screen::Get();
    EXPECT_EQ(s.width, 240);
    EXPECT_EQ(s.bitsPerPixel, 32);
    EXPECT_EQ(s.dpiY, 96);
    EXPECT_EQ(s.redMask, 0x00FF0000u);
}

} // namespace
