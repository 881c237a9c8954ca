/*
 * Turns LX and Filser sentences into an identity and into MacCready, ballast and bugs values.
 * ParseSentence passes PFSRA and LXWP1 on to Identify, which stamps the time, while LXWP2 only
 * fills m_values and does not keep the device identified. Check compares that time with the clock
 * and is where identification lapses, so it has to be called regularly.
 */
#include "live/devices/LXGenericDevice.h"

#include "core/base/ZelTime.h"
#include "live/nmea/NMEAString.h"
#include "platform/os/Clock.h"

#include <cmath>

CLXGenericDevice::CLXGenericDevice() : CGpsDevice(L"LX/Filser", L"LX/Filser") {}

double CLXGenericDevice::BugsFromFactor(double factor) {
    // Written as a negation so that NaN, which fails both comparisons, also gives unknown.
    if (!(factor >= 1.0 && factor < 1.5)) {
        return UnknownValue;
    }
    // The fraction is dropped: 1.25 gives sqrt(0.29921) * 113.6657 - 25.2151 = 36.96, so 36
    // percent.
    return std::trunc(std::sqrt(factor - 0.9507889183) * 113.6657232451 - 25.215116279);
}

void CLXGenericDevice::Identify(std::int32_t blockEnd) {
    // Repeated sentences only renew the time; the block end is not passed on again until Check has
    // dropped the device.
    if (!m_identified && blockEnd != kSentenceAuto) {
        NotifyIdentified(blockEnd);
    }
    m_lastHeard = plat::TickCount();
    m_identified = true;
}

bool CLXGenericDevice::ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                                     bool& valuesChanged) {
    valuesChanged = false;
    switch (sentence.GetType()) {
    case kSentencePFSRA:
        m_deviceText = ReadText(sentence, 3);
        m_displayName = L"Colibri";
        Identify(kSentencePFSRA);
        break;
    case kSentenceLXWP1: {
        m_deviceText = ReadText(sentence, 2);
        double version = 0.0;
        if (!ReadNumber(sentence, 3, version)) {
            version = 0.0;
        }
        std::int32_t type = 0;
        if (!sentence.GetFieldInt(1, type)) {
            type = 0;
        }
        std::int32_t blockEnd = kSentenceGPRMC;
        switch (type) {
        case 0: {
            // Not a number: the instrument names itself.
            const std::wstring name = ReadText(sentence, 1);
            if (!name.empty()) {
                m_displayName = name;
            }
            blockEnd = kSentenceAuto;
            break;
        }
        case 11:
            m_displayName = L"LX20";
            blockEnd = kSentenceLXWP0;
            break;
        case 14:
            // The bounds rise and the first match wins: version 4.5 fails 2.0 and 3.01 and becomes
            // LX20 with block end LXWP0. An unreadable version counts as 0.0, hence LX7000.
            if (version <= 2.0) {
                m_displayName = L"LX7000";
            } else if (version <= 3.01) {
                m_displayName = L"Colibri";
                blockEnd = kSentenceLXWP0;
            } else if (version <= 5.2) {
                m_displayName = L"LX20";
                blockEnd = kSentenceLXWP0;
            } else if (version <= 6.01) {
                m_displayName = L"DX50";
            } else {
                m_displayName = L"LX5000";
            }
            break;
        case 18:
            m_displayName = L"LX160";
            break;
        case kTypeLx1600:
            // Leaving before Identify keeps this device from claiming the instrument or renewing
            // its time.
            return false; // the LX1600's own kind
        default:
            m_displayName = L"LX";
            break;
        }
        Identify(blockEnd);
        break;
    }
    case kSentenceLXWP2:
        if (updatesAllowed) {
            double v = 0.0;
            if (ReadNumber(sentence, 1, v) && instrument::IsMcInRange(v)) {
                m_values.mc = v;
            }
            if (ReadNumber(sentence, 3, v)) {
                const double bugs = BugsFromFactor(v);
                // Unknown is stored too, so an out-of-range factor clears the earlier bugs value;
                // an unreadable field keeps it.
                if (IsUnknown(bugs) || instrument::IsBugsInRange(bugs)) {
                    m_values.bugs = bugs;
                }
            }
            if (ReadNumber(sentence, 2, v) && instrument::IsBallastInRange(v)) {
                m_values.ballast = v;
            }
            valuesChanged = true;
        }
        break;
    default:
        break;
    }
    return m_identified;
}

bool CLXGenericDevice::Check() {
    if (m_identified && TickDiff(m_lastHeard, plat::TickCount()) > kHeardMs) {
        m_identified = false;
    }
    return m_identified;
}
