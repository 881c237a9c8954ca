#pragma once

#include "ui/ProfileFiles.h"
#include "ui/TimeoutDialog.h"

#include <QFont>
#include <string>
#include <vector>

// The choice of the settings profile at start-up ("Zelmar Roroze Profiles", template 101).
//
// LocateProfile finds the profile folder and the profile of the last run (ProfileFiles.h).
// With more than one profile in the folder the dialog asks which one to use: "Select" (or
// ten seconds without input) takes the selected profile, "Exit" leaves the program, "Delete"
// removes the selected profile file after "Are you sure?". With one profile or none no
// dialog is shown. Not full screen, no soft-key bar.
//
// It runs before the settings exist: its time-out (10000 ms, command IDOK) is its own.
class CDlgSelectProfile : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 101;
    static constexpr int kPictureId = 1230;
    static constexpr int kTitleId = 1208;
    static constexpr int kListId = 1206;
    static constexpr int kDeleteId = 3;
    static constexpr std::int32_t kTimeoutMs = 10000;
    static constexpr unsigned kAreYouSureId = 45326;

    explicit CDlgSelectProfile(plat::Window* parent);
    ~CDlgSelectProfile() override;

    // Returns 1 with the folder (ending in the delimiter) and the file name of the profile to
    // use; otherwise the dialog's result (2 for "Exit") with both texts emptied.
    int LocateProfile(std::wstring& folder, std::wstring& file);

    // Whether the XML parser can read profiles (found at start-up). Without it no profile is
    // counted and no dialog is shown.
    static void SetXmlUsable(bool usable);

    const std::wstring& Folder() const { return m_folder; }
    const std::wstring& CurrentFile() const { return m_file; }

    // Makes template 101 known (done by the constructor).
    static int RegisterTemplate();

    void CheckTimeout(std::uintptr_t timerId) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;

private:
    // Counts the profiles and, when `fill` is set, fills the list and selects the current
    // profile; when the current file is none of them, the last profile becomes current.
    int EnumProfiles(bool fill);
    void TakeSelection();
    void DeleteSelected();

    std::wstring m_folder;
    std::wstring m_file;
    QFont m_boldFont;
    bool m_filling = false; // the list is being changed by the dialog, not by the user
    bool m_asking = false;  // "Are you sure?" is open
};

// The profile to start with, as the application asks for it before the settings exist.
struct ProfileChoice {
    int result = 0;      // 1: a profile was chosen; else the dialog's result (2 "Exit")
    std::wstring folder; // ends in the delimiter; empty unless result is 1
    std::wstring file;   // file name in the folder; empty unless result is 1
    std::wstring Path() const { return folder + file; }
};
ProfileChoice ChooseProfile(plat::Window* parent);
