/*
 * Lets the user walk through folders and pick a file or folder. OnInitDialog splits the starting
 * path into m_folder and m_fileName and sets m_mask; FillList then builds the rows from these
 * three, so they must be set before it runs. Taps on a row and the OK button both end in
 * AcceptName, which either moves to another folder and refills the list, refuses the name, or puts
 * the result in m_path and lets the caller end the dialog. The size text, filter parsing and mask
 * matching are static functions that use no dialog state.
 */
#include "ui/files/DlgFileOpen.h"

#include "config/settings/Settings.h"
#include "config/style/gui/StyleHandles.h"
#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"
#include "core/io/WidePath.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/TextHelpers.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/files/FileListCtrl.h"

#include <QApplication>
#include <QLocale>
#include <QStyle>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using D = CDlgFileOpen;

constexpr wchar_t kSeparator = L'/';
constexpr wchar_t kAllFiles[] = L"*.*";

// The filter combo must stay unsorted: its index is used directly as the index into m_filters.
constexpr DlgControl kControls[] = {
    {ControlKind::Edit, D::kFolderId, 0, nullptr, DlgRect(2, 2, 118, 12), plat::kCtlReadOnly},
    {ControlKind::Button, D::kParentId, 0, L"..", DlgRect(122, 2, 17, 12), 0},
    {ControlKind::Button, D::kRootId, 0, L"/", DlgRect(141, 2, 17, 12), 0},
    {ControlKind::Edit, D::kNameId, 0, nullptr, DlgRect(2, 16, 156, 12), 0},
    {ControlKind::ListView, D::kListId, 0, nullptr, DlgRect(2, 30, 156, 117), 0},
    {ControlKind::Button, D::kFontSmallerId, 0, L"Font --", DlgRect(2, 150, 31, 14), 0},
    {ControlKind::Button, D::kFontDefaultId, 0, L"Def", DlgRect(35, 150, 18, 14), 0},
    {ControlKind::Button, D::kFontLargerId, 0, L"Font ++", DlgRect(55, 150, 31, 14), 0},
    {ControlKind::ComboDropList, D::kFilterId, 0, nullptr, DlgRect(88, 151, 70, 12), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Open File", 160, 167, kControls};

// The column widths in percent of the list's width less a scroll bar.
constexpr int kNamePercent = 47;
constexpr int kDatePercent = 30;
constexpr int kSizePercent = 23;

// The error_code form does not throw. Links are followed, so a link to a folder counts as a
// folder.
std::filesystem::file_status StatusOf(const std::wstring& path) {
    std::error_code ec;
    return std::filesystem::status(WidePath(path), ec);
}

bool IsFolder(const std::wstring& path) {
    return !path.empty() && std::filesystem::is_directory(StatusOf(path));
}

// Whatever exists and is no folder counts as a file, devices and pipes included.
bool IsExistingFile(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    const auto status = StatusOf(path);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// The folder and a name in it, without a doubled separator after the root.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    // "/" and "a" give "/a"; "/maps" and "a" give "/maps/a". An empty folder gives "/a" too, so
    // the result contains a separator in each case.
    if (!folder.empty() && folder.back() == kSeparator) {
        return folder + name;
    }
    return folder + kSeparator + name;
}

// The locale's decimal separator, '.' when it is not one character.
wchar_t LocaleDecimal() {
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 ? static_cast<wchar_t>(point.at(0).unicode()) : L'.';
}

// The date of last change in local time, in the program's date form.
std::wstring FileDate(const std::string& nativePath) {
    struct stat st {};
    if (::stat(nativePath.c_str(), &st) != 0) {
        return {};
    }
    const time_t when = st.st_mtime;
    tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return {};
    }
    double date = 0.0;
    // tm counts years from 1900 and months from 0: 124 and 0 stand for January 2024.
    if (!TryDateFromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) {
        return {};
    }
    return FormatDate(date);
}

// A name of the folder as text; false for a name that is no UTF-8 (it could not be opened
// again from its text).
bool EntryName(const std::filesystem::path& path, std::wstring& name) {
    return codec::Utf8ToWide(path.filename().native(), name) && !name.empty();
}

// The character height in pixels a font description stands for (the default face: 12).
int CharHeightOf(const plat::FontDesc& desc) {
    if (desc.height != 0) {
        return std::abs(desc.height);
    }
    return 12;
}

// Matches the rest of the mask from m against the rest of the name from n. Plain characters and
// "?" advance both in the loop; a run of stars recurses once for each place where the star could
// end. With "a.zmp" and "*.zmp", k = 0 fails on "a" against ".", then k = 1 matches ".zmp".
bool MatchFrom(const std::wstring& name, std::size_t n, const std::wstring& mask, std::size_t m) {
    while (m < mask.size()) {
        const wchar_t c = mask[m];
        if (c == L'*') {
            // Runs of stars are one star; then every rest of the name is tried.
            while (m < mask.size() && mask[m] == L'*') {
                ++m;
            }
            if (m == mask.size()) {
                return true;
            }
            // Starting at n lets the star stand for no characters at all.
            for (std::size_t k = n; k <= name.size(); ++k) {
                if (MatchFrom(name, k, mask, m)) {
                    return true;
                }
            }
            return false;
        }
        // A "?" needs a character too, so it does not match the end of the name.
        if (n >= name.size()) {
            return false;
        }
        if (c != L'?' && codec::UnicodeLower(c) != codec::UnicodeLower(name[n])) {
            return false;
        }
        ++n;
        ++m;
    }
    // The mask must use up the whole name: "a?" matches "ab" but not "abc".
    return n == name.size();
}

} // namespace

