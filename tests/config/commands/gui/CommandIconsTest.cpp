#include "config/commands/gui/CommandIcons.h"
#include "config/commands/CommandTables.h"
#include "config/commands/gui/IconResources.h"
#include "config/commands/gui/StyleImageLists.h"
#include "core/base/Installed.h"
#include "core/gui/ShellHelpers.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/os/Registry.h"
#include "support/PixelCount.h"
#include "support/RegSandbox.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr Color kPaper = 0x00FFFFFF;
constexpr Color kTeal = IconResources::kStripTransparent;

plat::Registry& Machine() {
    return plat::Registry::Root(plat::RegRoot::LocalMachine);
}

TEST(CommandIcons, KeyIconsAndHardwareButtons) {
    test::RegSandbox sandbox;
    // A button with an icon file, one whose icon file is no picture, the voice recorder.
    const std::filesystem::path picture = sandbox.Dir() / "button.png";
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(picture.string()), "PNG"));
    const std::filesystem::path junk = sandbox.Dir() / "junk.ico";
    { std::ofstream(junk) << "no picture"; }
    const std::wstring keys = CCommandTables::kShellKeys;
    const auto button = [&](const std::wstring& name, const std::wstring& program,
                            const std::wstring& icon) {
        ASSERT_TRUE(Machine().CreateKey(keys + L"\\" + name));
        ASSERT_TRUE(Machine().SetString(keys + L"\\" + name, L"", program));
        ASSERT_TRUE(Machine().SetString(keys + L"\\" + name, L"Name", L"Button " + name));
        ASSERT_TRUE(Machine().SetString(keys + L"\\" + name, L"Icon", icon));
    };
    const std::string p = picture.string();
    const std::string j = junk.string();
    button(L"40C2", L"\\Windows\\Notes.lnk", std::wstring(p.begin(), p.end()) + L",0");
    button(L"40C3", L"\\Windows\\Tasks.lnk", std::wstring(j.begin(), j.end()));
    button(L"40C4", L"\\windows\\record.lnk", std::wstring(p.begin(), p.end()));

    CCommandTables tables;
    CCommandIcons icons;
    HardwareKeyFlags().fill(0);
    icons.LoadHardwareKeys(tables, Machine(), 0);
    EXPECT_EQ(icons.KeyIcons().Size(), 16);
    // Cursor keys, Enter, 15 hardware and 5 tool buttons, the generic key: 26 drawn icons,
    // and one from the file.
    EXPECT_EQ(icons.KeyIcons().Count(), 27);
    EXPECT_EQ(tables.GenericKeyIcon(), 25);
    for (const CCommandRow& row : tables.CurrentTable()) {
        EXPECT_GE(row.imageIndex, 0) << row.slotId;
    }
    EXPECT_EQ(tables.FindCommand(30206)->imageIndex, 26);
    EXPECT_EQ(icons.KeyIcons().Image(26).pixel(8, 8), QColor(Qt::red).rgb());
    EXPECT_EQ(tables.FindCommand(30206)->name, L"Button 40C2");
    EXPECT_EQ(tables.FindCommand(30207)->name, L"Button 40C3");
    EXPECT_EQ(tables.FindCommand(30207)->imageIndex, 7);
    EXPECT_EQ(tables.FindCommand(30208)->name, L"");
    EXPECT_EQ(HardwareKeyFlags()[0xC2], 1);
    EXPECT_EQ(HardwareKeyFlags()[0xC3], 1);
    EXPECT_EQ(HardwareKeyFlags()[0xC4], 0);
    HardwareKeyFlags().fill(0);
}

TEST(CommandIcons, CommandIconsAreFoundByTheirIds) {
    CCommandIcons icons;
    const int ids[] = {30200, 999, 30290, 30224};
    EXPECT_EQ(icons.LoadCommandIcons(ids), 3);
    EXPECT_EQ(icons.CommandIconList().Size(), 32);
    EXPECT_EQ(icons.CommandIconList().Image(0).width(), 32);
    EXPECT_EQ(icons.CommandIconIds(), (std::vector<int>{30200, 30290, 30224}));
    EXPECT_EQ(icons.FindCommandIcon(30290), 1);
    EXPECT_EQ(icons.FindCommandIcon(999), -1);
    icons.FreeCommandIcons();
    EXPECT_EQ(icons.CommandIconCount(), 0);
    EXPECT_EQ(icons.FindCommandIcon(30200), -1);
}

