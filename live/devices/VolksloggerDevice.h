#pragma once

#include "live/devices/CountingDevice.h"

// The Volkslogger, counted by "$PGCS"; block end "$GPGGA".
class CVolksloggerDevice : public CCountingDevice {
public:
    CVolksloggerDevice();
};
