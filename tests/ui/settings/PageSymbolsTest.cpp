/*
 * Drives the symbols page inside a property sheet and compares what its controls show with the
 * symbols of the live map profile. A test prepares the profile first, then opens the page through
 * RunPage, whose callback acts as the pilot while the sheet is up; what is kept or undone is
 * checked after RunPage returns. The tests separate two kinds of edit: shape, size and
 * transparency act on the symbol at once, while visibility, dragging, clicking and the position
 * reset wait until the row is stored. A row is stored by choosing another row or by pressing OK.
 */
#include "ui/settings/PageSymbols.h"

#include "config/symbols/AirplaneSym.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/StfSym.h"
#include "config/symbols/Symbols.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/MemConfig.h"

#include "SettingsSheetFixture.h"

#include <QImage>
#include <optional>
#include <string>

// The symbols page over the first map profile of the live settings, with the symbol shapes of
// a fresh registry (the four built-in airplanes, one wind, orientation and final-glide shape).

namespace {

// Adds the symbol shapes to the settings and sheet of the base fixture. Page and tests work on the
// same live symbols, so a test can look at a symbol while the page is still open and see what has
// been stored so far.
class PageSymbolsTest : public test::SettingsSheetFixture {
protected:
    // The order matters: the base fixture comes first, the shapes are read from the empty registry
    // next, and the four shape names must be in the profile before ApplySymDefs gets it. Two
    // profiles are filled in the same way.
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        shapes.Load(registry);
        for (int page = 0; page < 2; ++page) {
            CMapProfile& profile = settings.GetProfile(page);
            profile.symAirplane = L"Glider 1";
            profile.symWind = L"Arrow";
            profile.symOrientation = L"Marker";
            profile.symFinalGlide = L"FinalGlide";
            symbols.symbols.ApplySymDefs(profile);
        }
    }

    // Gives null when the profile's symbol is not a T, because dynamic_cast is used on a pointer.
    // Callers mostly use the result without a check, so they must ask for a class the symbol
    // really has.
    template <class T> T* Symbol(int id) {
        return dynamic_cast<T*>(CSettings::FindNavItem(id, &Profile()));
    }
    // The pilot picks a row of one of the page's combo boxes.
    static void Pick(CPageSymbols& page, int comboId, int index) {
        // As in Win32, setting the selection from code does not notify the parent, so the
        // CBN_SELCHANGE message is sent by hand on the next line. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        ASSERT_TRUE(page.GetCombo(comboId).SetCurSel(index));
        page.Send(plat::WM_COMMAND, plat::MakeWParam(comboId, plat::CBN_SELCHANGE), 0);
        QCoreApplication::processEvents();
    }
    // Paints the button into a memory image of its client size, so two calls on the same button
    // give pictures that can be compared pixel by pixel without a screen.
    static QImage PreviewPicture(CSymPreviewButton& preview) {
        const ScreenRect client = preview.GetClientRect();
        QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
        plat::DC dc(image);
        preview.Paint(dc);
        return image;
    }

    test::MemConfig registry;
    CSymbols shapes;
    // Declared after shapes because it is bound to it: members are destroyed in reverse order, so
    // this one ends while shapes still exists.
    ScopedGlobal shapesGlobal{shapes};
};

