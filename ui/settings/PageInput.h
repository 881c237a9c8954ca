#pragma once

#include "platform/gui/dialog/PropertySheet.h"
#include "platform/gui/window/Messages.h"

#include <cstdint>
#include <string>

// The input page of the settings sheet ("Input", template 148): where positions come from
// (serial port, simulator or the replay of a file) and the options of each source.
//
// Every control of a group ticks that group's radio button when it is used, so the ticked
// button is the source stored on OK. Leaving the page or OK reads every field first (the
// simulator's latitude, longitude and altitude, the replay rate, 1 to 100): the first that
// does not read, or is out of its limits, gets the focus after "Invalid entry on page
// [Input]!", the sheet stays on the page and nothing of the page is stored.
//
// On OK the page decides whether the position reader has to be made anew (change bit 0x80):
// a different source, a changed sentence kind, checksum rule or port for the serial reader, a
// moved simulator start (by 0.0001 rad or m or more) for the simulator, another file for the
// replay. A new replay rate or repeat flag alone goes to the running replay as a command
// ("Rate=40", "Repeat=1") without a restart.
class CPageInput : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 148;
    static constexpr int kLastSentenceId = 1023;
    static constexpr int kSerialId = 1044;
    static constexpr int kSimulatorId = 1045;
    static constexpr int kFileId = 1046;
    static constexpr int kLongitudeId = 1049;
    static constexpr int kLatitudeId = 1050;
    static constexpr int kFileNameId = 1051;
    static constexpr int kRateId = 1052;
    static constexpr int kAltitudeId = 1053;
    static constexpr int kIgnoreChecksumId = 1070;
    static constexpr int kRepeatId = 1071;
    static constexpr int kRateSpinId = 1073;
    static constexpr int kPickPositionId = 1083;
    static constexpr int kBrowseFileId = 1084;
    static constexpr int kPortSettingsId = 1085;
    static constexpr int kCenterOnMapId = 1086;
    static constexpr int kMinRate = 1;
    static constexpr int kMaxRate = 100;
    static constexpr unsigned kInvalidEntryId = 45070;
    static constexpr unsigned kFileFilterId = 45081;
    // The page's message to itself that ticks the source's radio button once it is shown.
    static constexpr std::uint32_t kMsgSelectSource = plat::WM_USER + 107;

    CPageInput();
    ~CPageInput() override;

    // Makes template 148 known (done by the constructor).
    static int RegisterTemplate();

    // The replay file the page holds (what "..." chose, or the setting).
    const std::wstring& FilePath() const { return m_filePath; }
    // Whether the port settings were changed through "Port Settings..." while the page is open.
    bool PortChanged() const { return m_portChanged; }

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;
    void OnOK() override;

private:
    // The page's fields as read: radians, metres, replay rate.
    struct Values {
        double latitude = 0.0;
        double longitude = 0.0;
        double altitude = 0.0;
        std::int32_t rate = 0;
    };
    // Reads every field; false after the message, with the focus on the first one that does
    // not read.
    bool ReadFields(Values& values);
    bool ReadFieldsQuiet(Values& values, int& failedId);
    void TickSource(int radioId);
    int TickedSource() const;
    void PickPosition();
    void CenterOnMap();
    void BrowseFile();
    void EditPort();
    void ShowPosition(double latitude, double longitude);

    int m_sourceAtStart = 0;
    double m_latAtStart = 0.0;
    double m_lonAtStart = 0.0;
    double m_altAtStart = 0.0;
    std::wstring m_filePath;
    bool m_portChanged = false;
    bool m_initialising = false; // the controls' notices while the page fills them
};
