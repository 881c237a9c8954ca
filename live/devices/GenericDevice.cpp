/*
 * Gives the fallback device its names and leaves everything else to CGpsDevice.
 */
#include "live/devices/GenericDevice.h"

CGenericDevice::CGenericDevice() : CGpsDevice(L"Others", L"Generic GPS") {}
