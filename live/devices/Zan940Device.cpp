/*
 * One sentence kind, PZAN1, serves for counting, block end and device text; others leave the text
 * alone.
 */
#include "live/devices/Zan940Device.h"

#include "live/nmea/NMEAString.h"

CZan940Device::CZan940Device()
    : CCountingDevice(L"Zander FR940", L"Zander FR940", kSentencePZAN1, kSentencePZAN1) {}

void CZan940Device::TakeDeviceText(const CNMEAString& sentence) {
    if (sentence.GetType() == kSentencePZAN1) {
        m_deviceText = ReadText(sentence, 2);
    }
}
