/*
 * Checks the wind layer list against a real container: the order of its rows, its texts, and the
 * ranges it reports to its parent. SetUp fills twelve layers with known values, Open attaches the
 * list to a host dialog, and raw mouse and key messages then drive the selection. The host records
 * each reported range as a pair whose second number is one past the highest layer. Rows run from
 * the highest layer down while layers count up, so expected values are written as offsets from the
 * number of used layers.
 */
#include "ui/lists/WindListCtrl.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "live/computer/WindContainer.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

// The wind layer list in a dialog of its own, over a real "EditWindContainer".

namespace {

constexpr int kListId = 1061;
constexpr int kTemplateId = 9462;
constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::ListView, kListId, 0, nullptr, plat::DlgRect(2, 2, 100, 141), 0},
};
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0, L"Wind list", 160, 167, kControls};

constexpr double kDeg = kRadiansPerDegree;
// Layers 0 to 11 are filled, so with this count row r shows layer 11 - r.
constexpr int kUsed = 12;

// The dialog that owns the list: it notes every range the list reports.
class Host : public plat::Dialog {
public:
    Host() : plat::Dialog(kTemplateId, nullptr) { SetFullScreen(false); }
    // Destroys the window while this class's OnMessage can still be reached.
    ~Host() override { Destroy(); }
    std::vector<std::pair<int, int>> ranges;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == CWindListCtrl::kMsgLayerRange) {
            // The first layer comes in wParam and the end in lParam. The cast through the signed
            // type lets -1, the value for no selection, arrive as -1.
            ranges.emplace_back(static_cast<int>(static_cast<plat::LParam>(wParam)),
                                static_cast<int>(lParam));
            return 0;
        }
        return plat::Dialog::OnMessage(msg, wParam, lParam);
    }
};

class WindListTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(kTemplate);
        wind.Reset();
        const double thickness = wind.GetLayerThickness();
        for (int i = 0; i < kUsed; ++i) {
            // Each layer gets its own direction and speed: layer 3, for one, blows from 90 degrees
            // at 4 m/s, with both components derived from those two.
            const double direction = (i * 30 % 360) * kDeg;
            const double speed = 1.0 + i;
            wind.SetLayer(i, WindLayer{45000.0, i * thickness, direction, speed,
                                       speed * std::sin(direction), speed * std::cos(direction)});
        }
        // Called for its side effect: asking for an altitude one metre into layer 11 raises the
        // top to 12, one past the last used layer. The list takes its row count from there.
        wind.GetLayerForAltitude((kUsed - 1) * thickness + 1.0); // the top layer takes them in
        ASSERT_EQ(wind.GetTopLayer(), kUsed);
    }
    void TearDown() override {
        host.Destroy();
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Open() {
        ASSERT_TRUE(host.CreateModeless());
        ASSERT_TRUE(list.SubclassDlgItem(kListId, host, 0));
    }
    // Packs the middle of the row into an LParam, since these tests send window messages
    // themselves and do not go through QTest.
    plat::LParam At(int row) const {
        ScreenRect r;
        EXPECT_TRUE(list.GetItemRect(row, r)) << row;
        return plat::MakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    CSettings settings{L"Settings"};
    ScopedGlobal useSettings{settings};
    CWindContainer wind{L"EditWindContainer"};
    ScopedGlobal useWind{wind};
    Host host;
    CWindListCtrl list;
};

TEST_F(WindListTest, RowsShowTheUsedLayersHighestFirst) {
    Open();
    ASSERT_EQ(list.GetItemCount(), kUsed);
    EXPECT_TRUE(list.IsMultiSelect());
    // Row 3 of 12 shows layer 11 - 3 = 8. Rows just outside either end give -1, and the loop skips
    // the way back for those.
    const struct {
        int row;
        int layer;
    } cases[] = {{0, kUsed - 1}, {kUsed - 1, 0}, {3, kUsed - 4}, {-1, -1}, {kUsed, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(list.LayerOfRow(c.row), c.layer) << c.row;
        if (c.layer >= 0) {
            EXPECT_EQ(list.RowOfLayer(c.layer), c.row);
        }
    }
    EXPECT_EQ(list.RowOfLayer(kUsed), -1);
    EXPECT_EQ(list.RowOfLayer(CWindContainer::kLayerCount), -1);

    // Two lines of the list font with room between them.
    EXPECT_EQ(list.GetItemHeight(), 4 + CZelListCtrl::ListItemFont().LineHeight() * 22 / 10);
}

TEST_F(WindListTest, TheBoldLineIsDirectionAndSpeed) {
    // Speeds are stored in m/s and shown in km/h with at least two digits, so 5 becomes 05. North
    // is written as 360, and a negative direction is wrapped, so -90 becomes 270.
    const struct {
        double directionDeg;
        double speed;
        std::wstring text;
    } cases[] = {
        {270.0, 15.0 / 3.6, L"270\u00B0/15"},
        {0.0, 5.0 / 3.6, L"360\u00B0/05"},
        {-90.0, 100.0 / 3.6, L"270\u00B0/100"},
    };
    for (const auto& c : cases) {
        WindLayer layer;
        layer.direction = c.directionDeg * kDeg;
        layer.speed = c.speed;
        EXPECT_EQ(CWindListCtrl::DirectionSpeedText(layer), c.text) << c.directionDeg;
    }
    WindLayer unknown;
    EXPECT_EQ(CWindListCtrl::DirectionSpeedText(unknown).substr(0, 3), L"---");
}

TEST_F(WindListTest, AStylusRangeReportsTheLowestLayerAndOneAboveTheHighest) {
    Open();
    // Drops whatever was reported while opening, so that the counts below start from zero.
    host.ranges.clear();
    list.Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, At(3));
    ASSERT_EQ(host.ranges.size(), 1u);
    // Row 3 is layer 8, so a single row reports (8, 9).
    EXPECT_EQ(host.ranges.back(), std::make_pair(kUsed - 4, kUsed - 3));
    list.Send(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, At(5));
    ASSERT_EQ(host.ranges.size(), 2u);
    // Rows 3 to 5 are layers 8 down to 6: the lower bound drops to 6 while the end stays at 9.
    EXPECT_EQ(host.ranges.back(), std::make_pair(kUsed - 6, kUsed - 3));
    list.Send(plat::WM_LBUTTONUP, 0, At(5));
    // A move without the range selection tells nothing.
    list.Send(plat::WM_MOUSEMOVE, 0, At(7));
    EXPECT_EQ(host.ranges.size(), 2u);
    int first = 0;
    int end = 0;
    EXPECT_TRUE(list.GetSelectedLayers(first, end));
    EXPECT_EQ(std::make_pair(first, end), std::make_pair(kUsed - 6, kUsed - 3));

    // A key moves the selection and the range with it.
    list.Send(plat::WM_KEYDOWN, plat::VK_DOWN, 0);
    // The key moves on from row 3, where the press began, and not from row 5: row 4 is layer 7,
    // reported as (7, 8).
    EXPECT_EQ(host.ranges.back(), std::make_pair(kUsed - 5, kUsed - 4));

    list.SelectAll(false);
    EXPECT_FALSE(list.GetSelectedLayers(first, end));
    list.ReportRange();
    EXPECT_EQ(host.ranges.back(), std::make_pair(-1, -1));
}

TEST_F(WindListTest, RowsFollowTheContainer) {
    Open();
    // The query alone raises the top of the container to 21, because the altitude lies in layer
    // 20. Refill then brings the rows into line.
    wind.GetLayerForAltitude(20 * wind.GetLayerThickness() + 1.0);
    list.Refill();
    EXPECT_EQ(list.GetItemCount(), 21);
    EXPECT_EQ(list.LayerOfRow(0), 20);
}

TEST_F(WindListTest, Snapshot) {
    Open();
    list.Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, At(1));
    list.Send(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, At(2));
    list.Send(plat::WM_LBUTTONUP, 0, At(2));
    const QImage picture = test::Picture(list.Widget());
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(test::WriteSnapshot(picture, "WindListCtrl"));
}

} // namespace
