/*
 * Finds the profile to start with and asks the user only when there is a real choice.
 * LocateProfile reads the folder and last file from the registry store, counts the profiles and
 * opens the dialog if there are at least two. m_file carries the current choice throughout:
 * EnumProfiles corrects it, TakeSelection follows the list, and LocateProfile hands it out at the
 * end. Two flags guard this state, one against selection changes the dialog causes itself and one
 * against the time-out while a deletion is being confirmed.
 */
#include "ui/DlgSelectProfile.h"

#include "config/store/ZelConfig.h"
#include "core/base/Globals.h"
#include "core/io/WidePath.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/ProgramPicture.h"

#include <QLabel>
#include <QListWidget>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::Icon, CDlgSelectProfile::kPictureId, 0, nullptr, DlgRect(4, 4, 21, 20),
     plat::kCtlIconInfo},
    {ControlKind::Static, CDlgSelectProfile::kTitleId, 0, L"Select settings profile",
     DlgRect(28, 4, 110, 22), 0},
    {ControlKind::ListBox, CDlgSelectProfile::kListId, 0, nullptr, DlgRect(4, 28, 133, 56),
     plat::kCtlSorted},
    {ControlKind::Button, plat::IDOK, 0, L"Select", DlgRect(4, 88, 42, 14), plat::kCtlDefault},
    {ControlKind::Button, plat::IDCANCEL, 0, L"Exit", DlgRect(49, 88, 42, 14), 0},
    {ControlKind::Button, CDlgSelectProfile::kDeleteId, 0, L"Delete", DlgRect(95, 88, 42, 14), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgSelectProfile::kTemplateId, 0, L"Zelmar Roroze Profiles", 141, 107, kControls};

// Shared by all instances, so it has to be set before LocateProfile runs. When false, EnumProfiles
// returns 0 without touching m_file, and the configured file name is handed out as it is.
bool g_xmlUsable = true;

// The list entry's profile file, kept with the entry.
constexpr int kFileRole = Qt::UserRole;

// Gives an empty name for a null item, so callers need no check of their own.
std::wstring EntryFile(const QListWidgetItem* item) {
    return item != nullptr ? plat::FromQString(item->data(kFileRole).toString()) : std::wstring();
}

// The label's font in bold and 1.2 times as large.
QFont LargerBold(QFont font) {
    // A QFont is sized either in pixels or in points, and the unit not in use reports -1. The size
    // is scaled in its own unit and rounded: 15 becomes 18, and 11 becomes 13 from 13.2.
    if (font.pixelSize() > 0) {
        font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * 1.2)));
    } else if (font.pointSizeF() > 0) {
        font.setPointSize(static_cast<int>(std::lround(font.pointSizeF() * 1.2)));
    }
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

int CDlgSelectProfile::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

void CDlgSelectProfile::SetXmlUsable(bool usable) {
    g_xmlUsable = usable;
}

CDlgSelectProfile::CDlgSelectProfile(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"selectprofile") {
    SetTimeout(kTimeoutMs);
    SetTimeoutCommand(plat::IDOK);
    SetMenuBarId(-1);
    SetFullScreen(false);
}

CDlgSelectProfile::~CDlgSelectProfile() {
    Destroy();
}

int CDlgSelectProfile::LocateProfile(std::wstring& folder, std::wstring& file) {
    auto* registry = FindGlobal<CZelConfig>(L"RegConfig");
    m_folder = LocateProfileFolder(registry);
    m_file = ConfiguredProfileFile(registry, m_folder);
    // This first count runs before the window exists, so it must not fill the list. It may still
    // change m_file: if the configured A.XML is gone and only B.XML is present, B.XML is returned
    // without a dialog.
    if (EnumProfiles(false) > 1) {
        const int result = DoModal();
        if (result != plat::IDOK) {
            folder.clear();
            file.clear();
            return result;
        }
    }
    // After the dialog m_file is the last selection taken; without one it is what the count left
    // there.
    folder = m_folder;
    file = m_file;
    return plat::IDOK;
}

