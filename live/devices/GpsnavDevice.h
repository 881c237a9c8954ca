#pragma once

#include "live/devices/GpsDevice.h"

// The Cambridge GPS-NAV: identified while "$PCAIB" and "$PCAIC" are heard, or when "$GPGGA"
// follows a "$PCAIB" (the instrument then talks NMEA). Its block ends with "$GPGGA", "$PCAIC"
// or "$PCAID", whichever came first of its kind. Until it is identified it is woken every
// kWakeMs (Ctrl-C, "PNP", "LOG 0"); identified but sending neither "$PCAID" nor "$GPGGA", it
// is asked for NMEA ("NME") every kNmeaMs.
class CGpsnavDevice : public CGpsDevice {
public:
    static constexpr std::uint32_t kWakeMs = 2000;
    static constexpr std::uint32_t kNmeaMs = 5000;

    CGpsnavDevice();

    bool Check() override;
    bool ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                       bool& valuesChanged) override;

private:
    bool Identified() const;

    bool m_pcaibSeen = false;
    bool m_ggaIdentified = false;
    std::uint32_t m_ggaTick = 0;
    Heard m_pcaib;
    Heard m_pcaic;
    Heard m_pcaid;
    std::uint32_t m_lastWake = 0;
};