// What each row shows and offers: the type tables, "Clickable", and which of size and type can
// be changed.
TEST_F(PageSymbolsTest, EachRowShowsItsSymbol) {
    // Both factors differ from the starting 1.0, so the track positions 23 and 7 in the table can
    // only come from reading the symbol. They must be set before the page opens and loads its
    // rows.
    Symbol<CStfSym>(CMapSym::kIdStf)->SetFactor(2.3);
    Symbol<CPolySym>(CMapSym::kIdWind)->SetFactor(0.7);
    Symbol<CMapSym>(CMapSym::kIdZoom)->SetClickable(true);
    Symbol<CMapSym>(CMapSym::kIdZoom)->SetAllowDrag(false);
    struct Case {
        int row;
        int types;        // rows of the type combo
        int selectedType; // -1 none
        // Empty for the rows without a size; the position is then not compared, only that the
        // track bar is disabled.
        std::optional<int> size;
        bool clickableShown;
        bool sizeEnabled;
    };
    // Three kinds of row are covered: shapes with a type and a size, symbols with neither, and the
    // speed-to-fly bar, which has a size but no type. The first and the last also hide the
    // Clickable box.
    const Case cases[] = {
        {CPageSymbols::kRowAirplane, 4, 0, 10, false, true},
        {CPageSymbols::kRowWind, 1, 0, 7, true, true},
        {CPageSymbols::kRowOrientation, 1, 0, 10, true, true},
        {CPageSymbols::kRowFinalGlide, 1, 0, 10, true, true},
        {CPageSymbols::kRowScale, 0, -1, std::nullopt, true, false},
        {CPageSymbols::kRowTask, 0, -1, std::nullopt, true, false},
        {CPageSymbols::kRowStf, 0, -1, 23, false, true},
    };
    CPageSymbols page;
    RunPage(page, [&](CZelPropSheet&) {
        EXPECT_EQ(page.GetSelectedRow(), CPageSymbols::kRowAirplane);
        EXPECT_EQ(page.GetCombo(CPageSymbols::kSymbolComboId).GetCount(), CPageSymbols::kRowCount);
        EXPECT_EQ(page.GetCombo(CPageSymbols::kSymbolComboId).GetLBText(6), L"Speed to fly");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.row);
            Pick(page, CPageSymbols::kSymbolComboId, c.row);
            // The symbol is found through the page's own row table, so the flags below are
            // compared with the symbol's real state and need no columns in the case table.
            const CMapSym* symbol =
                CSettings::FindNavItem(CPageSymbols::SymbolRows()[c.row].symbolId, &Profile());
            ASSERT_NE(symbol, nullptr);
            plat::ComboBox types = page.GetCombo(CPageSymbols::kTypeComboId);
            EXPECT_EQ(types.GetCount(), c.types);
            EXPECT_EQ(types.GetCurSel(), c.selectedType);
            // An empty type list must also be disabled, so the expected state follows from the row
            // count and has no column of its own.
            EXPECT_EQ(page.GetDlgItem(CPageSymbols::kTypeComboId)->isEnabled(), c.types > 0);
            EXPECT_EQ(page.GetDlgItem(CPageSymbols::kSizeId)->isEnabled(), c.sizeEnabled);
            if (c.size) {
                EXPECT_EQ(page.GetTrackPos(CPageSymbols::kSizeId), *c.size);
            }
            EXPECT_EQ(page.GetDlgItem(CPageSymbols::kClickableId)->isVisible(), c.clickableShown);
            EXPECT_EQ(page.GetCheck(CPageSymbols::kVisibleId), symbol->IsVisible() ? 1 : 0);
            EXPECT_EQ(page.GetCheck(CPageSymbols::kTransparentId), symbol->IsTransparent() ? 1 : 0);
            // This holds for the rows that hide the Clickable box too: hidden or not, it carries
            // the symbol's flag.
            EXPECT_EQ(page.GetCheck(CPageSymbols::kClickableId), symbol->IsClickable() ? 1 : 0);
            EXPECT_EQ(page.GetCheck(CPageSymbols::kAllowDragId), symbol->IsAllowDrag() ? 1 : 0);
            EXPECT_EQ(page.Preview().GetSymbol(), symbol);
        }
    });
}

// Another airplane shape shows in the preview at once; after OK the profile names it.
TEST_F(PageSymbolsTest, AnotherAirplaneShowsAtOnceAndIsStoredOnOk) {
    CPageSymbols page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        // Must be taken before the pick, since the same button is painted again afterwards for the
        // comparison.
        const QImage before = PreviewPicture(page.Preview());
        const std::vector<CPageSymbols::TypeRow>& types =
            page.TypeTable(CPageSymbols::kRowAirplane);
        // Guards the index 3 used below, both in the table and in the combo box.
        ASSERT_EQ(types.size(), 4U);
        EXPECT_EQ(types[3].name, L"Airplane");
        Pick(page, CPageSymbols::kTypeComboId, 3);
        // Looked up while the sheet is still open: the live symbol must already have the new shape
        // before OK is pressed.
        const auto* plane = Symbol<CAirplaneSym>(CMapSym::kIdAirplane);
        ASSERT_NE(plane->GetSymDef(), nullptr);
        EXPECT_EQ(plane->GetSymDef()->GetName(), L"Airplane");
        EXPECT_NE(PreviewPicture(page.Preview()), before);
        PressOk(sheet);
    });
    EXPECT_EQ(Profile().symAirplane, L"Airplane");
    // Compared for equality, so a further change bit set by the page would fail as well.
    EXPECT_EQ(GetSettingsChanges(), 0x1000U);
}

