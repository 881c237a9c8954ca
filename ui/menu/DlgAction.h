#pragma once

#include "ui/TimeoutDialog.h"
#include "ui/lists/ActionListCtrl.h"

#include <string>

// "Select action" (template 184): one action from the list of actions (list mode 0 the user
// actions, 1 the menu's entries) and, for a key assignment, the key that runs it. The key
// field shows only when a key code other than 0 is given; a code above 10 shows as its
// character. OK needs a selected row and, with the key field, a key typed in it.
// DoModal returns 1 (OK) or 2.
class CDlgAction : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 184;
    static constexpr int kListId = 1061;
    static constexpr int kKeyLabelId = 1229;
    static constexpr int kKeyEditId = 1072;

    static int RegisterTemplate();

    explicit CDlgAction(plat::Window* parent);
    ~CDlgAction() override;

    // Before the run: the list mode, the action to select and the key (0: no key field).
    void SetData(int listMode, int actionId, int keyCode);
    // After OK: the chosen action's text and id (-1 before a choice) and the key code.
    void GetData(std::wstring& text, int& actionId, int& keyCode) const;

    CActionListCtrl& List() { return m_list; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CActionListCtrl m_list;
    int m_listMode = CActionListCtrl::kKindUserActions;
    std::wstring m_text;
    int m_actionId = -1;
    int m_keyCode = 0;
};