int CDlgFileOpen::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// m_path first holds the starting path and later the result, so GetPath is a chosen path only
// after the dialog ended with OK.
CDlgFileOpen::CDlgFileOpen(plat::Window* parent, std::wstring startPath, std::wstring filter,
                           std::wstring defaultExt, bool folderMode, bool saveMode)
    : CTimeoutDialog(RegisterTemplate(), parent, L"fileopen"), m_path(std::move(startPath)),
      m_filterText(std::move(filter)), m_defaultExt(std::move(defaultExt)),
      m_folderMode(folderMode), m_saveMode(saveMode), m_list(std::make_unique<CFileListCtrl>()) {
    SetTimeout(0);
}

// Destroyed here, while m_list and the other members still exist.
CDlgFileOpen::~CDlgFileOpen() {
    Destroy();
}

// ---- pure rules ----------------------------------------------------------------------------

std::wstring CDlgFileOpen::FormatFileSize(std::uint64_t bytes, wchar_t decimal) {
    constexpr std::uint64_t kKilo = 1024;
    constexpr std::uint64_t kMega = 1024 * 1024;
    std::wstring text;
    const double mega = static_cast<double>(bytes) / static_cast<double>(kMega);
    const double kilo = static_cast<double>(bytes) / static_cast<double>(kKilo);
    // From 100 units on the number is cut to a whole one, below that it is rounded: 1048575 bytes
    // give "1023K", 1536 give "1.50K". Rounding happens after the step is chosen, so 10239 bytes
    // show as "10.00K" and 10240 as "10.0K".
    if (bytes >= 100 * kMega) {
        text = StrPrintf(L"%lluM", static_cast<unsigned long long>(bytes / kMega));
    } else if (bytes >= 10 * kMega) {
        text = StrPrintf(L"%1.1fM", mega);
    } else if (bytes >= kMega) {
        text = StrPrintf(L"%2.2fM", mega);
    } else if (bytes >= 100 * kKilo) {
        text = StrPrintf(L"%lluK", static_cast<unsigned long long>(bytes / kKilo));
    } else if (bytes >= 10 * kKilo) {
        text = StrPrintf(L"%1.1fK", kilo);
    } else {
        text = StrPrintf(L"%2.2fK", kilo);
    }
    // Relies on StrPrintf writing "." as the separator; with a decimal comma "1.50K" becomes
    // "1,50K".
    std::replace(text.begin(), text.end(), L'.', decimal);
    return text;
}

// Takes two fields per turn, each closed by its own "|". For "A|*.a||" the first turn gives "A"
// and "*.a"; the second finds no closing "|" for a mask and stops. The same rule drops an unclosed
// last mask: "A|*.a" gives no filter. An empty mask is kept, and the callers read it as all files.
std::vector<CDlgFileOpen::Filter> CDlgFileOpen::ParseFilter(const std::wstring& filter) {
    std::vector<Filter> filters;
    std::size_t pos = 0;
    while (pos < filter.size()) {
        const std::size_t descEnd = filter.find(L'|', pos);
        if (descEnd == std::wstring::npos) {
            break;
        }
        const std::size_t maskEnd = filter.find(L'|', descEnd + 1);
        if (maskEnd == std::wstring::npos) {
            break;
        }
        Filter f{filter.substr(pos, descEnd - pos),
                 filter.substr(descEnd + 1, maskEnd - descEnd - 1)};
        if (f.description.empty()) {
            break; // "||": the end of the pairs
        }
        filters.push_back(std::move(f));
        pos = maskEnd + 1;
    }
    return filters;
}

