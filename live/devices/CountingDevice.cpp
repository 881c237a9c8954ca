#include "live/devices/CountingDevice.h"

#include "core/base/ZelTime.h"
#include "live/nmea/NMEAString.h"
#include "platform/os/Clock.h"

#include <limits>

CCountingDevice::CCountingDevice(std::wstring name, std::wstring displayName,
                                 std::int32_t countedKind, std::int32_t blockEnd)
    : CGpsDevice(std::move(name), std::move(displayName)), m_countedKind(countedKind),
      m_blockEnd(blockEnd) {}

void CCountingDevice::TakeDeviceText(const CNMEAString& /*sentence*/) {}

bool CCountingDevice::ParseSentence(const CNMEAString& sentence, bool /*updatesAllowed*/,
                                    bool& valuesChanged) {
    valuesChanged = false;
    TakeDeviceText(sentence);
    if (sentence.GetType() != m_countedKind) {
        return m_identified;
    }
    if (m_count < std::numeric_limits<std::int32_t>::max()) {
        ++m_count;
    }
    m_identified = m_count > kNeeded;
    if (m_identified) {
        m_lastHeard = plat::TickCount();
        NotifyIdentified(m_blockEnd);
    }
    return m_identified;
}

bool CCountingDevice::Check() {
    if (m_identified && TickDiff(m_lastHeard, plat::TickCount()) > kHeardMs) {
        m_identified = false;
    }
    if (!m_identified && m_count > kNeeded) {
        m_count = 0; // silent for too long: six new sentences are needed
    }
    return m_identified;
}
