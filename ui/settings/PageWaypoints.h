#pragma once

#include "platform/gui/dialog/PropertySheet.h"

// The "Wpts" page of the settings sheet: per waypoint kind the zoom limit up to which it is
// drawn, its two label lines, the label length and colouring, plus the maximum number of
// waypoint symbols on the map and whether waypoints are shown at all. Edits the map profile of
// the sheet (GetEditedMapProfile); without one the page leaves its controls empty and stores
// nothing of the profile.
//
// The kind shown is remembered for the whole run (not saved): the first opening shows
// "Waypoint", later ones the kind shown when the sheet last closed with OK.
class CPageWaypoints : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 171;
    static constexpr int kKindId = 1023;
    static constexpr int kZoomId = 1118;
    static constexpr int kLabelOneId = 1115;
    static constexpr int kLengthId = 1116;
    static constexpr int kLabelTwoId = 1119;
    static constexpr int kColourOneId = 1072;
    static constexpr int kColourTwoId = 1074;
    static constexpr int kSingleLineId = 1075;
    static constexpr int kMaxVisibleId = 1085;
    static constexpr int kShowId = 1073;
    static constexpr int kKindCount = 18;
    static constexpr int kDefaultKind = 1; // "Waypoint"

    CPageWaypoints();
    ~CPageWaypoints() override;

    // Makes template 171 known (done by the constructor).
    static int RegisterTemplate();

    // The kind the next opening shows.
    static int RememberedKind();
    // Back to "Waypoint", as at program start (tests).
    static void ResetRememberedKind();

    // The kind whose values the controls show.
    int ShownKind() const { return m_kind; }

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void LoadKind(int kind);
    void StoreKind(int kind);
    int SelectedKind() const;

    int m_kind = kDefaultKind;
    bool m_loaded = false; // there is a profile and its values are in the controls
};
