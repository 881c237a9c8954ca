#pragma once

#include "ui/TimeoutDialog.h"
#include "ui/lists/LanguagesListCtrl.h"

#include <optional>

namespace plat {
class Registry;
}

// "Languages" (template 169): the installed language files, the unwanted ones checked;
// "Delete" asks "Are you sure?" and then deletes the checked files (never a help file) and
// keeps the list, and the dialog ends with 1. Opening it once is enough: it clears the
// application profile's "Languages"/"Popup", so the start-up does not offer it again.
class CDlgLanguages : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 169;
    static constexpr int kListId = 1061;
    static constexpr int kDeleteId = 1083;
    static constexpr unsigned kSureId = 45326;

    explicit CDlgLanguages(plat::Window* parent);
    ~CDlgLanguages() override;

    // Where the list looks and the profile it keeps; by default the program's (tests).
    void SetScan(const lang::LanguageScan& scan) { m_scan = scan; }

    CLanguagesListCtrl& List() { return m_list; }

    // Makes template 169 known (done by the constructor).
    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;

private:
    void OnDelete();
    plat::Registry& Profile();

    CLanguagesListCtrl m_list;
    std::optional<lang::LanguageScan> m_scan;
};