bool CDlgFileOpen::MatchesMask(const std::wstring& name, const std::wstring& mask) {
    // Tested apart because "*.*" also has to let through names without a point, such as "README",
    // which MatchFrom would refuse.
    if (codec::EqualsNoCaseAscii(mask, kAllFiles)) {
        return true;
    }
    return MatchFrom(name, 0, mask, 0);
}

// ---- initialisation ------------------------------------------------------------------------

bool CDlgFileOpen::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    m_list->SubclassDlgItem(kListId, *this, CZelListCtrl::kSingleSel);

    // Taken before the size from the settings is applied, so that the "Def" button can return to
    // it.
    m_defaultFont = m_list->RowFont();
    m_fontHeight = CharHeightOf(m_defaultFont.Desc());
    if (CSettings* settings = GetAppSettings()) {
        // The setting is in points. Zero or less means no size was chosen yet, and the default
        // font's size is then stored.
        if (settings->fonts.fileHeight > 0) {
            ApplyListFont(std::max(1, -PointsToFontHeight(settings->fonts.fileHeight)));
        } else {
            settings->fonts.fileHeight = FontHeightToPoints(m_fontHeight);
        }
    }

    if (m_saveMode) {
        SetWindowText(LoadStr(kSaveTitleId, L"Save File"));
    }
    SplitStartPath();

    // Leaves room for the vertical scroll bar, so the columns still fit beside it in a long list.
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = std::max(0, m_list->GetClientRect().Width() - bar);
    // Whole-number division can leave a few pixels over: a width of 333 gives 156, 99 and 76,
    // together 331.
    m_list->InsertColumn(0, LoadStr(0, L"Name"), width * kNamePercent / 100);
    m_list->InsertColumn(1, LoadStr(0, L"Date"), width * kDatePercent / 100);
    m_list->InsertColumn(2, LoadStr(0, L"Size"), width * kSizePercent / 100);

    m_filters = ParseFilter(m_filterText);
    plat::ComboBox filters = GetCombo(kFilterId);
    filters.ResetContent();
    for (const Filter& f : m_filters) {
        filters.AddString(f.description);
    }
    // Stays in force when there are no filters or the first one has an empty mask.
    m_mask = kAllFiles;
    if (!m_filters.empty()) {
        filters.SetCurSel(0);
        if (!m_filters.front().mask.empty()) {
            m_mask = m_filters.front().mask;
        }
    }

    FillList();
    GotoDlgCtrl(kListId);
    return false;
}

// "/maps/a.zmp" becomes "/maps" and "a.zmp". When saving, the path need not exist to be split.
// Otherwise a path that is neither folder nor file leaves both parts empty, and FillList then
// shows the root.
void CDlgFileOpen::SplitStartPath() {
    m_folder.clear();
    m_fileName.clear();
    if (IsFolder(m_path)) {
        m_folder = m_path;
    } else if (IsExistingFile(m_path) || m_saveMode) {
        const std::size_t cut = m_path.rfind(kSeparator);
        if (cut == std::wstring::npos) {
            m_folder = m_path;
        } else {
            m_folder = m_path.substr(0, cut);
            m_fileName = m_path.substr(cut + 1);
        }
    }
    // A bare file name of the working folder.
    if (IsExistingFile(m_folder)) {
        m_fileName = m_folder;
        m_folder.clear();
    }
    // GoToParent cuts at the last separator, so a trailing one would make it drop only that
    // character and stay in the same folder. A lone "/" is kept.
    if (m_folder.size() > 1 && m_folder.back() == kSeparator) {
        m_folder.pop_back();
    }
}

// ---- the list ------------------------------------------------------------------------------

