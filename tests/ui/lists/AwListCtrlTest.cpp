/*
 * Checks the list of airspace kinds as an editor of the warning flags: Attach reads the flags into
 * check boxes, a tap changes only the box, and Store writes the boxes back. Row numbers equal the
 * indexes into asWarnings, so one number serves for the row, its kind and its flag.
 */
#include "ui/lists/AwListCtrl.h"

#include "ListHost.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/os/Screen.h"
#include "ui/airspace/AirspaceFixture.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

// The list of airspace kinds warnings are given for, over live settings.

namespace {

constexpr int kListId = test::kHostedListId;
constexpr int kTemplateId = 9534;
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0,   L"Warnings",
                                         160,         167, test::kListHostControls};

class AwListCtrlTest : public test::AirspaceFixture {
protected:
    void SetUp() override {
        test::AirspaceFixture::SetUp();
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(kTemplate);
        // The flags are set before Attach because the boxes are filled from them there. One flag
        // that differs from the rest shows that each row reads its own.
        settings.warnings.asWarnings.fill(1);
        settings.warnings.asWarnings[3] = 0;
        ASSERT_TRUE(host.CreateModeless());
        ASSERT_TRUE(list.Attach(kListId, host));
    }
    void TearDown() override {
        host.Destroy();
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    test::ListHost host{kTemplateId};
    CAwListCtrl list;
};

TEST_F(AwListCtrlTest, ListsTheFifteenKindsWithTheirSwitches) {
    ASSERT_EQ(list.GetItemCount(), 15);
    EXPECT_EQ(list.GetRowText(0), L"Class A");
    EXPECT_EQ(list.GetRowText(6), L"Control zone");
    EXPECT_EQ(list.GetRowText(14), L"Other");
    // One past the last row gives an empty text.
    EXPECT_EQ(list.GetRowText(15), L"");
    for (int row = 0; row < 15; ++row) {
        EXPECT_EQ(list.GetRowType(row), row);
        EXPECT_EQ(list.GetCheck(row), row != 3) << row;
    }
    // The table ends with an entry of index -1, which gets no row.
    EXPECT_EQ(CAwListCtrl::TypeTable().back().index, -1);
}

TEST_F(AwListCtrlTest, UntickingRestrictedZoneAndStoringClearsItsFlag) {
    ASSERT_EQ(list.GetRowText(7), L"Restricted zone");
    // The row must be scrolled into view first, or its rectangle could lie outside the widget and
    // the click would miss it.
    ASSERT_TRUE(list.EnsureVisible(7));
    ScreenRect row;
    ASSERT_TRUE(list.GetItemRect(7, row));
    // A tap in the check column.
    QTest::mouseClick(list.Widget(), Qt::LeftButton, {},
                      QPoint(row.left + 3, (row.top + row.bottom) / 2));
    EXPECT_FALSE(list.GetCheck(7));
    EXPECT_EQ(settings.warnings.asWarnings[7], 1); // nothing stored before Store
    list.Store();
    EXPECT_EQ(settings.warnings.asWarnings[7], 0);
    EXPECT_EQ(settings.warnings.asWarnings[3], 0);
    // The flags other than 3 and 7 must come through the store unchanged.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14}) {
        EXPECT_EQ(settings.warnings.asWarnings[static_cast<std::size_t>(i)], 1) << i;
    }
}

} // namespace
