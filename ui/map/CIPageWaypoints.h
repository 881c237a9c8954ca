#pragma once

#include "core/types/Color.h"
#include "navdata/target/TargetHistPoint.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "ui/lists/WpListCtrl.h"
#include "ui/waypoints/TargetHistoryButtons.h"

#include <array>
#include <cstdint>

class CHoverButton;
struct CursorInfoContext;

// The waypoints page of the cursor-information sheet (" Waypoints ", template 174): every
// waypoint, nearest to the tapped point first, and under the list the three targets chosen
// before the current one (newest first). A history button chooses its target at once and
// closes the sheet with OK; otherwise the sheet's Goto chooses the selected row. Details (and
// a tap-and-hold on a row) opens the point edit dialog on the selected waypoint.
//
// While the list has an aircraft state, each new fix colours the history buttons by whether
// their place is within reach: green at the set MacCready value, yellow only at MacCready 0.
class CCIPageWaypoints : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 174;
    static constexpr int kListId = 1061;
    // The history buttons, newest first: the entries before the current target.
    static constexpr std::array<int, 3> kHistoryIds = CTargetHistoryButtons::kIds;
    static constexpr int kDetailsCommand = 30298;
    static constexpr unsigned kCurrentPositionId = 45528;

    // The context must outlive the page (the sheet owns both).
    explicit CCIPageWaypoints(const CursorInfoContext& context);
    ~CCIPageWaypoints() override;

    // Makes template 174 known (done by the constructor).
    static int RegisterTemplate();

    CWpListCtrl& List() { return m_list; }
    const CWpListCtrl& List() const { return m_list; }
    // The history button of a slot 0-2 (1083, 1085, 1086); null before the window exists.
    CHoverButton* HistoryButton(int slot) const;
    // The history entry a slot shows; null when the slot has none.
    const CTargetHistPoint* HistoryEntry(int slot) const;
    // The entry a history button chose (the page's own copy); null when none was pressed.
    const CTargetHistPoint* ChosenHistory() const;

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    QWidget* CreateControl(const plat::DlgControl& row, QWidget* parent) override;

private:
    void Layout();
    void SortByCursorDistance();
    void SetupHistoryButtons();
    void ColourHistoryButtons();
    void ChooseHistory(int slot);
    void OpenDetails();

    const CursorInfoContext& m_context;
    CWpListCtrl m_list;
    CTargetHistoryButtons m_historyButtons;
    CTargetHistPoint m_chosen;
    bool m_chosenHistory = false;
    Color m_defaultColor = 0;
};
