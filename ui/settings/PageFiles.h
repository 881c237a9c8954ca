#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <string>

class CSettings;

// The files page of the settings sheet ("Files", template 202): the terrain, airspace and
// waypoint files, the folder the flight logs go to and the folder of the settings profiles,
// each with a "..." button that opens the file browser on it; and the profile in use, read
// only.
//
// OK stores the three data files that differ (letter case ignored) from the settings, the
// flight folder with a trailing separator, and the profile folder into the registry store at
// once (Cancel does not take that back), and adds the data-files bit whether or not anything
// changed. When a data file changed and the waypoints or routes hold unsaved changes, the
// pilot is asked whether to save them first ("Save waypoints and tasks?"): the navigation data
// is loaded anew from the new files once the program applies the change (DataFilesDiffer
// tells it whether to).
class CPageFiles : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 202;
    static constexpr int kTerrainId = 1154;
    static constexpr int kTerrainBrowseId = 1155;
    static constexpr int kAirspaceId = 1156;
    static constexpr int kAirspaceBrowseId = 1157;
    static constexpr int kWaypointsId = 1158;
    static constexpr int kWaypointsBrowseId = 1159;
    static constexpr int kFlightFolderId = 1160;
    static constexpr int kFlightFolderBrowseId = 1161;
    static constexpr int kSettingsFolderId = 1162;
    static constexpr int kSettingsFolderBrowseId = 1163;
    static constexpr int kCurrentProfileId = 1164;
    static constexpr unsigned kSaveQuestionId = 45547;

    CPageFiles();
    ~CPageFiles() override;

    // Makes template 202 known (done by the constructor).
    static int RegisterTemplate();

    // Whether the terrain, airspace or waypoint file of `now` differs (letter case ignored)
    // from that of `before`: the program's test, after the sheet closed with OK, of whether
    // the navigation data must be loaded again (before: the snapshot taken when it opened).
    static bool DataFilesDiffer(const CSettings& now, const CSettings& before);

    // Whether the last OK stored a new data file.
    bool DataFileChanged() const { return m_dataChanged; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void BrowseFor(int buttonId);
    // The save question, when the waypoints or routes hold unsaved changes; they go to
    // the file they came from.
    void OfferToSaveWaypoints(const std::wstring& path);

    bool m_dataChanged = false;
};
