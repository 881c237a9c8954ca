#include "core/gui/WindowHelpers.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Screen.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(WindowHelpersTest, WindowAliveOnlyForLiveHandles) {
    EXPECT_FALSE(IsWindowAlive(0));
    EXPECT_FALSE(IsWindowAlive(static_cast<plat::WindowHandle>(-1)));
    plat::Window window;
    ASSERT_TRUE(window.Create(nullptr, ScreenRect{0, 0, 50, 50}, 0, false));
    const plat::WindowHandle handle = window.Handle();
    EXPECT_TRUE(IsWindowAlive(handle));
    window.Destroy();
    EXPECT_FALSE(IsWindowAlive(handle)); // a stale handle
}

class CenterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_frame.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
    }
    plat::ScopedScreen m_screen;
    plat::Window m_frame;
};

TEST_F(CenterWindowTest, ChildCentredOnItsParentsClientArea) {
    plat::Window child;
    ASSERT_TRUE(child.Create(&m_frame, ScreenRect{5, 5, 105, 55}, 1, false));
    CenterWindow(&child, &m_frame, false);
    EXPECT_EQ(child.GetWindowRect(), (ScreenRect{70, 135, 170, 185}));
    CenterWindow(&child, &m_frame, true);
    EXPECT_EQ(child.GetWindowRect(), (ScreenRect{70, 0, 170, 50}));
}

TEST_F(CenterWindowTest, ChildOfAnInnerWindowGetsItsParentsCoordinates) {
    plat::Window panel;
    ASSERT_TRUE(panel.Create(&m_frame, ScreenRect{20, 40, 220, 240}, 1, false));
    plat::Window child;
    ASSERT_TRUE(child.Create(&panel, ScreenRect{0, 0, 100, 50}, 2, false));
    // Centred over the frame (screen 120, 160), which is (100, 120) in the panel's client area.
    CenterWindow(&child, &m_frame, false);
    EXPECT_EQ(child.GetWindowRect(), (ScreenRect{50, 95, 150, 145}));
}

TEST_F(CenterWindowTest, WiderThanTheReferenceStartsAtTheLeftEdge) {
    plat::Window child;
    ASSERT_TRUE(child.Create(&m_frame, ScreenRect{0, 0, 300, 400}, 1, false));
    CenterWindow(&child, &m_frame, false);
    EXPECT_EQ(child.GetWindowRect(), (ScreenRect{0, 0, 300, 400}));
}

TEST_F(CenterWindowTest, WithoutParentOnTheWorkAreaAndOnTop) {
    ASSERT_TRUE(plat::Screen::SetSize(480, 640));
    plat::Window popup;
    ASSERT_TRUE(popup.Create(nullptr, ScreenRect{7, 9, 107, 59}, 0, true));
    CenterWindow(&popup, nullptr, false);
    EXPECT_EQ(popup.GetWindowRect(), (ScreenRect{190, 295, 290, 345}));
    EXPECT_TRUE(popup.Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(popup.IsVisible()); // the change of flags did not hide it

    // A parent without a window counts as none.
    plat::Window gone;
    CenterWindow(&popup, &gone, true);
    EXPECT_EQ(popup.GetWindowRect(), (ScreenRect{190, 0, 290, 50}));

    CenterWindow(nullptr, &m_frame, false); // nothing to do, no crash
}

TEST_F(CenterWindowTest, FillParentWindowCoversTheParent) {
    plat::Window child;
    ASSERT_TRUE(child.Create(&m_frame, ScreenRect{10, 10, 20, 20}, 1, false));
    FillParentWindow(&child);
    EXPECT_EQ(child.GetWindowRect(), (ScreenRect{0, 0, 240, 320}));

    plat::Window top;
    ASSERT_TRUE(top.Create(nullptr, ScreenRect{10, 10, 20, 20}, 0, false));
    FillParentWindow(&top);
    EXPECT_EQ(top.GetWindowRect(), (ScreenRect{0, 0, 240, 320}));
    EXPECT_TRUE(top.Widget()->windowFlags().testFlag(Qt::FramelessWindowHint));

    plat::Window none;
    FillParentWindow(&none);
    FillParentWindow(nullptr);
}

} // namespace
