#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <memory>

class CMapProfile;
class CNbListCtrl;

// The "Navboxes" page of the settings sheet: the navigation boxes of the edited map profile in
// the nav-box list (visibility, transparency, lines and order), their common properties through
// the nav-box properties dialog, the action a tap on one box runs, and the profile's
// ShowNavBoxes and AutoPlaceNavBoxes. The list and the dialogs change the profile's box objects
// directly; the sheet's snapshot undoes that on Cancel. Without an edited profile the list is
// empty and the page stores no profile value.
class CPageNavboxes : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 143;
    static constexpr int kListId = 1061;
    static constexpr int kContinueSelectionId = 1071;
    static constexpr int kSelectAllId = 1084;
    static constexpr int kEditId = 1083;
    static constexpr int kActionId = 1085;
    static constexpr int kAutoArrangeId = 1031;
    static constexpr int kShowNavboxesId = 1049;
    // The list column that shows a box's action.
    static constexpr int kActionColumn = 3;
    static constexpr unsigned kNoActionStringId = 45092;
    // The settings-change bit of this page.
    static constexpr unsigned kChangeBit = 0x400;

    CPageNavboxes();
    ~CPageNavboxes() override;

    // Makes template 143 known (done by the constructor).
    static int RegisterTemplate();

    // The nav-box list (exists from construction; its window from the first show).
    CNbListCtrl& List() { return *m_list; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    static CMapProfile* Profile();
    // "Action..." only for exactly one selected row.
    void UpdateActionButton();
    void OnEdit();
    void OnAction();

    std::unique_ptr<CNbListCtrl> m_list;
    bool m_initialised = false;
};
