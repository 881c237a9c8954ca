#pragma once

#include "platform/gui/draw/Font.h"
#include "ui/TimeoutDialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFileListCtrl;

// The program's own chooser of a file or a folder ("Open File", template 176), in three modes:
// open an existing file, save a file (a new name is taken as it is typed, with the default
// extension added when it has none), or choose a folder (folder mode: OK returns the folder
// shown).
//
// The list shows the current folder's subfolders (" [name]", above the files) and the files the
// selected filter lets through, with their date of last change and their size (64-bit, in K or
// M with the locale's decimal separator). The filter text is a sequence of "description|mask|"
// pairs, for instance "ZMP Files (*.zmp)|*.zmp|All Files (*.*)|*.*||".
//
// A name typed into the name field is relative to the current folder unless it begins with the
// path separator; "..", a folder or a file name is taken as the list would take a tap on it.
// The list's font size lives in the settings (in points). DoModal returns 1 when
// a path was accepted (GetPath), else 2. User-interface thread only.
class CDlgFileOpen : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 176;
    static constexpr int kFolderId = 1000;
    static constexpr int kParentId = 1001;
    static constexpr int kRootId = 1002;
    static constexpr int kNameId = 1003;
    static constexpr int kFilterId = 1005;
    static constexpr int kListId = 1061;
    static constexpr int kFontSmallerId = 1083;
    static constexpr int kFontLargerId = 1084;
    static constexpr int kFontDefaultId = 1085;
    static constexpr unsigned kSaveTitleId = 45312;

    // startPath: a folder, a file or (save mode) a file to be made; filter: "description|mask|"
    // pairs; defaultExt: without the point, empty for none.
    CDlgFileOpen(plat::Window* parent, std::wstring startPath, std::wstring filter,
                 std::wstring defaultExt, bool folderMode, bool saveMode);
    ~CDlgFileOpen() override;

    // The accepted path: a file, or in folder mode a folder (without a trailing separator).
    std::wstring GetPath() const { return m_path; }

    // What the dialog shows (for the owner's tests and the pages that embed it).
    const std::wstring& CurrentFolder() const { return m_folder; }
    const std::wstring& CurrentMask() const { return m_mask; }
    CFileListCtrl& FileList() { return *m_list; }

    // Makes template 176 known (done by the constructor).
    static int RegisterTemplate();

    // The size text of the list: K below 1 MiB, M above, with `decimal` as the separator
    // (2, 1 or 0 decimals as the number grows).
    static std::wstring FormatFileSize(std::uint64_t bytes, wchar_t decimal);
    // The "description|mask|" pairs of a filter text; a description without its mask is
    // dropped.
    struct Filter {
        std::wstring description;
        std::wstring mask;
    };
    static std::vector<Filter> ParseFilter(const std::wstring& filter);
    // Whether a file name matches a mask of "*" and "?" (letter case ignored).
    static bool MatchesMask(const std::wstring& name, const std::wstring& mask);

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // Splits the starting path into folder and file name.
    void SplitStartPath();
    // Rebuilds the list from the current folder and mask.
    void FillList();
    // Takes a name as OK or a tap does; true when the dialog may end with the path set.
    bool AcceptName(const std::wstring& name, bool final);
    void OnRowTapped(int row);
    void GoToParent();
    void GoToRoot();
    void ChangeFontHeight(int delta, bool restoreDefault);
    void ApplyListFont(int height);

    std::wstring m_path;
    std::wstring m_filterText;
    std::wstring m_folder;
    std::wstring m_fileName;
    std::wstring m_defaultExt;
    std::wstring m_mask = L"*.*";
    bool m_folderMode = false;
    bool m_saveMode = false;
    std::vector<Filter> m_filters;
    std::unique_ptr<CFileListCtrl> m_list;
    plat::Font m_defaultFont; // the list's font at initialisation
    int m_fontHeight = 0;     // the list font's character height in pixels
};