int CDlgSelectProfile::EnumProfiles(bool fill) {
    if (!g_xmlUsable) {
        return 0;
    }
    const std::vector<ProfileEntry> profiles = ListProfiles(m_folder);
    const int current = FindProfile(profiles, m_file);
    if (current >= 0) {
        // Taking the disk's spelling lets the plain comparison in the loop below find the entry
        // even when the registry has other letter case.
        m_file = profiles[static_cast<std::size_t>(current)].file; // as spelled on disk
    }
    if (fill) {
        if (auto* list = GetItem<QListWidget>(kListId)) {
            // Clearing and selecting can raise selection changes, which OnCommand would otherwise
            // take for the user's and copy into m_file.
            m_filling = true;
            list->clear();
            QListWidgetItem* select = nullptr;
            for (const ProfileEntry& p : profiles) {
                // The constructor inserts the item into the list. As the list is sorted, its row
                // can differ from its place in profiles, so the entry to select is remembered by
                // pointer and not by index.
                auto* item = new QListWidgetItem(plat::ToQString(p.name), list);
                item->setData(kFileRole, plat::ToQString(p.file));
                if (current >= 0 && p.file == m_file) {
                    select = item;
                }
            }
            // Seldom needed: the earlier count has already made the last profile current when the
            // configured one was missing, so the filling pass finds that one. The first row is
            // used if the folder changed in between.
            if (select == nullptr && list->count() > 0) {
                select = list->item(0);
            }
            list->setCurrentItem(select);
            m_filling = false;
        }
    }
    if (current < 0 && !profiles.empty()) {
        m_file = profiles.back().file;
    }
    return static_cast<int>(profiles.size());
}

bool CDlgSelectProfile::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    ShowProgramPicture(*this, kPictureId);
    if (auto* title = GetItem<QLabel>(kTitleId)) {
        m_boldFont = LargerBold(title->font());
        title->setFont(m_boldFont);
        if (QWidget* list = GetDlgItem(kListId)) {
            list->setFont(m_boldFont);
        }
    }
    EnumProfiles(true);
    // Needed because selection changes were ignored during filling; it brings m_file in line with
    // the row shown as selected.
    TakeSelection();
    TouchActivity();
    return true;
}

void CDlgSelectProfile::TakeSelection() {
    auto* list = GetItem<QListWidget>(kListId);
    // With nothing selected m_file keeps its value.
    if (list != nullptr && list->currentItem() != nullptr) {
        m_file = EntryFile(list->currentItem());
    }
}

void CDlgSelectProfile::CheckTimeout(std::uintptr_t timerId) {
    // While "Are you sure?" waits for an answer the dialog must not take a profile that may
    // be about to go.
    if (!m_asking) {
        CTimeoutDialog::CheckTimeout(timerId);
    }
}

void CDlgSelectProfile::DeleteSelected() {
    auto* list = GetItem<QListWidget>(kListId);
    // The last remaining profile can't be deleted here.
    if (list == nullptr || list->count() < 2 || list->currentItem() == nullptr) {
        return;
    }
    // Copied before the question, because the selection may be another one by the time it is
    // answered.
    const std::wstring file = EntryFile(list->currentItem());
    m_asking = true;
    // No is the default: a press of Enter must not delete a profile.
    const int answer =
        plat::ShowMessageBox(LoadStr(kAreYouSureId, L"Are you sure?"), std::wstring(),
                             plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    m_asking = false;
    // The window may have gone while the message box was open, and the list pointer with it, so
    // the list is used again only if the dialog still exists.
    if (answer == plat::IDYES && IsCreated()) {
        std::error_code ec;
        // remove also returns false, without an error, when there was no such file. The entry
        // leaves the list only after a file was really deleted.
        if (std::filesystem::remove(WidePath(m_folder + file), ec) && !ec) {
            // The entry asked about, wherever the list has it now.
            for (int i = 0; i < list->count(); ++i) {
                if (EntryFile(list->item(i)) == file) {
                    m_filling = true;
                    // takeItem detaches the entry and passes ownership to the caller, so it has to
                    // be deleted here.
                    delete list->takeItem(i);
                    m_filling = false;
                    break;
                }
            }
            list->setCurrentRow(list->count() > 0 ? 0 : -1);
            // m_file may still name the deleted file. After deleting B from A, B and C, the first
            // row A is selected and becomes the current file.
            TakeSelection();
        }
    }
    // Restarts the idle time whatever the answer was, so that the wait in the question doesn't
    // make the dialog time out at once.
    TouchActivity();
}

bool CDlgSelectProfile::OnCommand(int id, unsigned code) {
    if (id == kListId && code == plat::LBN_SELCHANGE) {
        // Changes made by the dialog itself are dropped here, but are still reported as handled.
        if (!m_filling) {
            TakeSelection();
        }
        return true;
    }
    if (id == kDeleteId && code == plat::BN_CLICKED) {
        DeleteSelected();
        return true;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

ProfileChoice ChooseProfile(plat::Window* parent) {
    // The dialog object is always made, because it also does the searching; its window appears
    // only if LocateProfile calls DoModal.
    CDlgSelectProfile dialog(parent);
    ProfileChoice choice;
    choice.result = dialog.LocateProfile(choice.folder, choice.file);
    return choice;
}