// The size track bar is the factor in tenths, for the shapes and for the speed-to-fly bar; it
// acts at once and is kept on OK.
TEST_F(PageSymbolsTest, SizePositionIsTheFactorInTenths) {
    struct Case {
        int row;
        int id;
        int position;
        double factor;
    };
    // Position 15 stands for 1.5 and position 1 for 0.1. The settings are not reset between cases,
    // so the second speed-to-fly case starts from the 1.5 left by the first and moves it to 4.0.
    const Case cases[] = {
        {CPageSymbols::kRowAirplane, CMapSym::kIdAirplane, 15, 1.5},
        {CPageSymbols::kRowFinalGlide, CMapSym::kIdFinalGlide, 1, 0.1},
        {CPageSymbols::kRowStf, CMapSym::kIdStf, 15, 1.5},
        {CPageSymbols::kRowStf, CMapSym::kIdStf, 40, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CPageSymbols page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Pick(page, CPageSymbols::kSymbolComboId, c.row);
            page.SetTrackPos(CPageSymbols::kSizeId, c.position);
            QCoreApplication::processEvents();
            const CMapSym* symbol = CSettings::FindNavItem(c.id, &Profile());
            // The factor is read through two classes, CPolySym for the shapes and CStfSym for the
            // speed-to-fly bar. An id added to the table must belong to one of them, or the second
            // cast gives null and is dereferenced.
            if (const auto* poly = dynamic_cast<const CPolySym*>(symbol)) {
                EXPECT_DOUBLE_EQ(poly->GetFactor(), c.factor);
            } else {
                EXPECT_DOUBLE_EQ(dynamic_cast<const CStfSym*>(symbol)->GetFactor(), c.factor);
            }
            PressOk(sheet);
        });
        // Checked a second time after the sheet has closed, so that storing the row on OK cannot
        // spoil the factor set by the track bar.
        const CMapSym* symbol = CSettings::FindNavItem(c.id, &Profile());
        const double stored = dynamic_cast<const CPolySym*>(symbol) != nullptr
                                  ? dynamic_cast<const CPolySym*>(symbol)->GetFactor()
                                  : dynamic_cast<const CStfSym*>(symbol)->GetFactor();
        EXPECT_DOUBLE_EQ(stored, c.factor);
    }
}

// Changes made while the page is open go back with the snapshot on Cancel.
TEST_F(PageSymbolsTest, CancelPutsShapeSizeAndTransparencyBack) {
    // Has to come before the page opens, because the edits below go straight into the live
    // symbols.
    TakeSnapshot();
    const bool transparent = Symbol<CMapSym>(CMapSym::kIdAirplane)->IsTransparent();
    CPageSymbols page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        Pick(page, CPageSymbols::kTypeComboId, 2);
        page.SetTrackPos(CPageSymbols::kSizeId, 33);
        Click(page, CPageSymbols::kTransparentId);
        // Transparency changes with the click, without waiting for the row to be stored. This also
        // shows that the later check has something to undo.
        EXPECT_NE(Symbol<CMapSym>(CMapSym::kIdAirplane)->IsTransparent(), transparent);
        PressCancel(sheet);
    });
    // Putting the snapshot back is a step of its own after the sheet has closed. Position 33 would
    // otherwise leave a factor of 3.3 where 1.0 is expected.
    RestoreSnapshot();
    const auto* plane = Symbol<CPolySym>(CMapSym::kIdAirplane);
    EXPECT_DOUBLE_EQ(plane->GetFactor(), 1.0);
    EXPECT_EQ(plane->GetSymDef()->GetName(), L"Glider 1");
    EXPECT_EQ(plane->IsTransparent(), transparent);
    EXPECT_EQ(Profile().symAirplane, L"Glider 1");
}

// The flags of a row are stored when another row is chosen, and on OK.
TEST_F(PageSymbolsTest, FlagsAreStoredWithTheirRow) {
    auto* wind = Symbol<CMapSym>(CMapSym::kIdWind);
    auto* task = Symbol<CMapSym>(CMapSym::kIdTask);
    // The flags clicked later start as true, so one click on each must turn it off, whatever the
    // defaults are.
    wind->SetVisible(true);
    wind->SetAllowDrag(true);
    task->SetClickable(true);
    CPageSymbols page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        Pick(page, CPageSymbols::kSymbolComboId, CPageSymbols::kRowWind);
        Click(page, CPageSymbols::kVisibleId);
        Click(page, CPageSymbols::kAllowDragId);
        EXPECT_TRUE(wind->IsVisible()); // not before the row is stored
        // Choosing the task row is what stores the wind row; the two checks below read the wind
        // symbol before OK is pressed.
        Pick(page, CPageSymbols::kSymbolComboId, CPageSymbols::kRowTask);
        EXPECT_FALSE(wind->IsVisible());
        EXPECT_FALSE(wind->IsAllowDrag());
        // The task row is the one showing when OK is pressed, so this click covers the other way a
        // row is stored.
        Click(page, CPageSymbols::kClickableId);
        PressOk(sheet);
    });
    EXPECT_FALSE(task->IsClickable());
}