void CDlgFileOpen::FillList() {
    // An empty folder stands for the root; GoToParent and GoToRoot rely on this.
    if (m_folder.empty()) {
        m_folder.assign(1, kSeparator);
    }
    SetItemText(kFolderId, m_folder);
    SetItemText(kNameId, m_fileName);

    std::vector<CFileListCtrl::Row> rows;
    const bool all = codec::EqualsNoCaseAscii(m_mask, kAllFiles);
    const wchar_t decimal = LocaleDecimal();
    if (m_folder != std::wstring(1, kSeparator)) {
        // OnRowTapped strips exactly two characters before a folder's name and one after it, so
        // the folder rows built here must keep this form.
        rows.push_back({L" [..]", {}, {}, true});
    }
    std::error_code ec;
    std::filesystem::directory_iterator it(
        WidePath(m_folder), std::filesystem::directory_options::skip_permission_denied, ec);
    // A folder that cannot be read gives no entries, and an error on the way ends the loop with
    // the rows found so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::wstring name;
        if (!EntryName(it->path(), name)) {
            continue;
        }
        std::error_code typeEc;
        // Folders are added before the mask is tested, so that the user can go through them under
        // any filter.
        if (it->is_directory(typeEc)) {
            rows.push_back({L" [" + name + L"]", {}, {}, true});
            continue;
        }
        if (!all && !MatchesMask(name, m_mask)) {
            continue;
        }
        std::error_code sizeEc;
        const std::uintmax_t size = it->file_size(sizeEc);
        // On failure file_size returns the largest possible number, so the size is left blank
        // instead.
        rows.push_back({name, FileDate(it->path().native()),
                        sizeEc ? std::wstring() : FormatFileSize(size, decimal), false});
    }
    m_list->SetRows(std::move(rows));
    if (!m_fileName.empty()) {
        // Marks the current file without accepting it. The row is negative when the filter hides
        // the file or it does not exist yet.
        const int row = m_list->FindExact(m_fileName);
        if (row >= 0) {
            m_list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_list->SetSelectionMark(row);
            m_list->EnsureVisible(row);
        }
    }
}

void CDlgFileOpen::OnRowTapped(int row) {
    if (row < 0 || row >= m_list->GetItemCount()) {
        return;
    }
    std::wstring name = m_list->NameAt(row);
    if (m_list->IsFolderAt(row)) {
        // Keeps the length below from wrapping around. " [maps]" has 7 characters, so 4 are taken
        // from position 2: "maps".
        if (name.size() < 3) {
            return;
        }
        name = name.substr(2, name.size() - 3);
    }
    m_fileName = name;
    // Shown before the name is judged: when saving, a tap on a file only fills the field and the
    // user confirms with OK.
    SetItemText(kNameId, m_fileName);
    if (AcceptName(name, false)) {
        EndDialog(plat::IDOK);
    }
}

// `final` is true for OK and false for a tap. False as the result keeps the dialog open, either
// because the name was refused or because the list moved to another folder.
bool CDlgFileOpen::AcceptName(const std::wstring& name, bool final) {
    if (codec::EqualsNoCaseAscii(name, L"..")) {
        GoToParent();
        return false;
    }
    if (name.empty()) {
        return false;
    }
    // In "/maps", "a.zmp" becomes "/maps/a.zmp", while "/tmp" is taken as it is.
    const std::wstring full = name.front() == kSeparator ? name : JoinPath(m_folder, name);
    if (IsFolder(full)) {
        m_folder = full;
        if (m_folder.size() > 1 && m_folder.back() == kSeparator) {
            m_folder.pop_back();
        }
        m_fileName.clear();
        // In folder mode OK on a folder chooses it, while a tap only opens it. In the other modes
        // both just open it.
        if (m_folderMode) {
            m_path = m_folder;
            if (final) {
                return true;
            }
        }
        FillList();
        return false;
    }
    // A name that does not exist is accepted only when saving.
    if (!IsExistingFile(full) && !m_saveMode) {
        return false;
    }
    m_path = full;
    // Naming a file in folder mode chooses the folder it lies in, even with a tap: "/maps/a.zmp"
    // gives "/maps", and "/a.zmp" gives "/" because the cut is at 0. `full` contains a separator
    // in each case, so rfind finds one.
    if (m_folderMode) {
        const std::size_t cut = m_path.rfind(kSeparator);
        m_path = cut == 0 ? std::wstring(1, kSeparator) : m_path.substr(0, cut);
        return true;
    }
    if (!m_defaultExt.empty()) {
        // Only the name counts: a point in a folder's name is no extension.
        const std::size_t cut = m_path.rfind(kSeparator);
        // For "/my.maps/trip" the cut is at 8 and the view is "trip", which gets the extension.
        const std::wstring_view fileName =
            std::wstring_view(m_path).substr(cut == std::wstring::npos ? 0 : cut + 1);
        if (fileName.find(L'.') == std::wstring_view::npos) {
            // The view points into m_path and may be invalid once text is appended, so it must not
            // be used from here on.
            m_path += L'.';
            m_path += m_defaultExt;
        }
    }
    return !m_saveMode || final;
}

