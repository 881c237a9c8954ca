#pragma once

#include "config/settings/LanguageFiles.h"
#include "ui/lists/ReportListCtrl.h"

#include <string>
#include <vector>

namespace plat {
class Dialog;
class Registry;
} // namespace plat

// The installed language files with check boxes: "Language", "Version" and "Flags" (55, 25
// and 20 per cent of the width). A checked row is marked for deletion: a file of another
// version, and, once the list has been saved, a file the list did not keep. Each row keeps
// its file's path.
//
// Attach (SubclassDlgItem in the place of a ListView control). User-interface thread.
class CLanguagesListCtrl : public CReportListCtrl {
public:
    static constexpr unsigned kLanguageColumnId = 45559;
    static constexpr unsigned kVersionColumnId = 45560;
    static constexpr unsigned kFlagsColumnId = 45561;
    static constexpr unsigned kInUseId = 45562;

    CLanguagesListCtrl();
    ~CLanguagesListCtrl() override;

    // The list in the place of the dialog's control `id`, with its columns, filled from the
    // program's language folder (or the scan given).
    bool Attach(int id, plat::Dialog& dialog);
    bool Attach(int id, plat::Dialog& dialog, const lang::LanguageScan& scan);

    // Fills the rows afresh from a scan.
    void Fill(const lang::LanguageScan& scan);
    // The rows as shown, with their check boxes as they are now.
    std::vector<lang::LanguageListRow> Rows() const;

    // Deletes the checked rows' files and keeps the others in the application profile; a
    // file that cannot be deleted is named in "Unable to delete %s language files. Are they
    // in use?". Returns whether every checked file went.
    bool DeleteCheckedLanguages(plat::Registry& registry);
    bool DeleteCheckedLanguages();

protected:
    void PreSubclassWindow() override;

private:
    std::vector<lang::LanguageListRow> m_rows;
};
