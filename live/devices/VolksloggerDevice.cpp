/*
 * Only passes names and sentence kinds to CCountingDevice, overriding nothing.
 */
#include "live/devices/VolksloggerDevice.h"

#include "live/nmea/NMEAString.h"

CVolksloggerDevice::CVolksloggerDevice()
    : CCountingDevice(L"Volkslogger", L"Volkslogger", kSentencePGCS, kSentenceGPGGA) {}
