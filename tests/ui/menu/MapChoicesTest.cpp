/*
 * Checks the modal menus that set the map's orientation, zoom and mode. A test prepares a profile,
 * queues a step for the open menu and calls the chooser, which returns only when that step has
 * ended the menu. The result is 1 for a row taken and 2 for no choice. What was stored is read
 * from the profiles, and what was announced to the program from the masks the fixture records.
 */
#include "ui/menu/MapChoices.h"
#include "config/settings/SettingsChanges.h"
#include "support/Snapshot.h"
#include "tests/ui/menu/MenuFixture.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using test::ButtonNamed;
using test::FocusedText;
using test::Later;

class MapChoicesTest : public test::MenuFixture {
protected:
    // Runs a choice; `act` runs inside the menu and ends it.
    static int Run(const std::function<int()>& choose, std::function<void()> act) {
        // Queued before the call, because choose() does not return while its menu is open; the
        // other way round nothing would be there to end it.
        Later(std::move(act));
        return choose();
    }
    static void Tap(const QString& text) {
        CHoverButton* button = ButtonNamed(text);
        // A fatal assertion leaves only Tap, so the calling step carries on after a missing
        // button.
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(MapChoicesTest, GoalUpHasTheFocusAndEscChangesNothing) {
    Profile().mapOrientation = 6;
    const int result =
        Run([] { return ChooseMapOrientation(nullptr); },
            [] {
                EXPECT_EQ(FocusedText(), QStringLiteral("Goal up"));
                // The grid: North up alone in the first row, West and East up in the second.
                EXPECT_NE(ButtonNamed(QStringLiteral("North up")), nullptr);
                // ButtonNamed skips hidden buttons, so these lines hold whether an unused cell has
                // no button or an invisible one.
                EXPECT_EQ(ButtonNamed(QStringLiteral("1")), nullptr);
                EXPECT_EQ(ButtonNamed(QStringLiteral("3")), nullptr);
                EXPECT_EQ(ButtonNamed(QStringLiteral("5")), nullptr);
                EXPECT_TRUE(test::WriteSnapshot(test::Picture(QApplication::activeModalWidget()),
                                                "MapOrientationMenu"));
                Tap(QStringLiteral("ESC"));
            });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Profile().mapOrientation, 6);
    EXPECT_TRUE(services.masks.empty());
}

TEST_F(MapChoicesTest, AnOrientationChosenIsAppliedToTheShownProfile) {
    // Profile() is fixed to profile 0, so the check below reads profiles[1] directly.
    settings.SelectMapProfile(1);
    const int result =
        Run([] { return ChooseMapOrientation(nullptr); }, [] { Tap(QStringLiteral("North up")); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(settings.profiles[1].mapOrientation, 1);
    EXPECT_EQ(services.masks, (std::vector<std::uint32_t>{SettingsChange::kOrientation}));
}

TEST_F(MapChoicesTest, WithoutAMapPageThereIsNoChoice) {
    settings.SelectMapProfile(-1);
    // In place before the calls so that it sees a menu opened by one of them. No step is queued:
    // the choosers must return 2 by themselves.
    test::ModalWatch watch;
    EXPECT_EQ(ChooseMapOrientation(nullptr), 2);
    EXPECT_EQ(ChooseMapZoom(nullptr), 2);
    EXPECT_EQ(ChooseMapMode(nullptr), 2);
    EXPECT_TRUE(watch.None()) << watch.Shown();
    EXPECT_TRUE(services.masks.empty());
}

TEST_F(MapChoicesTest, ZoomSetsAWidthOrTheTargetAndNothingWiderThanAThousandUnits) {
    auto steps = std::make_unique<ZoomTable>();
    steps->AddRow(0, 0, L"", 20.0);
    steps->AddRow(1, 0, L"", 2000.0);
    steps->AddRow(2, 0, L"", 50.0);
    steps->AddRow(3, 45216, L"Target", -102.0);
    // The table becomes the program-wide one; TearDown clears it again with null.
    SetCurrentZoomSteps(std::move(steps));
    Profile().screenDist = 20000.0;
    Profile().zoomKind = 0;

    // The cases build on each other, as the profile is not reset between them. 2000 km is over the
    // limit: the menu still returns 1, but 20000 m stays and no mask comes. 50km then stores 50000
    // m, Target changes only the kind to 1, and 20km brings the kind back to 0.
    const struct {
        QString row;
        double dist;
        int kind;
        bool applied;
    } cases[] = {
        {QStringLiteral("2000 km"), 20000.0, 0, false},
        {QStringLiteral("50km"), 50000.0, 0, true},
        {QStringLiteral("Target"), 50000.0, 1, true},
        {QStringLiteral("20km"), 20000.0, 0, true},
    };
    QString focusedAtOpen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        services.masks.clear();
        const int result = Run([] { return ChooseMapZoom(nullptr); },
                               [&] {
                                   focusedAtOpen = FocusedText();
                                   Tap(c.row);
                               });
        EXPECT_EQ(result, 1);
        EXPECT_DOUBLE_EQ(Profile().screenDist, c.dist);
        EXPECT_EQ(Profile().zoomKind, c.kind);
        EXPECT_EQ(services.masks, c.applied ? std::vector<std::uint32_t>{SettingsChange::kZoom}
                                            : std::vector<std::uint32_t>{});
    }
    // The last menu opened with the target's zoom in front.
    EXPECT_EQ(focusedAtOpen, QStringLiteral("Target"));
}

TEST_F(MapChoicesTest, ZoomRunsOffTheMapPagesOnlyWhileTheMapIsShown) {
    // No map page is selected, yet mapShown lets the menu open. The choice goes to profile 0,
    // where 5km is stored as 5000 m.
    settings.SelectMapProfile(-2);
    Profile().screenDist = 20000.0;
    const int result = Run([] { return ChooseMapZoom(nullptr, /*mapShown=*/true); },
                           [] {
                               EXPECT_EQ(FocusedText(), QStringLiteral("20km"));
                               Tap(QStringLiteral("5km"));
                           });
    EXPECT_EQ(result, 1);
    EXPECT_DOUBLE_EQ(settings.profiles[0].screenDist, 5000.0);
}

TEST_F(MapChoicesTest, TheMapModeIsPresetAndStoredOnAChoice) {
    Profile().mapMode = 2;
    int result = Run([] { return ChooseMapMode(nullptr); },
                     [] {
                         EXPECT_EQ(FocusedText(), QStringLiteral("Goto"));
                         Tap(QStringLiteral("Pan"));
                     });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Profile().mapMode, 1);

    // The second menu must open on the Pan just stored, and Escape must leave it so.
    result = Run([] { return ChooseMapMode(nullptr); },
                 [] {
                     EXPECT_EQ(FocusedText(), QStringLiteral("Pan"));
                     QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
                 });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Profile().mapMode, 1);
}

} // namespace