TEST(CommandIcons, WaypointStyleImagesShowTheRunway) {
    CCommandIcons icons;
    icons.CreateWaypointStyleImages();
    const CIconList* list = nullptr;
    int image = -1;
    int size = 0;
    EXPECT_EQ(icons.GetWaypointStyleImage(list, image, size, 18, 0.0), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(icons.GetWaypointStyleImage(list, image, size, -1, 0.0), 0);
    EXPECT_EQ(list, nullptr);
    icons.GetWaypointStyleImage(list, image, size, kWpStyleGrassAirfield, kPi / 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), IconResources::kRunwayImages);
    EXPECT_EQ(image, 4);
    icons.GetWaypointStyleImage(list, image, size, kWpStyleGliderSite, -kPi / 4);
    EXPECT_EQ(image, 6);
    icons.GetWaypointStyleImage(list, image, size, kWpStyleVor, kPi / 2);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(image, 0);
    // The strip's background is masked.
    EXPECT_EQ(qAlpha(list->Image(0).pixel(0, 0)), 0);
}

// Every waypoint-style image and every key icon, as a person would check them.
TEST(CommandIcons, IconStripSnapshot) {
    CCommandIcons icons;
    icons.CreateWaypointStyleImages();
    CCommandTables tables;
    test::RegSandbox sandbox;
    icons.LoadHardwareKeys(tables, Machine(), 0);

    const int cell = 20;
    plat::Surface surface(cell * 8 + 4, cell * 22 + 4, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, surface.Width(), surface.Height()}, kPaper);
    for (int style = 0; style < CCommandIcons::kStyleCount; ++style) {
        for (int i = 0; i < IconResources::kRunwayImages; ++i) {
            const CIconList* list = nullptr;
            int image = 0;
            int size = 0;
            icons.GetWaypointStyleImage(list, image, size, style,
                                        i * kPi / IconResources::kRunwayImages);
            ASSERT_NE(list, nullptr);
            if (list->Count() > 1 || i == 0) {
                list->Draw(dc, image, 2 + i * cell, 2 + style * cell);
            }
        }
    }
    for (int i = 0; i < icons.KeyIcons().Count(); ++i) {
        icons.KeyIcons().Draw(dc, i, 2 + (i % 8) * cell, 2 + (18 + i / 8) * cell);
    }
    test::WriteSnapshot(surface.Image(), "CommandIconStrip");

    // The masked colour never shows, and every style drew something.
    EXPECT_EQ(test::CountPixels(dc, surface.Width(), surface.Height(), kTeal), 0);
    for (int style = 0; style < CCommandIcons::kStyleCount; ++style) {
        int inked = 0;
        for (int y = 2 + style * cell; y < 2 + style * cell + 16; ++y) {
            for (int x = 2; x < 18; ++x) {
                inked += dc.GetPixel(x, y) != kPaper ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 4) << style;
    }
    // The up arrow's tip is at the top, the down arrow's at the bottom (column 8).
    const int keysTop = 2 + 18 * cell;
    EXPECT_NE(dc.GetPixel(2 + 8, keysTop + 1), kPaper);
    EXPECT_EQ(dc.GetPixel(2 + 8 - 6, keysTop + 1), kPaper);
    EXPECT_NE(dc.GetPixel(2 + cell + 8, keysTop + 14), kPaper);
}

TEST(CommandIcons, InstalledStyleImagesDrawFromTheLists) {
    CStyleImageLists lists;
    ScopedInstall<WaypointStyleImages> install(lists);
    plat::Surface surface(40, 20, plat::Surface::Format::Rgb32);
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, 40, 20}, kPaper);
    // Before the lists exist the plain drawing stands in; afterwards the lists draw.
    Installed<WaypointStyleImages>::Get().Draw(dc, kWpStyleSolidAirfield, 0.0, 10, 10);
    const int plain = test::CountPixels(dc, 20, 20, kPaper);
    CommandIcons().CreateWaypointStyleImages();
    Installed<WaypointStyleImages>::Get().Draw(dc, kWpStyleSolidAirfield, kPi / 2, 30, 10);
    EXPECT_EQ(Installed<WaypointStyleImages>::Get().IconSize(), 16);
    EXPECT_LT(plain, 400);
    // A runway across: ink at the image's left and right middle, not at its top middle.
    EXPECT_NE(dc.GetPixel(30 - 6, 10), kPaper);
    EXPECT_NE(dc.GetPixel(30 + 6, 10), kPaper);
    EXPECT_EQ(dc.GetPixel(30, 0), kPaper);
}

} // namespace
