/*
 * Asks for a name and writes a new profile file into the given folder. OnInitDialog proposes a
 * free name, and OnOK checks the typed one, looks for a file already using it and hands over to
 * WriteProfile, which reserves the file, fills the shared XML store and saves it. Refusals go
 * through Refuse, after which OnOK returns without calling the base handler, so the user can
 * correct the name. AddProfile reads the outcome from the dialog object after the modal run.
 */
#include "ui/DlgAddProfile.h"

#include "config/settings/Settings.h"
#include "config/store/ZelConfig.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/io/WidePath.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/os/File.h"
#include "ui/ProfileFiles.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::Radio, CDlgAddProfile::kCopyId, 0, L"Copy current profile",
     DlgRect(8, 6, 136, 12), plat::kCtlGroup},
    {ControlKind::Radio, CDlgAddProfile::kNewId, 0, L"Create new profile", DlgRect(8, 20, 136, 12),
     0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Profile name", DlgRect(8, 40, 136, 8), 0},
    {ControlKind::Edit, CDlgAddProfile::kNameId, 0, nullptr, DlgRect(8, 51, 136, 14), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgAddProfile::kTemplateId, 0, L"Add profile", 150, 79, kControls};

// Both texts take the name or path first and then a number. Refuse passes the string id as that
// number, so (45316) identifies the message and is not a system error code.
constexpr const wchar_t* kSaveFailedText = L"Failed to save file \"%s\" (%d)!";
constexpr const wchar_t* kExistsText = L"File \"%s\" already exists (%d)!";

} // namespace

int CDlgAddProfile::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgAddProfile::CDlgAddProfile(plat::Window* parent, std::wstring folder)
    : CTimeoutDialog(RegisterTemplate(), parent, L"addprofile"), m_folder(std::move(folder)) {
    SetTimeout(0);
    SetFullScreen(false);
}

CDlgAddProfile::~CDlgAddProfile() {
    Destroy();
}

bool CDlgAddProfile::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    CheckRadioButton(kCopyId, kNewId, kCopyId);
    m_name = SuggestProfileName(m_folder);
    SetItemText(kNameId, m_name);
    return true;
}

// Tells the user what was refused and puts the focus back in the name field. It doesn't end the
// dialog or stop the caller, which must return by itself.
void CDlgAddProfile::Refuse(unsigned stringId, const wchar_t* defaultText,
                            const std::wstring& subject) {
    // A typed control character must not reach the message box as one.
    plat::ShowMessageBox(StrPrintf(LoadStr(stringId, defaultText), codec::BlankControls(subject),
                                   static_cast<int>(stringId)),
                         std::wstring(), plat::MB_OK);
    GotoDlgCtrl(kNameId);
}

void CDlgAddProfile::OnOK() {
    m_createNew = GetCheck(kNewId) == 1;
    m_name = GetItemText(kNameId);
    // This check comes before a path is built from the name, so its message shows the name as
    // typed; the later refusals show the full path.
    if (CheckProfileName(m_name) != ProfileNameFault::None) {
        // Also the empty name: nothing that could be saved as a file of the folder.
        Refuse(kSaveFailedId, kSaveFailedText, m_name);
        return;
    }
    const std::wstring file = ProfileFileName(m_name);
    const std::wstring path = m_folder + file;
    // The lookup uses the completed file name, so typing TRIP is checked as TRIP.XML. Ignoring
    // case matters on a disk that would accept trip.xml beside it.
    if (!FindFileNoCase(m_folder, file).empty()) {
        Refuse(kExistsId, kExistsText, path);
        return;
    }
    if (!WriteProfile(file)) {
        return;
    }
    // Set only after a successful write and before the base handler, because AddProfile fetches it
    // once DoModal has returned.
    m_createdFile = file;
    CTimeoutDialog::OnOK();
}

bool CDlgAddProfile::WriteProfile(const std::wstring& file) {
    const std::wstring path = m_folder + file;
    const std::filesystem::path diskPath = WidePath(path);
    {
        // The name is taken first, so that nothing of another writer is replaced.
        plat::File reserve;
        // CreateNew fails when the file exists, which covers a file that appeared after the lookup
        // in OnOK. Nothing is removed on this path, since the file belongs to someone else. On
        // success the block ends the life of reserve before Save writes to the same path, leaving
        // an empty file that holds the name.
        if (!reserve.Open(diskPath, plat::File::Mode::CreateNew)) {
            Refuse(kSaveFailedId, kSaveFailedText, path);
            return false;
        }
    }
    auto* xml = FindGlobal<CZelConfig>(L"XmlConfig");
    // Stays false when a needed global object is absent, so a missing store or missing settings
    // end in the same failure branch as a failed write.
    bool filled = false;
    if (xml != nullptr) {
        if (m_createNew) {
            filled = xml->Create(kProfileRootTag) != 0;
        } else if (auto* settings = FindGlobal<CSettings>(L"Settings")) {
            // The settings must be pointed at the XML store before Save, which writes the current
            // values into it.
            settings->SetConfig(xml);
            std::uint8_t done = 0;
            filled = settings->Save(done);
        }
    }
    // filled can be true only when xml is not null, so the short-circuit keeps Save from being
    // called through a null pointer. The file removed below is the one reserved above, and the
    // error_code form keeps a failed removal from throwing.
    if (!filled || xml->Save(path) == 0) {
        std::error_code ec;
        std::filesystem::remove(diskPath, ec);
        Refuse(kSaveFailedId, kSaveFailedText, path);
        return false;
    }
    return true;
}

int AddProfile(plat::Window* parent, const std::wstring& folder, std::wstring* created) {
    CDlgAddProfile dialog(parent, folder);
    const int result = dialog.DoModal();
    // The output is emptied on any other result, so a caller reusing its string doesn't mistake an
    // old name for a new file.
    if (created != nullptr) {
        *created = result == plat::IDOK ? dialog.CreatedFile() : std::wstring();
    }
    return result;
}
