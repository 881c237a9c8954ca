#pragma once

#include "live/devices/CountingDevice.h"

// The Zander/SDI ZS1, counted by "$PZAN2"; every "$PZAN1" gives the device text (field 2); block
// end "$PZAN2".
class CZS1Device : public CCountingDevice {
public:
    CZS1Device();

protected:
    void TakeDeviceText(const CNMEAString& sentence) override;
};
