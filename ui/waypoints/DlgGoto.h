#pragma once

#include "core/types/Color.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetHistPoint.h"
#include "ui/TimeoutDialog.h"
#include "ui/lists/WpListCtrl.h"
#include "ui/waypoints/TargetHistoryButtons.h"

#include <array>
#include <string>

class CHoverButton;
class CTargetPoint;

// Lets the pilot choose a point ("Go to", template 161): a waypoint of the waypoint list, or
// one of the three targets chosen before the current one (the history buttons under the list,
// newest first). Two forms, by the soft-key bar the caller names: the navigating form (180,
// "Goto"), whose choice becomes the new target and whose list colours the airfields in reach,
// and the point picker (183, "Select", title "Select Point"), whose choice gives a name or a
// position.
//
// Details (and a tap-and-hold on a row) opens the point edit dialog on the selected waypoint
// at its information page; the list is built afresh afterwards, since the waypoint may have
// been changed or deleted.
//
// While the list has an aircraft state, every new fix colours the history buttons by whether
// their place is within reach: green at the set MacCready value, yellow only at MacCready 0.
//
// DoModal returns 1 when a point was chosen, else 2. No inactivity time-out.
class CDlgGoto : public CTimeoutDialog {
public:
    static constexpr int kNavigate = 180, kPick = 183;
    static constexpr int kTemplateId = 161;
    static constexpr int kListId = 1061;
    // The history buttons, newest first: the entries before the current target.
    static constexpr std::array<int, 3> kHistoryIds = CTargetHistoryButtons::kIds;
    static constexpr int kDetailsCommand = 30298;
    static constexpr unsigned kSelectPointTitleId = 45493;
    static constexpr unsigned kCurrentPositionId = 45528;
    // Fix notices of the reader, forwarded by the list.
    static constexpr std::uint32_t kMsgNewData = plat::WM_USER + 113;
    // The colours of a history button whose place is within reach.
    static constexpr Color kReachColor = CTargetHistoryButtons::kReachColor;
    static constexpr Color kReachMc0Color = CTargetHistoryButtons::kReachMc0Color;

    // menuBarId: kNavigate or kPick.
    CDlgGoto(plat::Window* parent, int menuBarId);
    ~CDlgGoto() override;

    // Makes template 161 known (done by the constructor).
    static int RegisterTemplate();

    // The list; before DoModal a caller may give it a starting name (SetInitialName) and ask
    // for the saved sort (SetUseSavedSort).
    CWpListCtrl& List() { return m_list; }
    const CWpListCtrl& List() const { return m_list; }

    // The reference of the point edit dialog that Details opens: the map cursor's position
    // (radians) and name. Unknown (the default): the aircraft's position, "cur. pos.".
    void SetDetailsReference(double lat, double lon, std::wstring name);

    // After DoModal: the chosen history target when a history button ended the dialog (the
    // dialog's own copy of the entry, valid while the dialog lives), else the list's selected
    // waypoint, or null.
    CTargetPoint* GetSelectedPoint() const;

    // The history button of a slot 0-2 (1083, 1085, 1086); null before the window exists.
    CHoverButton* HistoryButton(int slot) const;
    // The history entry a slot shows; null when the slot has none.
    const CTargetHistPoint* HistoryEntry(int slot) const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    // Without a chosen history entry, OK needs a selected waypoint; else the dialog stays.
    void OnOK() override;
    QWidget* CreateControl(const plat::DlgControl& row, QWidget* parent) override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    void SetupHistoryButtons();
    void ColourHistoryButtons();
    void ChooseHistory(int slot);
    void OpenDetails();

    CWpListCtrl m_list;
    // Copies of the entries the history buttons show. They are taken again after the point
    // edit dialog, which may have deleted a waypoint an entry was made from (the history then
    // holds its own copy of the place instead).
    CTargetHistoryButtons m_historyButtons;
    // The chosen entry, handed out as a target point by GetSelectedPoint.
    mutable CTargetHistPoint m_chosen;
    bool m_chosenHistory = false;
    Color m_defaultColor = 0;
    double m_refLat = UnknownValue;
    double m_refLon = UnknownValue;
    std::wstring m_refName;
};
