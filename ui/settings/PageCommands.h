#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <memory>

class CCmdListCtrl;

// The "Commands" page of the settings sheet: which action each hardware button and each key
// the pilot added runs. "Edit..." changes the action (and for an added key the key) of the
// row at the selection mark, "Add..." adds a key, "Delete" removes an added key after a
// question; the device's own buttons have no key code and cannot be deleted. A key may run
// one action only: an edit that gives a second row the same key says "Duplicate key
// assignment!" (the edited row keeps its changes; an added row is removed again).
//
// OK writes the rows into the Command group, rebuilds the key table from them and the command
// bar, and adds change bit 0x8000.
class CPageCommands : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 179;
    static constexpr int kListId = 1061;
    static constexpr int kEditId = 1226;
    static constexpr int kAddId = 1227;
    static constexpr int kDeleteId = 1228;
    // The key code a new row holds until the pilot types its key.
    static constexpr int kPlaceholderKey = 1;

    CPageCommands();
    ~CPageCommands() override;

    // Makes template 179 known (done by the constructor).
    static int RegisterTemplate();

    // The list (exists from construction; its window from the first show).
    CCmdListCtrl& List() { return *m_list; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // The action dialog on the row; true when it ended with OK and left no duplicate key.
    bool EditRow(int row);
    void OnAdd();
    void OnDelete();
    // "Delete" only for a row at the selection mark that has a key of its own.
    void UpdateDeleteButton();
    void SelectRow(int row);

    std::unique_ptr<CCmdListCtrl> m_list;
    bool m_initialised = false;
};
