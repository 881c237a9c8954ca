#pragma once

#include "live/devices/GpsDevice.h"

#include <cstdint>
#include <string>

// An instrument recognised by the count of its own sentence kind (Posigraph, Volkslogger and
// the Zander instruments): the sixth one identifies it, and from then on each one sets the
// block end. Once it has not been heard for kHeardMs it is no longer identified, and six new
// sentences are needed. No instrument values are read.
class CCountingDevice : public CGpsDevice {
public:
    static constexpr std::int32_t kNeeded = 5; // identified above this count

    CCountingDevice(std::wstring name, std::wstring displayName, std::int32_t countedKind,
                    std::int32_t blockEnd);

    bool Check() override;
    bool ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                       bool& valuesChanged) override;

    std::int32_t GetCount() const { return m_count; }

protected:
    // Every sentence passes here first: a kind whose field names the instrument keeps it as
    // the device text. Nothing here.
    virtual void TakeDeviceText(const CNMEAString& sentence);

private:
    std::int32_t m_countedKind;
    std::int32_t m_blockEnd;
    std::uint32_t m_lastHeard = 0;
    std::int32_t m_count = 0;
    bool m_identified = false;
};
