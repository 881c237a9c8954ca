/*
 * Copies the settings for the devices and queues what they send as steps of bytes and pauses.
 * Output and Pause build the list in call order. TakeOutput hands it over whole and leaves an
 * empty one for the next round, as TakeBlockEnd does with the block end.
 */
#include "live/devices/DeviceLink.h"

#include "config/settings/Settings.h"

#include <utility>

InstrumentSettings InstrumentSettings::From(const CSettings& settings) {
    InstrumentSettings s;
    s.hwIndex = settings.hardware.hwIndex;
    if (s.hwIndex < -1 || s.hwIndex >= kInstrumentDeviceCount) {
        s.hwIndex = -1; // a profile's number that names no device: detect automatically
    }
    s.deviceToPocket = settings.hardware.deviceToPocket;
    s.pocketToDevice = settings.hardware.pocketToDevice;
    s.lx1600 = settings.hardware.lx1600Setting;
    s.lastInBlock = settings.serialReader.lastInBlock;
    s.volume = settings.instrumentValue;
    s.mc = settings.flightProps.mc;
    s.bugs = settings.flightProps.bugs;
    s.load = settings.flightProps.load;
    s.polar = settings.system.polar;
    s.qnhCorrection = settings.qnhCorrection;
    s.altOffset = settings.altOffset;
    return s;
}

void CDeviceLink::Output(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    // Bytes join the last step until it has a pause: "A", "B", Pause(50), "C" gives "AB" with 50
    // ms, then "C" with none.
    if (m_steps.empty() || m_steps.back().pauseMs != 0) {
        m_steps.push_back(Step{});
    }
    m_steps.back().bytes.append(bytes);
}

void CDeviceLink::Pause(std::uint32_t ms) {
    if (ms == 0) {
        return;
    }
    // A pause with nothing before it gets a step without bytes; pauses in a row add up.
    if (m_steps.empty()) {
        m_steps.push_back(Step{});
    }
    m_steps.back().pauseMs += ms;
}

std::vector<CDeviceLink::Step> CDeviceLink::TakeOutput() {
    return std::exchange(m_steps, {});
}

std::int32_t CDeviceLink::TakeBlockEnd() {
    return std::exchange(m_blockEnd, 0);
}
