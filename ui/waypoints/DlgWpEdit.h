#pragma once

#include "live/state/PlaneData.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/draw/Font.h"
#include "ui/TimeoutDialog.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

class CTimerButton;
class CWpInfoView;

// Shows and edits one waypoint ("Point edit", template 249, soft-key bar 255) on three pages:
// 0 the live information view, 1 position, elevation, runway and frequency, 2 the description.
// "<<" and ">>" cycle through the pages.
//
// The dialog works on a deep copy of the waypoint and writes it back only on OK (1; the
// waypoint container is marked modified). Del removes a waypoint of the container at once and
// ends with 2; the points of tasks and routes and the target that used it keep their own copy
// (ReleaseWaypointUsers), so nothing is left pointing into the freed slot.
//
// Four auto-repeat step buttons act on the field that last had the focus; Up and Down give the
// small step. Every number is read without the process locale; a field that does not read
// shows its page and takes the focus back. A name that another waypoint has (in any letter
// case) is refused with "Duplicate waypoint name!"; names and codes lose the characters that
// the waypoint files cannot hold, so that a saved file reads back the same.
class CDlgWpEdit : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 249;
    static constexpr int kMenuBarId = 255;
    static constexpr int kPrevPage = 1213;
    static constexpr int kNextPage = 1214;

    static constexpr int kNameId = 1023;
    static constexpr int kStyleId = 1024;
    static constexpr int kCodeId = 1072;
    static constexpr int kElevationId = 1073;
    static constexpr int kLongitudeId = 1074;
    static constexpr int kLatitudeId = 1075;
    static constexpr int kRefDistId = 1076;
    static constexpr int kRefBearingId = 1077;
    static constexpr int kRunwayDirId = 1078;
    static constexpr int kRunwayLenId = 1079;
    static constexpr int kFrequencyId = 1080;
    static constexpr int kDescriptionId = 1085;
    static constexpr int kLargeUpId = 1146;
    static constexpr int kSmallUpId = 1147;
    static constexpr int kDeleteId = 1148;
    static constexpr int kSmallDownId = 1149;
    static constexpr int kLargeDownId = 1150;
    static constexpr int kInfoViewId = 1231;

    static constexpr unsigned kDuplicateNameId = 45527;

    // startPage 0 (information), 1 (edit) or 2 (description); waypoint: the edited one (a
    // container's record or a new one the caller owns), not null. The reference point
    // (radians) and name belong to the hidden distance and bearing fields.
    CDlgWpEdit(plat::Window* parent, int startPage, CWp* waypoint, double refLat, double refLon,
               std::wstring refName);
    ~CDlgWpEdit() override;

    // "AP_hh:mm" with the local time: the name of a point added at the current position.
    static std::wstring MakeAutoPointName();
    // The name suggestions of the name field's list: "TH_hh:mm", "FL_hh:mm", then the first
    // free "Point<n>", "Therm<n>" and "Field<n>" of "WpContainer".
    static std::array<std::wstring, 5> MakeNameSuggestions();

    // Makes template 249 known (done by the constructor).
    static int RegisterTemplate();

    // The page shown (0..2); p below 0 gives 2, from 3 up 0.
    void SetPage(int page);
    int GetPage() const { return m_page; }
    int GetStepTarget() const { return m_stepTarget; }
    // One step of the step buttons (their ids) on the step target.
    void Step(int buttonId);
    // The working copy the dialog edits (the waypoint changes only on OK).
    const CWp& WorkingCopy() const { return m_copy; }
    CWpInfoView* InfoView() const { return m_infoView.get(); }

    // Up and Down post the small steps.
    bool PreTranslateMessage(const plat::Message& msg) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    // Reads every field into the working copy; false after showing the first faulty field
    // (or the duplicate-name message). Not re-entered while it moves the focus.
    bool Validate(bool duplicateTest);
    bool ReadFields(bool duplicateTest);
    // True when another waypoint of "WpContainer" has the name (letter case ignored).
    bool IsNameTaken(std::wstring_view name) const;
    void FillFields();
    void ShowRunwayLength(double metres);
    void OnLiveData();
    void OnDelete();

    CWp* m_waypoint;
    CWp m_copy;
    CPlaneData m_planeData{L"WpEditPlaneData"};
    double m_refLat;
    double m_refLon;
    std::wstring m_refName;
    int m_startPage;
    int m_page = 0;
    int m_styleIndex = -1;
    int m_stepTarget = -1;
    bool m_notifyRegistered = false;
    bool m_validating = false;
    plat::Font m_infoFont;
    std::unique_ptr<CWpInfoView> m_infoView;
    std::array<std::unique_ptr<CTimerButton>, 4> m_stepButtons;
};
