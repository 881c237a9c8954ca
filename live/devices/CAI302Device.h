#pragma once

#include "live/devices/GpsDevice.h"

// The Cambridge 302 variometer: identified while both "$PCAID" and its "!w," sentences (read
// as "$W") are heard; the latter end its block and carry the MacCready setting and the QNH.
// Until it is identified it is woken every kWakeMs (Ctrl-C, then its NMEA mode "PNP" and
// "LOG 0"). Takes the MacCready value and the volume from the program.
class CCAI302Device : public CGpsDevice {
public:
    static constexpr std::uint32_t kWakeMs = 5000;
    static constexpr std::int32_t kDefaultVolume = 10;

    CCAI302Device();

    bool Check() override;
    bool ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                       bool& valuesChanged) override;
    // MacCready changed: "!g,m" with the value in tenths of knots, then the volume.
    void OnSettingsEvent(int event, std::uint32_t changeMask) override;
    // Ctrl-C, "VOL v", "PNP".
    void SetVolume(double volume) override;
    // Kinds 1 to 4 play the instrument's alarm tones; 0 and others send nothing.
    void Alarm(int kind, int deviceIndex) override;

private:
    Heard m_pcaid;
    Heard m_w;
    std::uint32_t m_lastWake = 0;
};
