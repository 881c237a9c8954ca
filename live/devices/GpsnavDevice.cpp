/*
 * Tracks which Cambridge sentences have been heard and from that decides whether the instrument is
 * there. ParseSentence records the arrivals and names the block end when a kind is new. Check lets
 * them lapse and sends either the wake-up or the request for NMEA, both timed by m_lastWake.
 */
#include "live/devices/GpsnavDevice.h"

#include "core/base/ZelTime.h"
#include "live/nmea/NMEAString.h"
#include "platform/os/Clock.h"

CGpsnavDevice::CGpsnavDevice() : CGpsDevice(L"Cambridge GPS-NAV", L"Cambridge GPS-NAV") {}

// The second way uses m_pcaibSeen, not m_pcaib.heard, so an instrument that has gone over to
// "$GPGGA" stays identified after its "$PCAIB" has lapsed.
bool CGpsnavDevice::Identified() const {
    return (m_pcaib.heard && m_pcaic.heard) || (m_ggaIdentified && m_pcaibSeen);
}

bool CGpsnavDevice::ParseSentence(const CNMEAString& sentence, bool /*updatesAllowed*/,
                                  bool& valuesChanged) {
    valuesChanged = false;
    const std::uint32_t now = plat::TickCount();
    switch (sentence.GetType()) {
    case kSentenceGPGGA:
        m_ggaTick = now;
        // A "$GPGGA" alone proves nothing, since any GPS may send it; it counts only after a
        // "$PCAIB".
        if (m_pcaibSeen && !m_ggaIdentified) {
            NotifyIdentified(kSentenceGPGGA);
            m_ggaIdentified = true;
        }
        break;
    case kSentencePCAIB:
        m_pcaib.Hear(now);
        m_pcaibSeen = true;
        break;
    case kSentencePCAIC:
        if (!m_pcaic.heard) {
            NotifyIdentified(kSentencePCAIC);
        }
        m_pcaic.Hear(now);
        break;
    case kSentencePCAID:
        if (!m_pcaid.heard) {
            NotifyIdentified(kSentencePCAID);
        }
        m_pcaid.Hear(now);
        break;
    default:
        break;
    }
    return Identified();
}

bool CGpsnavDevice::Check() {
    const std::uint32_t now = plat::TickCount();
    m_pcaib.Expire(now);
    m_pcaic.Expire(now);
    m_pcaid.Expire(now);
    if (m_ggaIdentified && TickDiff(m_ggaTick, now) > kHeardMs) {
        m_ggaIdentified = false;
    }
    if (Identified()) {
        // "$PCAIC" alone keeps it identified but does not stop the request.
        if (!m_pcaid.heard && !m_ggaIdentified && TickDiff(m_lastWake, now) > kNmeaMs) {
            Send(L"\x03");
            PauseOutput(kCommandPauseMs);
            Send(L"NME\r\n");
            m_lastWake = now;
        }
        return true;
    }
    // Reset only while not identified; once both have lapsed, a later "$GPGGA" needs a fresh
    // "$PCAIB" before it counts again.
    m_pcaibSeen = m_pcaib.heard;
    if (TickDiff(m_lastWake, now) > kWakeMs) {
        m_lastWake = now;
        SendCambridgeWakeUp();
    }
    return false;
}
