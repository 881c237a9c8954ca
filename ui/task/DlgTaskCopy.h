#pragma once

#include "ui/TimeoutDialog.h"
#include "ui/lists/RteListCtrl.h"

class CRte;

// The stored tasks of "RteContainer": one is chosen with OK (the caller loads it) or deleted
// after a question (template 198, soft-key bar 181).
class CDlgTaskCopy : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 198;
    static constexpr int kListId = 1061;
    static constexpr int kMenuBar = 181;
    static constexpr int kDeleteCommand = 31004;

    explicit CDlgTaskCopy(plat::Window* parent);
    ~CDlgTaskCopy() override;

    // The stored task chosen with OK, null when none.
    CRte* GetSelectedTask() const { return m_selected; }
    CRteListCtrl& List() { return m_list; }

    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void DeleteSelected();

    CRteListCtrl m_list;
    CRte* m_selected = nullptr;
};
