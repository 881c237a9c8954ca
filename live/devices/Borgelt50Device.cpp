#include "live/devices/Borgelt50Device.h"

#include "live/nmea/NMEAData.h"
#include "live/nmea/NMEAString.h"
#include "platform/os/Clock.h"

CBorgelt50Device::CBorgelt50Device() : CGpsDevice(L"Borgelt B50", L"Borgelt B50") {}

bool CBorgelt50Device::ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                                     bool& valuesChanged) {
    valuesChanged = false;
    const std::uint32_t now = plat::TickCount();
    switch (sentence.GetType()) {
    case kSentencePBB50:
        if (updatesAllowed) {
            double v = 0.0;
            // Field 3 is the MacCready setting in knots.
            if (ReadNumber(sentence, 3, v) && instrument::IsMcInRange(v * kKnotsToMs)) {
                valuesChanged |= StoreIfDiffers(m_values.mc, v * kKnotsToMs);
            }
            if (ReadNumber(sentence, 5, v) && instrument::IsBugsInRange(v)) {
                valuesChanged |= StoreIfDiffers(m_values.bugs, v);
            }
            if (ReadNumber(sentence, 6, v) && instrument::IsBallastInRange(v)) {
                valuesChanged |= StoreIfDiffers(m_values.ballast, v);
            }
        }
        m_pbb50.Hear(now);
        break;
    case kSentencePBSER:
        m_deviceText = ReadText(sentence, 1);
        m_pbser.Hear(now);
        break;
    default:
        break;
    }
    return m_pbb50.heard && m_pbser.heard;
}

bool CBorgelt50Device::Check() {
    const std::uint32_t now = plat::TickCount();
    const bool pbb50 = m_pbb50.Expire(now);
    const bool pbser = m_pbser.Expire(now);
    return pbb50 && pbser;
}
