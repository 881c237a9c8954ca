#include "live/devices/CAI302Device.h"

#include "core/base/ZelTime.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/nmea/NMEAString.h"
#include "platform/os/Clock.h"

#include <cmath>

namespace {

// The "$W" MacCready field: tenths of knots.
constexpr double kTenthKnotsToMs = 0.05147724242;
// The "!g,m" command's unit: tenths of knots per m/s.
constexpr double kMsToTenthKnots = 19.42606;
// Altitude per pascal of QNH difference.
constexpr double kMetresPerPascal = 0.085;
constexpr double kStandardPressure = 101325.0;

} // namespace

CCAI302Device::CCAI302Device() : CGpsDevice(L"Cambridge 302", L"Cambridge 302") {}

bool CCAI302Device::ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                                  bool& valuesChanged) {
    valuesChanged = false;
    const std::uint32_t now = plat::TickCount();
    switch (sentence.GetType()) {
    case kSentencePCAID:
        if (IsUnknown(Settings().volume)) {
            Settings().volume = kDefaultVolume;
            MarkVolumeChanged();
        }
        m_pcaid.Hear(now);
        break;
    case kSentenceW: {
        if (updatesAllowed) {
            double v = 0.0;
            if (ReadNumber(sentence, 11, v) && instrument::IsMcInRange(v * kTenthKnotsToMs)) {
                valuesChanged |= StoreIfDiffers(m_values.mc, v * kTenthKnotsToMs);
            }
            // Field 6 is the QNH in hPa.
            if (ReadNumber(sentence, 6, v)) {
                const double offset = (v * 100.0 - kStandardPressure) * kMetresPerPascal;
                if (instrument::IsAltitudeOffsetInRange(offset)) {
                    valuesChanged |= StoreIfDiffers(m_values.altitudeOffset, offset);
                }
            }
        }
        if (!m_w.heard) {
            NotifyIdentified(kSentenceW);
        }
        m_w.Hear(now);
        break;
    }
    default:
        break;
    }
    return m_pcaid.heard && m_w.heard;
}

bool CCAI302Device::Check() {
    const std::uint32_t now = plat::TickCount();
    const bool pcaid = m_pcaid.Expire(now);
    const bool w = m_w.Expire(now);
    if (pcaid && w) {
        return true;
    }
    if (TickDiff(m_lastWake, now) > kWakeMs) {
        m_lastWake = now;
        SendCambridgeWakeUp();
    }
    return false;
}

void CCAI302Device::OnSettingsEvent(int event, std::uint32_t /*changeMask*/) {
    if (event != kEventMcChanged) {
        return;
    }
    const double mc = Settings().mc;
    if (std::isfinite(mc)) {
        Send(StrPrintf(L"!g,m%.0f\r\n", mc * kMsToTenthKnots));
    }
    // No volume is sent while the program knows none.
    if (!IsUnknown(Settings().volume)) {
        SetVolume(Settings().volume);
    }
}

void CCAI302Device::SetVolume(double volume) {
    if (!std::isfinite(volume)) {
        return;
    }
    Send(StrPrintf(L"\x03VOL %.0f\r\nPNP\r\n", volume));
}

void CCAI302Device::Alarm(int kind, int /*deviceIndex*/) {
    switch (kind) {
    case 1:
        Send(L"!c,0,255,30\r\n");
        break;
    case 2:
    case 4:
        Send(L"!c,1,255,30\r\n");
        break;
    case 3:
        Send(L"!c,2,255,30\r\n");
        break;
    default:
        break; // 0 stops: the instrument's tones end by themselves
    }
}
