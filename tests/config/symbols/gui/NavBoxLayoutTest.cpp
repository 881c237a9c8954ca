#include "config/symbols/gui/NavBoxLayout.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/WindSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

std::unique_ptr<CNavBoxSym> Box(int id, int w, int h, bool visible = true) {
    auto box = std::make_unique<CNavBoxSym>(L"Box", id, L"", 0, visible);
    box->SetRect(ScreenRect{0, 0, w, h});
    return box;
}

ScreenRect RectOf(const CMapSym& symbol) {
    return symbol.GetRect();
}

// The program's links as the tests set them.
class TestLinks : public AppLinks {
public:
    plat::Window* frame = nullptr;
    plat::Window* map = nullptr;
    int readerKind = 0;
    std::wstring* sent = nullptr;
    const std::optional<double>* elevation = nullptr;

    plat::Window* MainFrame() override { return frame; }
    plat::Window* MapWindow() override { return map; }
    int ReaderKind() override { return readerKind; }
    void SendReaderCommand(std::wstring_view command) override {
        if (sent != nullptr) {
            *sent = command;
        }
    }
    std::optional<double> EditTaskLastElevation() override {
        return elevation != nullptr ? *elevation : std::nullopt;
    }
};

class NavBoxLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_frame.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
        ASSERT_TRUE(m_map.Create(&m_frame, ScreenRect{0, 0, 240, 300}, 1, false));
    }
    void TearDown() override {
        m_useLinks.reset();
        m_useSettings.reset();
    }
    void Link(bool withSettings) {
        m_links.frame = &m_frame;
        m_links.map = &m_map;
        m_useLinks.emplace(m_links);
        if (withSettings) {
            m_useSettings.emplace(m_settings);
        }
    }
    plat::Window m_frame;
    plat::Window m_map;
    CSettings m_settings{L"Settings"};
    TestLinks m_links;
    std::optional<ScopedInstall<AppLinks>> m_useLinks;
    std::optional<ScopedGlobal> m_useSettings;
};

TEST_F(NavBoxLayoutTest, RowsFillFromTheBottomLeftToRight) {
    ASSERT_TRUE(NavBoxLayoutBeginIn(&m_map));
    std::unique_ptr<CNavBoxSym> boxes[4] = {Box(20, 80, 30), Box(21, 80, 30), Box(22, 80, 30),
                                            Box(23, 80, 30)};
    for (auto& box : boxes) {
        NavBoxLayoutPlace(*box);
    }
    EXPECT_EQ(NavBoxLayoutEnd(7), 7);
    EXPECT_EQ(RectOf(*boxes[0]), (ScreenRect{0, 270, 80, 300}));
    EXPECT_EQ(RectOf(*boxes[1]), (ScreenRect{80, 270, 160, 300}));
    EXPECT_EQ(RectOf(*boxes[2]), (ScreenRect{160, 270, 240, 300})); // exactly fills the width
    EXPECT_EQ(RectOf(*boxes[3]), (ScreenRect{0, 240, 80, 270}));    // the next row above
    // Attached to the corner they lie in, so they follow a change of the map's size.
    EXPECT_EQ(boxes[0]->GetAnchor(), CMapSym::kAnchorBottomLeft);
    EXPECT_EQ(boxes[2]->GetAnchor(), CMapSym::kAnchorBottomRight);
    const NavBoxLayoutCursor& cursor = GetNavBoxLayoutCursor();
    EXPECT_EQ(cursor.areaWidth, 240);
    EXPECT_EQ(cursor.areaHeight, 300);
    EXPECT_EQ(cursor.x, 80);
    EXPECT_EQ(cursor.y, 30);
}

TEST_F(NavBoxLayoutTest, RowsOfUnequalBoxesDoNotOverlap) {
    ASSERT_TRUE(NavBoxLayoutBeginIn(&m_map));
    auto tall = Box(20, 120, 45);
    auto low = Box(21, 120, 20);
    auto next = Box(22, 120, 20);
    NavBoxLayoutPlace(*tall);
    NavBoxLayoutPlace(*low);
    NavBoxLayoutPlace(*next);
    EXPECT_EQ(RectOf(*tall), (ScreenRect{0, 255, 120, 300}));
    EXPECT_EQ(RectOf(*low), (ScreenRect{120, 280, 240, 300})); // bottom on the base line
    EXPECT_EQ(RectOf(*next), (ScreenRect{0, 235, 120, 255}));  // above the tall box
}

