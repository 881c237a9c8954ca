/*
 * Leaves the counting to CCountingDevice; sentences other than GPWIN keep the device text as it
 * was.
 */
#include "live/devices/PosigraphDevice.h"

#include "live/nmea/NMEAString.h"

CPosigraphDevice::CPosigraphDevice()
    : CCountingDevice(L"Posigraph", L"Posigraph", kSentenceGPWIN, kSentenceGPRMC) {}

void CPosigraphDevice::TakeDeviceText(const CNMEAString& sentence) {
    if (sentence.GetType() == kSentenceGPWIN) {
        m_deviceText = ReadText(sentence, 1);
    }
}
