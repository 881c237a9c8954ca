#include "ui/info/InfoStrip.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Screen.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class InfoStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        settings.SetDefaults();
        ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
        ASSERT_TRUE(frame.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
        SetInfoMapWindow(&map);
        CreateInfoStrip();
        strip = GetInfoStrip();
        ASSERT_NE(strip, nullptr);
    }
    void TearDown() override {
        DestroyInfoStrip();
        SetInfoMapWindow(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The edit control's font size, which the strip scales.
    static int TemplateFontPixels() {
        plat::Window owner;
        EXPECT_TRUE(owner.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
        CInfoStrip probe;
        probe.ShowMessage(1, &owner, L"", L"x", 100, 0, nullptr);
        return probe.ScaledFont() != nullptr ? std::abs(probe.ScaledFont()->Desc().height) : 0;
    }

    test::FakeClock clock{5000};
    CSettings settings{L"Settings"};
    ScopedGlobal settingsGlobal{settings};
    plat::Window map;
    plat::Window frame;
    CInfoStrip* strip = nullptr;
};

TEST_F(InfoStripTest, TheSameMessageOnlyChangesItsTextAndAnotherBuildsTheStripAgain) {
    ShowInfo(2, &map, L"Information", L"MacCready 1.5", 250);
    ASSERT_TRUE(strip->IsCreated());
    EXPECT_EQ(GetShownInfoId(), 2);
    EXPECT_EQ(strip->WindowsMade(), 1);
    const plat::WindowHandle first = strip->Handle();
    ASSERT_NE(strip->ScaledFont(), nullptr);
    const int bigFont = std::abs(strip->ScaledFont()->Desc().height);

    // While it is up, a new value of the same kind is only new text, in the same size.
    ShowInfo(2, &map, L"Information", L"MacCready 2.0", 130);
    EXPECT_EQ(strip->WindowsMade(), 1);
    EXPECT_EQ(strip->Handle(), first);
    EXPECT_EQ(strip->Text(), L"MacCready 2.0");
    EXPECT_EQ(std::abs(strip->ScaledFont()->Desc().height), bigFont);
    EXPECT_EQ(strip->GetWindowText(), L"Information");

    // Another kind of message gets a window of its own.
    ShowInfo(3, &map, L"Information", L"Volume 5", 250);
    EXPECT_EQ(strip->WindowsMade(), 2);
    EXPECT_FALSE(plat::Window::IsWindow(first));
    EXPECT_EQ(GetShownInfoId(), 3);
    EXPECT_EQ(strip->Text(), L"Volume 5");
}

TEST_F(InfoStripTest, SitsAtTheMapsTopEdgeAndInTheMiddleOfAnyOtherOwner) {
    const int width = plat::DialogUnitsToPixelsX(CInfoStrip::kWidthUnits);
    const int height = plat::DialogUnitsToPixelsY(CInfoStrip::kHeightUnits);
    struct Case {
        plat::Window* owner;
        bool top;
    };
    for (const Case& c : {Case{&map, true}, Case{&frame, false}}) {
        ShowInfo(c.owner == &map ? 2 : 3, c.owner, L"Information", L"MC 1.5", 100);
        ASSERT_TRUE(strip->IsCreated());
        EXPECT_EQ(strip->Parent(), c.owner);
        const ScreenRect r = strip->GetWindowRect();
        EXPECT_EQ(r.Width(), width);
        EXPECT_EQ(r.Height(), height);
        EXPECT_EQ(r.left, (240 - width) / 2);
        EXPECT_NEAR(r.top, c.top ? 0 : (320 - height) / 2, 1);
        EXPECT_TRUE(strip->IsVisible());
    }
}

// At 130 % a device's name and "connected!" take two lines, more than the template's height
// holds; at 250 % one line of "No GPS data!" nearly does. The strip grows to show them whole.
TEST_F(InfoStripTest, TextTallerThanTheStripMakesItTaller) {
    const int height = plat::DialogUnitsToPixelsY(CInfoStrip::kHeightUnits);
    ShowInfo(4, &map, L"Information", L"LX1600 4711\nconnected!", 130);
    const int twoLines = strip->GetWindowRect().Height();
    EXPECT_GT(twoLines, height);
    EXPECT_EQ(strip->GetWindowRect().top, 0);
    // A shorter text of the same kind while it is up: back to the template's height.
    ShowInfo(4, &map, L"Information", L"ok", 130);
    EXPECT_EQ(strip->GetWindowRect().Height(), height);
    // Never taller than its owner.
    std::wstring endless;
    for (int i = 0; i < 100; ++i) {
        endless += L"word ";
    }
    ShowInfo(4, &frame, L"Information", endless, 250);
    EXPECT_EQ(strip->GetWindowRect().Height(), 320);
}

TEST_F(InfoStripTest, TheFontIsTheStripsOwnScaledByTheCallersPercentage) {
    const int base = TemplateFontPixels();
    ASSERT_GT(base, 0);
    struct Case {
        int percent;
        int id;
    };
    for (const Case& c : {Case{250, 6}, Case{130, 4}, Case{100, 2}}) {
        ShowInfo(c.id, &map, L"Information", L"text", c.percent);
        ASSERT_NE(strip->ScaledFont(), nullptr);
        EXPECT_EQ(std::abs(strip->ScaledFont()->Desc().height), (base * c.percent + 50) / 100)
            << c.percent;
    }
}

TEST_F(InfoStripTest, ATimeOutOfZeroIsTheSettingAndATapStartsItAgain) {
    ASSERT_EQ(settings.system.defaultInfoTimeout, 3000);
    ShowInfo(6, &map, L"Information", L"No GPS data!", 250, 0);
    EXPECT_EQ(strip->Timeout(), 3000U);
    clock.Advance(2000);
    CheckInfoTimeout();
    EXPECT_EQ(GetShownInfoId(), 6);

    // The pilot taps it: another full time-out from now.
    QTest::mousePress(strip->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::mouseRelease(strip->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    clock.Advance(2999);
    CheckInfoTimeout();
    EXPECT_EQ(GetShownInfoId(), 6);
    clock.Advance(1);
    CheckInfoTimeout();
    EXPECT_EQ(GetShownInfoId(), 0);
    EXPECT_FALSE(strip->IsVisible());
    EXPECT_EQ(strip->MessageId(), 6); // hidden, not forgotten

    // A time-out of the caller's own; the setting for any other below 1.
    ShowInfo(6, &map, L"Information", L"No GPS data!", 250, 500);
    EXPECT_EQ(strip->Timeout(), 500U);
    clock.Advance(500);
    CheckInfoTimeout();
    EXPECT_EQ(GetShownInfoId(), 0);
    settings.system.defaultInfoTimeout = 7000;
    ShowInfo(6, &map, L"Information", L"No GPS data!", 250, -1);
    EXPECT_EQ(strip->Timeout(), 7000U);
}

// A setting of 0 would take every message away on the next tick, before anyone read it.
TEST_F(InfoStripTest, ASettingBelowOneOrNoneStillLeavesTheMessageUpForThreeSeconds) {
    settings.system.defaultInfoTimeout = 0;
    ShowInfo(2, &map, L"Information", L"MacCready 1.5", 250);
    EXPECT_EQ(strip->Timeout(), CInfoStrip::kDefaultTimeoutMs);
    clock.Advance(100);
    CheckInfoTimeout();
    EXPECT_EQ(GetShownInfoId(), 2);
}

TEST_F(InfoStripTest, NothingIsShownWithoutAStripOrAfterItsOwnerWent) {
    DestroyInfoStrip();
    EXPECT_EQ(GetInfoStrip(), nullptr);
    ShowInfo(6, &map, L"Information", L"No GPS data!", 250);
    HideInfo();
    CheckInfoTimeout();
    EXPECT_EQ(GetShownInfoId(), 0);
    EXPECT_TRUE(map.Children().empty());

    CreateInfoStrip();
    strip = GetInfoStrip();
    plat::Window owner;
    ASSERT_TRUE(owner.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
    ShowInfo(4, &owner, L"Information", L"LX1600\nconnected!", 130);
    EXPECT_EQ(GetShownInfoId(), 4);
    // The owner goes, and its strip window with it; the next message makes a new one.
    owner.Destroy();
    EXPECT_FALSE(strip->IsCreated());
    EXPECT_EQ(GetShownInfoId(), 0);
    CheckInfoTimeout();
    ShowInfo(4, &map, L"Information", L"LX1600\ndisconnected!", 130);
    EXPECT_EQ(GetShownInfoId(), 4);
    EXPECT_EQ(strip->Parent(), &map);
    // No window to own it: not shown.
    ShowInfo(5, nullptr, L"Information", L"x", 100);
    EXPECT_EQ(GetShownInfoId(), 0);
}

TEST_F(InfoStripTest, HidingGivesTheMapWindowTheKeysBack) {
    plat::Window field;
    ASSERT_TRUE(field.Create(&map, ScreenRect{0, 200, 100, 220}, 1, true));
    QApplication::setActiveWindow(map.Widget());
    ShowInfo(3, &map, L"Information", L"Volume 5", 250);
    // A tap on the strip never gives it the keys.
    QTest::mouseClick(strip->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_FALSE(strip->Widget()->hasFocus());
    field.SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.Widget()->hasFocus(); }, 10000));
    HideInfo();
    EXPECT_FALSE(strip->IsVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return map.Widget()->hasFocus(); }, 10000));
}

// Dark text on white, centred: a short message in the middle row, a long one wrapped into
// lines from the top.
TEST_F(InfoStripTest, PaintsItsTextCentredOnWhite) {
    const auto darkRows = [](const QImage& image, int& first, int& last, int& left, int& right) {
        first = last = left = right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 100) {
                    first = first < 0 ? y : first;
                    last = y;
                    left = left < 0 || x < left ? x : left;
                    right = std::max(right, x);
                }
            }
        }
    };
    ShowInfo(6, &map, L"Information", L"No GPS data!", 250);
    QImage image = strip->Widget()->grab().toImage();
    test::WriteSnapshot(map.Widget()->grab().toImage(), "InfoStrip_NoGpsData");
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFU);
    int top = 0, bottom = 0, left = 0, right = 0;
    darkRows(image, top, bottom, left, right);
    ASSERT_GE(top, 0) << "no text drawn";
    EXPECT_NEAR(top + bottom, image.height() - 1, 4);
    EXPECT_NEAR(left + right, image.width() - 1, 4);

    // Two lines, both whole inside the strip.
    ShowInfo(4, &map, L"Information", L"LX1600 LX1600 4711\nconnected!", 130);
    image = strip->Widget()->grab().toImage();
    test::WriteSnapshot(map.Widget()->grab().toImage(), "InfoStrip_DeviceConnected");
    darkRows(image, top, bottom, left, right);
    ASSERT_GE(top, 0);
    EXPECT_GE(top, CInfoStrip::kTextInset - 1);
    EXPECT_LE(bottom, image.height() - CInfoStrip::kTextInset);
    EXPECT_NEAR(left + right, image.width() - 1, 6);
}

} // namespace
