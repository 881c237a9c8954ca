#pragma once

#include "live/devices/CountingDevice.h"

// The Zander FR940, counted by "$PZAN1" (its field 2 names the instrument); block end "$PZAN1".
class CZan940Device : public CCountingDevice {
public:
    CZan940Device();

protected:
    void TakeDeviceText(const CNMEAString& sentence) override;
};
