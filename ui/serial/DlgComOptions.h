#pragma once

#include "ui/TimeoutDialog.h"

#include <string>
#include <string_view>

// The serial-port dialog ("Serial port", template 216): port, speed, parity, data bits, stop
// bits and the DTR and RTS lines of a port settings text PORT:baud,parity,data,stop,flags.
//
// The ports offered are those of the settings' port list (CSettings::ports, filled by
// EnumComPorts), plus the port of the text when the list lacks it, so that opening and
// closing the dialog never loses the port in use. The other rows are fixed; a value of the
// text that no row holds selects the nearest row (parity and stop bits) or none.
//
// The dialog only edits the text; EditComParams stores it as SerialReader/ComParams.
class CDlgComOptions : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 216;
    static constexpr int kPortId = 1023;
    static constexpr int kSpeedId = 1024;
    static constexpr int kParityId = 1025;
    static constexpr int kBitsId = 1026;
    static constexpr int kStopId = 1027;
    static constexpr int kRtsId = 1070;
    static constexpr int kDtrId = 1071;

    // portText: the port settings text to start from (empty: the defaults).
    CDlgComOptions(plat::Window* parent, std::wstring portText);
    ~CDlgComOptions() override;

    // The edited text after OK; the text handed in before that.
    std::wstring GetPortText() const { return m_portText; }

    // Makes template 216 known (done by the constructor).
    static int RegisterTemplate();

    // Runs the dialog on the live SerialReader/ComParams and stores the result there on OK
    // (the settings sheet's Cancel takes it back). True after OK; false after Cancel or when
    // there is no settings object. With tellProblem, a port that cannot be opened is named
    // with its reason in a message box after OK (the text is stored all the same: a receiver
    // that is plugged in later is found by the reader).
    static bool EditComParams(plat::Window* parent, bool tellProblem = false);

    // Why the port of a port settings text cannot be used now, in the port's own words
    // ("Cannot open serial port /dev/ttyUSB0: No such file or directory"); empty when it can.
    // readerPortText: the text the running serial reader opened its port with. That port,
    // while the reader holds it without trouble, is taken as usable (opening it here would
    // only find it busy); any other port is opened and closed again to find out.
    static std::wstring PortProblem(std::wstring_view portText, std::wstring_view readerPortText);
    // PortProblem in a message box (stop icon); false when there was one.
    static bool TellPortProblem(std::wstring_view portText, std::wstring_view readerPortText);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::wstring m_portText;
};
