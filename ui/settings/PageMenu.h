#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <memory>

class CMenuListCtrl;

// The "Menu" page of the settings sheet: the entries of the user menu and their order.
// "Edit..." gives the entry at the selection mark another action, "Insert" adds an empty entry
// above it, "Delete" removes it, "Up" and "Down" move it; rows can also be dragged into a new
// order.
//
// OK stores the menu only when it still holds the Settings and Exit entries (without them the
// pilot could reach neither again): then change bit 0x200000 and the user menu is built anew.
// Otherwise "Settings and Exit actions must be on the menu!" and the stored menu stays as it
// was.
class CPageMenu : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 182;
    static constexpr int kListId = 1061;
    static constexpr int kEditId = 1087;
    static constexpr int kInsertId = 1083;
    static constexpr int kDeleteId = 1084;
    static constexpr int kUpId = 1085;
    static constexpr int kDownId = 1086;
    static constexpr unsigned kMissingEntriesStringId = 45492;

    CPageMenu();
    ~CPageMenu() override;

    // Makes template 182 known (done by the constructor).
    static int RegisterTemplate();

    // The list (exists from construction; its window from the first show).
    CMenuListCtrl& List() { return *m_list; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void OnEdit();

    std::unique_ptr<CMenuListCtrl> m_list;
    bool m_initialised = false;
};