TEST_F(NavBoxLayoutTest, ABoxWiderThanTheAreaStaysOnItsOwnRow) {
    ASSERT_TRUE(NavBoxLayoutBeginIn(&m_map));
    auto wide = Box(20, 300, 30);
    auto second = Box(21, 50, 30);
    NavBoxLayoutPlace(*wide); // first of its row: no new row before it
    NavBoxLayoutPlace(*second);
    EXPECT_EQ(RectOf(*wide).bottom, 300);
    EXPECT_EQ(RectOf(*second), (ScreenRect{0, 240, 50, 270}));
}

TEST_F(NavBoxLayoutTest, LayoutOfAProfileTakesItsVisibleBoxesOnly) {
    Link(true);
    CMapProfile& profile = m_settings.GetProfile(1);
    profile.ClearSymbols();
    profile.AddSymbol(Box(20, 100, 30));
    profile.AddSymbol(std::make_unique<CWindSym>(L"Wind", nullptr)); // not a box
    profile.AddSymbol(Box(21, 100, 30, false));                      // hidden
    profile.AddSymbol(Box(60, 100, 30));
    CMapSym* wind = profile.GetSymbol(1);
    wind->SetRect(ScreenRect{5, 5, 25, 25});

    LayoutNavBoxRow(1);
    EXPECT_EQ(RectOf(*profile.GetSymbol(0)), (ScreenRect{0, 270, 100, 300}));
    EXPECT_EQ(RectOf(*profile.GetSymbol(3)), (ScreenRect{100, 270, 200, 300}));
    EXPECT_EQ(RectOf(*profile.GetSymbol(2)), (ScreenRect{0, 0, 100, 30}));
    EXPECT_EQ(RectOf(*wind), (ScreenRect{5, 5, 25, 25}));

    // Other profile numbers do nothing.
    profile.GetSymbol(0)->SetRect(ScreenRect{0, 0, 100, 30});
    LayoutNavBoxRow(2);
    LayoutNavBoxRow(-1);
    EXPECT_EQ(RectOf(*profile.GetSymbol(0)), (ScreenRect{0, 0, 100, 30}));
}

TEST_F(NavBoxLayoutTest, NothingWithoutMapWindowOrSettings) {
    EXPECT_FALSE(NavBoxLayoutBegin());
    EXPECT_FALSE(NavBoxLayoutBeginIn(nullptr));
    CMapProfile& profile = m_settings.GetProfile(0);
    profile.ClearSymbols();
    profile.AddSymbol(Box(20, 100, 30));
    LayoutNavBoxRow(0); // no links at all
    Link(false);
    LayoutNavBoxRow(0); // a map window but no settings
    EXPECT_EQ(RectOf(*profile.GetSymbol(0)), (ScreenRect{0, 0, 100, 30}));
    EXPECT_TRUE(NavBoxLayoutBegin());
    EXPECT_EQ(GetNavBoxLayoutCursor().areaHeight, 300);
}

TEST_F(NavBoxLayoutTest, ApplicationLinks) {
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_EQ(GetMapWnd(), nullptr);
    EXPECT_EQ(GetAppSettings(), nullptr);
    EXPECT_EQ(GetReaderKind(), 0);
    SendReaderCommand(L"Rate=2"); // no reader: nothing

    std::wstring sent;
    m_links.map = &m_map; // a map window without frame is not reached
    m_links.readerKind = 2;
    m_links.sent = &sent;
    m_useLinks.emplace(m_links);
    EXPECT_EQ(GetMapWnd(), nullptr);
    EXPECT_EQ(GetReaderKind(), 2);
    SendReaderCommand(L"Pause=");
    EXPECT_EQ(sent, L"Pause=");
}

TEST_F(NavBoxLayoutTest, TaskChangeNoticeOnlyForAZeroLastElevation) {
    std::optional<double> elevation;
    Link(false);
    m_links.elevation = &elevation;
    plat::MessageQueue& queue = plat::MessageQueue::Instance();
    queue.RemoveAll(m_map.Handle());

    EXPECT_FALSE(NotifyMapOfTaskChange()); // no point
    elevation = 450.0;
    EXPECT_FALSE(NotifyMapOfTaskChange());
    elevation = 1e-7;
    EXPECT_FALSE(NotifyMapOfTaskChange());
    EXPECT_EQ(queue.Count(m_map.Handle()), 0u);

    elevation = -1e-9;
    EXPECT_TRUE(NotifyMapOfTaskChange());
    plat::Message msg;
    ASSERT_TRUE(queue.Peek(msg, m_map.Handle(), 0, 0, true));
    EXPECT_EQ(msg.msg, plat::WM_USER + 112);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);

    m_map.Destroy();
    EXPECT_FALSE(NotifyMapOfTaskChange());
}

} // namespace
