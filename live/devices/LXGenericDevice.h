#pragma once

#include "live/devices/GpsDevice.h"

// The LX and Filser instruments other than the LX1600 (LX20, LX5000, LX7000, DX50, LX160,
// Colibri, ...): identified by "$LXWP1" of another type than 1600, or by the Colibri's
// "$PFSRA", while heard recently. The model (from the type and version of "$LXWP1") gives the
// display name and the block end; "$LXWP2" carries MacCready, ballast and bugs.
class CLXGenericDevice : public CGpsDevice {
public:
    static constexpr std::int32_t kTypeLx1600 = 1600;

    CLXGenericDevice();

    bool Check() override;
    bool ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                       bool& valuesChanged) override;

    // The instrument's bugs figure (1 clean .. 1.5) as percent; unknown outside that range.
    static double BugsFromFactor(double factor);

private:
    // Identified now; the first identification sets the block end (none: kSentenceAuto).
    void Identify(std::int32_t blockEnd);

    std::uint32_t m_lastHeard = 0;
    bool m_identified = false;
};
