/*
 * Drives the airspace list through its cycle: Fill collects the airspaces around a map point, a
 * deactivation is chosen for the marked row, and ApplyDeactivations writes the choices to the
 * store. The point decides which airspaces are listed, while the aircraft passed beside it decides
 * the distances shown. Choices stay in the list until they are applied, so the tests compare the
 * row texts with the stored words before and after that call.
 */
#include "ui/lists/AsListCtrl.h"

#include "ListHost.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "ui/airspace/AirspaceFixture.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

// The airspace list of the cursor-information page over a real airspace file.

namespace {

using test::kInner;
using test::kOuter;
using test::PointAt;
using test::SetPlane;

constexpr int kListId = test::kHostedListId;
constexpr int kTemplateId = 9533;
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0,   L"Airspace",
                                         160,         167, test::kListHostControls};

class AsListCtrlTest : public test::AirspaceFixture {
protected:
    void SetUp() override {
        test::AirspaceFixture::SetUp();
        plat::Screen::Reset();
        // The host knows its template only by id, so the template is registered before the window
        // is created, and the list can attach only once the window holds its control.
        plat::RegisterDialogTemplate(kTemplate);
        ASSERT_TRUE(host.CreateModeless());
        ASSERT_TRUE(list.Attach(kListId, host));
    }
    void TearDown() override {
        host.Destroy();
        plat::Screen::Reset();
        // Objects handed to deleteLater wait for an event loop, which does not run between tests,
        // so their deletion is delivered here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Fills at the middle of both nested airspaces, the glider there at 800 m.
    void FillNested() {
        // The plane ends with this function, so whatever the rows show of it has to be taken
        // during Fill.
        CPlaneData plane;
        SetPlane(plane, 1000, 1000, 800.0);
        list.Fill(PointAt(1000, 1000), &plane);
    }
    std::wstring Name(int row) const {
        // A row without an airspace gives an empty name, so a wrong row fails the comparison
        // instead of crashing.
        const AirspaceInfo* info = list.GetRow(row);
        return info != nullptr ? info->Name() : std::wstring();
    }
    bool ShowsOff(int row) const {
        const auto lines = list.GetRowLines(row);
        return !lines.empty() && lines[0].ends_with(L" OFF");
    }

    test::ListHost host{kTemplateId};
    CAsListCtrl list;
};

TEST_F(AsListCtrlTest, APointInsideTwoAirspacesListsBothWithTheFirstSelected) {
    FillNested();
    ASSERT_EQ(list.GetRowCount(), 2);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(Name(0), L"OUTER CTR");
    EXPECT_EQ(Name(1), L"INNER R");
    EXPECT_EQ(list.GetSelectionMark(), 0);
    EXPECT_NE(list.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), 0u);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u);

    const auto lines = list.GetRowLines(0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"OUTER CTR");
    EXPECT_EQ(lines[3], L"Dist: Inside, Vert.dist: Inside");

    // Away from every airspace: an empty list, and the choices do nothing.
    list.Fill(PointAt(4000, 4000), nullptr);
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    list.SetSelectedDeactivation(CAsListCtrl::kDeactivateToday);
    list.ApplyDeactivations();
    EXPECT_EQ(Word(kOuter), 0);
}

TEST_F(AsListCtrlTest, TodayShowsOffAtOnceAndIsWrittenOnlyWhenApplied) {
    FillNested();
    // Row 1 is the inner airspace and row 0 the outer one, so each choice must reach only the word
    // of its own airspace.
    list.SetSelectionMark(1);
    list.SetSelectedDeactivation(CAsListCtrl::kDeactivateToday);
    EXPECT_TRUE(ShowsOff(1));
    EXPECT_FALSE(ShowsOff(0));
    // A cancelled sheet never applies: the store is as it was.
    EXPECT_EQ(Word(kInner), 0);
    list.ApplyDeactivations();
    EXPECT_EQ(Word(kInner), kDeactivatedToday);
    EXPECT_EQ(Word(kOuter), 0);

    list.SetSelectionMark(0);
    list.SetSelectedDeactivation(CAsListCtrl::kDeactivateAlways);
    list.ApplyDeactivations();
    EXPECT_EQ(Word(kOuter), kDeactivatedAlways);
    // Listed again, both show OFF from the store itself.
    FillNested();
    EXPECT_TRUE(ShowsOff(0));
    EXPECT_TRUE(ShowsOff(1));
}

TEST_F(AsListCtrlTest, ADeactivationMadeElsewhereShowsOffAndIsNotRewritten) {
    store.SetDeactivation(store.GetRecord(kInner), 30 * 60, test::kAirspaceNow);
    const std::int32_t timed = Word(kInner);
    ASSERT_GT(timed, 0);
    FillNested();
    EXPECT_TRUE(ShowsOff(1));
    // Fill leaves the mark on row 0, so this choice goes to the outer airspace. The inner one has
    // no choice of its own, and applying must leave its timed value alone.
    list.SetSelectedDeactivation(CAsListCtrl::kDeactivateToday); // row 0
    list.ApplyDeactivations();
    EXPECT_EQ(Word(kInner), timed);
    EXPECT_EQ(Word(kOuter), kDeactivatedToday);
}

TEST_F(AsListCtrlTest, DistancesFollowTheAircraft) {
    struct Case {
        double altitude; // no aircraft state at all: NaN
        std::wstring outerLine;
    };
    // An unknown altitude spoils only the vertical distance, while a missing aircraft spoils both.
    // At 1300 m the glider is 300 m above the outer airspace, which puts the upper limit at 1000
    // m.
    const Case cases[] = {
        {UnknownValue, L"Dist: Inside, Vert.dist: Unknown"},
        {1300.0, L"Dist: Inside, Vert.dist: Above 300m"},
        {std::nan(""), L"Dist: ---km, Vert.dist: Unknown"},
    };
    for (const Case& c : cases) {
        CPlaneData plane;
        SetPlane(plane, 1000, 1000, c.altitude);
        // NaN compares unequal even to itself, hence isnan. UnknownValue must not be NaN, or the
        // first case would pass no aircraft either.
        list.Fill(PointAt(1000, 1000), std::isnan(c.altitude) ? nullptr : &plane);
        ASSERT_EQ(list.GetRowCount(), 2);
        EXPECT_EQ(list.GetRowLines(0)[3], c.outerLine);
    }
    // Outside: the distance to the outline (1000 units east, about 4.1 km) in the user's unit.
    CPlaneData outside;
    SetPlane(outside, 3000, 1000, 800.0);
    // The point is still inside both airspaces, so they stay listed although the glider is
    // outside.
    list.Fill(PointAt(1000, 1000), &outside);
    EXPECT_TRUE(list.GetRowLines(0)[3].starts_with(L"Dist: 4.1")) << list.GetRowLines(0)[3];
}

TEST_F(AsListCtrlTest, Snapshot) {
    store.SetDeactivation(store.GetRecord(kInner), kDeactivatedToday, test::kAirspaceNow);
    FillNested();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage picture = test::Picture(host.Widget());
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(test::WriteSnapshot(picture, "AsListCtrl_240x320"));
}

} // namespace
