#pragma once

#include "live/devices/GpsDevice.h"

// The Borgelt B50 variometer: identified while both "$PBB50" (its values) and "$PBSER" (its
// serial number) are heard. It names no block end.
class CBorgelt50Device : public CGpsDevice {
public:
    CBorgelt50Device();

    bool Check() override;
    bool ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                       bool& valuesChanged) override;

private:
    Heard m_pbb50;
    Heard m_pbser;
};
