#pragma once

#include "live/devices/GpsDevice.h"

// "Others": a plain GPS receiver or an instrument the program does not know. Never identified
// (it is only chosen by hand), reads nothing and sends nothing.
class CGenericDevice : public CGpsDevice {
public:
    CGenericDevice();
};
