/*
 * PZAN2 serves for counting and block end, while the device text comes from a different sentence,
 * PZAN1.
 */
#include "live/devices/ZS1Device.h"

#include "live/nmea/NMEAString.h"

CZS1Device::CZS1Device()
    : CCountingDevice(L"Zander/SDI ZS1", L"Zander/SDI ZS1", kSentencePZAN2, kSentencePZAN2) {}

void CZS1Device::TakeDeviceText(const CNMEAString& sentence) {
    if (sentence.GetType() == kSentencePZAN1) {
        m_deviceText = ReadText(sentence, 2);
    }
}
