#pragma once

#include "ui/TimeoutDialog.h"

#include <string>

// Makes a new settings profile ("Add profile", template 226): a copy of the current settings
// or an empty profile, under a name the user types into the profile folder. The suggested
// name is the first free "PROFILE<n>"; ".XML" is added to a name without it.
//
// The name must stay a plain file name of the profile folder: path delimiters, "..", control
// characters and the names the handheld's file system keeps for itself are refused, as is a
// name that is taken (in any letter case). Every refusal and failure shows one message box
// (no icon) and keeps the dialog open; a profile that could not be written leaves no file.
// OK ends the dialog with 1 only when the profile was written.
class CDlgAddProfile : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 226;
    static constexpr int kCopyId = 1210;
    static constexpr int kNewId = 1211;
    static constexpr int kNameId = 1212;
    static constexpr unsigned kSaveFailedId = 45316;
    static constexpr unsigned kExistsId = 45328;

    // folder: the profile folder in use (ending in the delimiter).
    CDlgAddProfile(plat::Window* parent, std::wstring folder);
    ~CDlgAddProfile() override;

    // After OK: whether an empty profile was asked for, and the file name written.
    bool CreateNew() const { return m_createNew; }
    const std::wstring& CreatedFile() const { return m_createdFile; }

    // Makes template 226 known (done by the constructor).
    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Writes the profile file; false after telling the user why not.
    bool WriteProfile(const std::wstring& file);
    void Refuse(unsigned stringId, const wchar_t* defaultText, const std::wstring& subject);

    std::wstring m_folder;
    std::wstring m_name;
    bool m_createNew = false;
    std::wstring m_createdFile;
};

// Runs the dialog on the profile folder; 1 when a profile was written (its file name in
// `created` when given), else the dialog's result.
int AddProfile(plat::Window* parent, const std::wstring& folder, std::wstring* created = nullptr);
