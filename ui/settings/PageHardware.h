#pragma once

#include "platform/gui/dialog/PropertySheet.h"

// The hardware page of the settings sheet ("Hardware", template 221): the flight instrument
// ("Auto" or one of the ten devices), whether MacCready, ballast and bugs are received from it
// and sent to it, two GPS-data options, the serial port and the serial terminal.
//
// "Terminal..." frees the port from the serial position reader while the terminal is open
// (after asking, since no position is decoded meanwhile) and gives it back afterwards. A
// changed port (here or in the terminal) restarts the serial reader on OK (change bit 0x80).
class CPageHardware : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 221;
    static constexpr int kDeviceId = 1023;
    static constexpr int kSendToDeviceId = 1070;
    static constexpr int kReceiveFromDeviceId = 1071;
    static constexpr int kCurrentDeviceId = 1072;
    static constexpr int kPortSettingsId = 1083;
    static constexpr int kTerminalId = 1084;
    static constexpr int kPopupFlightPropsId = 1107;
    static constexpr int kSyncClockId = 1108;
    static constexpr unsigned kNoDeviceId = 45295;
    static constexpr unsigned kTerminalQuestionId = 45307;

    CPageHardware();
    ~CPageHardware() override;

    // Makes template 221 known (done by the constructor).
    static int RegisterTemplate();

    bool PortChanged() const { return m_portChanged; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void RunTerminal();

    bool m_portChanged = false;
};
