#pragma once

#include "live/devices/CountingDevice.h"

// The Posigraph, counted by "$GPWIN" (its field 1 names the instrument); block end "$GPRMC".
class CPosigraphDevice : public CCountingDevice {
public:
    CPosigraphDevice();

protected:
    void TakeDeviceText(const CNMEAString& sentence) override;
};
