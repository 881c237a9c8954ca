/*
 * Supplies what the instrument classes share: do-nothing defaults for the virtual calls, the way
 * out to the port and strict field readers. Text goes through Send into the link, and SendNmea
 * wraps a body before using the same path. The settings come from the link too, so a device
 * without one works on its own defaults and its output is dropped.
 */
#include "live/devices/GpsDevice.h"

#include "core/base/ZelTime.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/WideBytes.h"
#include "live/nmea/NMEAString.h"
#include "live/nmea/ScanNumber.h"

#include <cmath>
#include <cstring>
#include <limits>

CGpsDevice::CGpsDevice(std::wstring name, std::wstring displayName)
    : CZelBase(std::move(name)), m_displayName(std::move(displayName)) {}

CGpsDevice::~CGpsDevice() = default;

bool CGpsDevice::Check() {
    return false;
}

bool CGpsDevice::ParseSentence(const CNMEAString& /*sentence*/, bool /*updatesAllowed*/,
                               bool& valuesChanged) {
    valuesChanged = false;
    return false;
}

void CGpsDevice::OnSettingsEvent(int /*event*/, std::uint32_t /*changeMask*/) {}

void CGpsDevice::SetVolume(double /*volume*/) {}

void CGpsDevice::Alarm(int /*kind*/, int /*deviceIndex*/) {}

void CGpsDevice::SendNavData(const CPlaneData& /*state*/, const CTargetData& /*target*/) {}

void CGpsDevice::Send(std::wstring_view text) {
    if (m_link == nullptr || text.empty()) {
        return;
    }
    const char* bytes = WideToBytes(text.data(), static_cast<int>(text.size()), m_buffer);
    if (bytes == nullptr) {
        return; // no memory for the conversion: the instrument is asked again later
    }
    // The length is taken up to the first zero byte, so text with a zero character in it would be
    // cut there.
    m_link->Output(std::string_view(bytes, std::strlen(bytes)));
}

// XOR over the body alone, without "$" and "*": for "AB" it is 0x41 ^ 0x42 = 0x03, and SendNmea
// writes "$AB*03".
std::uint8_t CGpsDevice::NmeaChecksum(std::wstring_view body) {
    unsigned sum = 0;
    for (wchar_t c : body) {
        sum ^= static_cast<unsigned>(c) & 0xFFFFu;
    }
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

void CGpsDevice::SendNmea(std::wstring_view body) {
    Send(StrPrintf(L"$%s*%02X\r\n", body, static_cast<unsigned>(NmeaChecksum(body))));
}

void CGpsDevice::NotifyIdentified(std::int32_t kind) {
    if (m_link != nullptr) {
        m_link->SetBlockEnd(kind);
    }
}

// The reference belongs to the current link or to this device, so fetch it again after SetLink.
InstrumentSettings& CGpsDevice::Settings() {
    return m_link != nullptr ? m_link->settings : m_ownSettings;
}

void CGpsDevice::MarkVolumeChanged() {
    if (m_link != nullptr) {
        m_link->volumeChanged = true;
    }
}

void CGpsDevice::MarkLx1600Changed() {
    if (m_link != nullptr) {
        m_link->lx1600Changed = true;
    }
}

void CGpsDevice::PauseOutput(std::uint32_t ms) {
    if (m_link != nullptr) {
        m_link->Pause(ms);
    }
}

// The two pauses split this into three output steps; without them the link would join the commands
// into one run of bytes.
void CGpsDevice::SendCambridgeWakeUp() {
    Send(L"\x03");
    PauseOutput(kCommandPauseMs);
    Send(L"PNP\r\n");
    PauseOutput(kCommandPauseMs);
    Send(L"LOG 0\r\n");
}

// A sentence exactly kHeardMs old still counts; only an older one is dropped.
bool CGpsDevice::Heard::Expire(std::uint32_t now) {
    if (heard && TickDiff(tick, now) > kHeardMs) {
        heard = false;
    }
    return heard;
}

// The comparison is exact and a NaN would differ every time, so callers check the range first.
bool CGpsDevice::StoreIfDiffers(double& target, double value) {
    if (target == value) {
        return false;
    }
    target = value;
    return true;
}

bool CGpsDevice::ReadNumber(const CNMEAString& sentence, int index, double& value) {
    const wchar_t* start = nullptr;
    int length = 0;
    if (!sentence.GetField(index, start, length)) {
        return false;
    }
    const std::wstring_view field(start, static_cast<std::size_t>(length));
    double v = 0.0;
    std::size_t used = 0;
    if (!ScanDouble(field, v, &used) || !std::isfinite(v)) {
        return false;
    }
    // "2.5" followed by blanks passes, "2.5x" does not; value is written only after this check.
    for (std::size_t i = used; i < field.size(); ++i) {
        if (field[i] != L' ') {
            return false; // more than a number: not what the instrument means by a value
        }
    }
    value = v;
    return true;
}

bool CGpsDevice::ReadInteger(const CNMEAString& sentence, int index, std::int32_t& value) {
    double v = 0.0;
    if (!ReadNumber(sentence, index, v)) {
        return false;
    }
    // Truncated before the range test, so 2147483647.9 still fits and -0.5 gives 0. The test must
    // come before the cast, which is undefined for a double outside the 32-bit range.
    v = std::trunc(v);
    if (v < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        v > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

std::wstring CGpsDevice::ReadText(const CNMEAString& sentence, int index) {
    std::wstring text;
    if (!sentence.GetFieldString(index, text)) {
        text.clear();
    }
    return text;
}