// "/maps/a" goes to "/maps"; "/maps" and "/" both give an empty folder, which FillList turns into
// "/".
void CDlgFileOpen::GoToParent() {
    const std::size_t cut = m_folder.rfind(kSeparator);
    m_folder = cut == std::wstring::npos ? std::wstring() : m_folder.substr(0, cut);
    FillList();
}

void CDlgFileOpen::GoToRoot() {
    // A path of this system has one root; the name of a drive does not exist here.
    m_folder.clear();
    FillList();
}

// ---- the font ------------------------------------------------------------------------------

void CDlgFileOpen::ApplyListFont(int height) {
    // At least 1, since a height of 0 would mean the default size to CharHeightOf. The rest of the
    // description is copied from the current font, so only the size changes.
    m_fontHeight = std::max(1, height);
    plat::FontDesc desc = m_list->RowFont().Desc();
    desc.height = -m_fontHeight;
    m_list->SetRowFont(plat::Font(desc));
}

// Moves by `delta` pixels, or ignores it when the default is restored. The setting is written from
// m_fontHeight, which already holds the height after the lower limit.
void CDlgFileOpen::ChangeFontHeight(int delta, bool restoreDefault) {
    if (restoreDefault) {
        m_list->SetRowFont(m_defaultFont);
        m_fontHeight = CharHeightOf(m_defaultFont.Desc());
    } else {
        ApplyListFont(m_fontHeight + delta);
    }
    if (CSettings* settings = GetAppSettings()) {
        settings->fonts.fileHeight = FontHeightToPoints(m_fontHeight);
    }
}

// ---- commands ------------------------------------------------------------------------------

void CDlgFileOpen::OnOK() {
    const std::wstring typed = GetItemText(kNameId);
    m_fileName = typed;
    // In folder mode an empty field is the folder shown.
    const std::wstring name = m_folderMode && typed.empty() ? m_folder : typed;
    // Outside folder mode an empty field is refused by AcceptName, and the dialog stays open.
    if (AcceptName(name, true)) {
        EndDialog(plat::IDOK);
    }
}

bool CDlgFileOpen::OnCommand(int id, unsigned code) {
    switch (id) {
    case kParentId:
        if (code == plat::BN_CLICKED) {
            GoToParent();
        }
        // The dialog's own controls are reported as handled whatever the code, so the base class
        // does not see their other notifications.
        return true;
    case kRootId:
        if (code == plat::BN_CLICKED) {
            GoToRoot();
        }
        return true;
    case kFontSmallerId:
    case kFontLargerId:
    case kFontDefaultId:
        if (code == plat::BN_CLICKED) {
            ChangeFontHeight(id == kFontSmallerId ? -1 : 1, id == kFontDefaultId);
        }
        return true;
    case kFilterId:
        if (code == plat::CBN_SELCHANGE) {
            const int index = GetCombo(kFilterId).GetCurSel();
            // No selection gives a negative index, which leaves the mask and the list as they are.
            if (index >= 0 && index < static_cast<int>(m_filters.size())) {
                const std::wstring& mask = m_filters[static_cast<std::size_t>(index)].mask;
                m_mask = mask.empty() ? std::wstring(kAllFiles) : mask;
                FillList();
            }
        }
        return true;
    default:
        break;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

plat::LResult CDlgFileOpen::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    // For this list lParam is the address of a ListNotify record, so it is cast only after the
    // sender and a non-zero value are checked. The item may lie outside the rows; OnRowTapped
    // ignores it then.
    if (msg == plat::WM_NOTIFY && static_cast<int>(wParam) == kListId && lParam != 0) {
        const auto* record = reinterpret_cast<const ListNotify*>(lParam);
        // A double tap is no more than its first tap.
        if (record->code == NM_CLICK) {
            OnRowTapped(record->item);
            return 1;
        }
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}
