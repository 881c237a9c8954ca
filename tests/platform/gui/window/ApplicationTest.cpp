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

// The virtual screen stops at the size of a real display (the screen-sized surfaces of a
// 16384-pixel square took 2 GB at start): a larger one is refused, and the refusal names the
// limit, as every refused option says what is allowed.
TEST(ApplicationTest, ScreenOptionsStopAtTheSizeOfARealDisplay) {
    const std::string sizes = ": the virtual screen is WxH pixels, at most 4096x4096";
    struct Case {
        std::string option;
        int width; // what the screen is afterwards (240 x 320 when refused)
        int height;
        std::string message; // empty when accepted
    };
    const Case cases[] = {
        {"--screen=4096x4096", 4096, 4096, ""},
        {"--screen=4096x1", 4096, 1, ""},
        {"--screen=1x4096", 1, 4096, ""},
        {"--screen=16384x16384", 240, 320, "--screen=16384x16384" + sizes},
        {"--screen=4097x320", 240, 320, "--screen=4097x320" + sizes},
        {"--screen=240x4097", 240, 320, "--screen=240x4097" + sizes},
        {"--screen=8192*8192", 240, 320, "--screen=8192*8192" + sizes},
        {"--screen=99999999999x1", 240, 320, "--screen=99999999999x1" + sizes},
        {"--screen=abc", 240, 320, "--screen=abc" + sizes},
        {"--bpp=24", 240, 320, "--bpp=24: the pixel format is 16 or 32 bits per pixel"},
        {"--dpi=0", 240, 320, "--dpi=0: the resolution is 1 to 2000 dpi"},
    };
    for (const Case& c : cases) {
        plat::ScopedScreen keep;
        plat::Screen::Reset();
        const char* args[] = {"prog", c.option.c_str()};
        std::vector<std::string> messages;
        const auto bad = plat::Application::ApplyCommandLine(2, args, &messages);
        const plat::ScreenInfo s = plat::Screen::Get();
        EXPECT_EQ(s.width, c.width) << c.option;
        EXPECT_EQ(s.height, c.height) << c.option;
        if (c.message.empty()) {
            EXPECT_TRUE(bad.empty()) << c.option;
            EXPECT_TRUE(messages.empty()) << c.option;
        } else {
            EXPECT_EQ(bad, std::vector<std::string>{c.option});
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        }
    }
    plat::ScopedScreen keep;
    EXPECT_TRUE(plat::Screen::SetSize(4096, 4096));
    EXPECT_FALSE(plat::Screen::SetSize(4097, 4096));
    EXPECT_FALSE(plat::Screen::SetSize(4096, 16384));
    EXPECT_EQ(plat::Screen::Get().width, 4096);
}

// The program says why it refused an option, on stderr before anything else starts.
TEST(ApplicationTest, ARefusedScreenIsReportedWithItsLimit) {
    plat::ScopedScreen keep;
    plat::Screen::Reset();
    int argc = 3;
    const char* args[] = {"mZelmar", "--screen=16384x16384", "--bpp=16", nullptr};
    char** argv = const_cast<char**>(args);
    testing::internal::CaptureStderr();
    plat::Application app(argc, argv);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string why = "--screen=16384x16384: the virtual screen is WxH pixels, at most "
                            "4096x4096";
    EXPECT_EQ(app.BadOptions(), std::vector<std::string>{"--screen=16384x16384"});
    EXPECT_EQ(app.BadOptionMessages(), std::vector<std::string>{why});
    EXPECT_EQ(said, "mZelmar: " + why + "\n");
    EXPECT_EQ(plat::Screen::Get().width, 240);
    EXPECT_EQ(plat::Screen::Get().bitsPerPixel, 16); // the good option still applies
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