// "Reset position" lays the symbol out again in the map window on the next store of its row;
// the aircraft's new centre goes to the draw thread. Without a map window nothing moves.
TEST_F(PageSymbolsTest, ResetPositionLaysTheSymbolOutAgain) {
    // Stands in for a map window of 240 by 268 pixels. The layout uses the same two numbers as the
    // reported size, so the expected centre can be worked out from them.
    struct MapWindow : MapSymLinks {
        bool MapWindowSize(int& width, int& height) override {
            width = 240;
            height = 268;
            return true;
        }
        bool LayoutForMapWindow(CMapSym& symbol, const CMapProfile& profile) override {
            // The layout call takes a drawing context, but only the symbol's rectangle is read
            // afterwards, so one pixel is enough.
            plat::Surface surface(1, 1, plat::Surface::DisplayFormat());
            plat::DC dc(surface);
            symbol.Layout(dc, profile, 240, 268);
            return true;
        }
    };
    struct DrawThread : SettingsServices {
        wchar_t MeasurementSystem() override { return L'0'; }
        void SetPlaneScreenPos(const ScreenPoint& point) override { planeAt = point; }
        // Stays empty until a position is sent, which lets the pass without a map check that none
        // was.
        std::optional<ScreenPoint> planeAt;
    };
    // Its centre is at 13, 15, far from the laid-out x of 120, so a symbol that stayed where it
    // was cannot pass for one that was laid out again.
    const ScreenRect moved{3, 5, 23, 25};
    for (const bool withMap : {true, false}) {
        SCOPED_TRACE(withMap);
        MapWindow map;
        // Holds the installation only in the pass with a map, and keeps it until the end of that
        // pass. It is declared after map, so it is released first.
        std::optional<ScopedInstall<MapSymLinks>> useMap;
        if (withMap) {
            useMap.emplace(map);
        }
        DrawThread draw;
        ScopedInstall<SettingsServices> useDraw{draw};
        auto* plane = Symbol<CMapSym>(CMapSym::kIdAirplane);
        // Needed in both passes, because the first one leaves the airplane at its laid-out place.
        plane->SetRect(moved);
        CPageSymbols page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Click(page, CPageSymbols::kResetPositionId);
            EXPECT_EQ(plane->GetRect(), moved); // only on the store
            PressOk(sheet);
        });
        if (withMap) {
            ScreenPoint center;
            plane->GetCenter(center);
            // Half of the width 240. The height is checked only against the symbol's own centre,
            // not against a number.
            EXPECT_EQ(center.x, 120);
            ASSERT_TRUE(draw.planeAt.has_value());
            EXPECT_EQ(draw.planeAt->x, center.x);
            EXPECT_EQ(draw.planeAt->y, center.y);
        } else {
            EXPECT_EQ(plane->GetRect(), moved);
            EXPECT_FALSE(draw.planeAt.has_value());
        }
    }
}

// Without an edited profile the page shows nothing and stores no profile value.
TEST_F(PageSymbolsTest, WithoutProfileNothingIsShownOrStored) {
    // Set before the page is made, so that it opens with no profile at all.
    SetEditedMapProfile(nullptr);
    CPageSymbols page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        for (const int id : {CPageSymbols::kVisibleId, CPageSymbols::kTransparentId,
                             CPageSymbols::kClickableId, CPageSymbols::kAllowDragId}) {
            EXPECT_EQ(page.GetCheck(id), 0);
        }
        EXPECT_FALSE(page.GetDlgItem(CPageSymbols::kSizeId)->isEnabled());
        EXPECT_FALSE(page.GetDlgItem(CPageSymbols::kTypeComboId)->isEnabled());
        EXPECT_EQ(page.Preview().GetSymbol(), nullptr);
        // Changing the row both stores the old one and loads the new one, so this takes the page
        // through both steps without a profile, and OK then stores once more.
        Pick(page, CPageSymbols::kSymbolComboId, CPageSymbols::kRowStf);
        PressOk(sheet);
    });
    EXPECT_EQ(Profile().symAirplane, L"Glider 1");
}

TEST_F(PageSymbolsTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        CPageSymbols page;
        // A new page is made for each screen, so the second picture's wind row does not carry over
        // to the next screen. The screen's tag keeps the picture names apart.
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_TRUE(page.Preview().IsVisible());
            Snapshot(sheet, std::string("PageSymbols_") + screen.tag);
            Pick(page, CPageSymbols::kSymbolComboId, CPageSymbols::kRowWind);
            Snapshot(sheet, std::string("PageSymbols_wind_") + screen.tag);
        });
    });
}

} // namespace
