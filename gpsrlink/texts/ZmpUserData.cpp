/*
 * Turns a receiver's raw record into the userdata text and back. FromRecord checks the record's
 * data type and hands its bytes to Format; ToRecord goes through Parse and stores in the record
 * only what Parse let through. Format itself checks just for missing bytes, so the limits on type
 * and size are applied on the way in, by Parse.
 */
#include "gpsrlink/texts/ZmpUserData.h"

#include "core/text/LocaleFreeFormat.h"
#include "core/text/TextConverter.h"
#include "gpsrlink/records/GarminRecords.h"

#include <span>

namespace gpsr {

namespace {

// The data type is a small decimal number; anything longer is not one.
constexpr std::size_t kMaxTypeDigits = 4;

// Digits only, so a sign or a blank refuses the text. Four digits keep the value at 9999 or less,
// so the sum cannot overflow; leading zeros pass, "0108" giving 108.
bool ReadType(std::wstring_view text, std::int32_t& type) {
    if (text.empty() || text.size() > kMaxTypeDigits) {
        return false;
    }
    std::int32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return false;
        }
        value = value * 10 + (c - L'0');
    }
    type = value;
    return true;
}

} // namespace

std::wstring CZmpUserData::Format(std::int32_t type, const std::uint8_t* bytes, std::size_t count) {
    if (!bytes || count == 0) {
        return {};
    }
    CTextConverter converter;
    std::wstring base64;
    if (!converter.Base64Encode(bytes, count, base64)) {
        return {};
    }
    return StrPrintf(L"%d,", type) + base64;
}

bool CZmpUserData::Parse(std::wstring_view text, CZmpUserData& result) {
    result = CZmpUserData{};
    const std::size_t comma = text.find(L',');
    if (comma == std::wstring_view::npos || comma == 0) {
        return false;
    }
    std::int32_t type = 0;
    if (!ReadType(text.substr(0, comma), type) || !IsWaypointType(type)) {
        return false;
    }
    // The limit below comes to (255 + 2) / 3 * 4 = 340 characters in integer division.
    const std::wstring_view base64 = text.substr(comma + 1);
    // Four characters carry three bytes: a text longer than a frame's record is refused
    // before it is decoded.
    if (base64.empty() || base64.size() > (kMaxRecordBytes + 2) / 3 * 4) {
        return false;
    }
    CTextConverter converter;
    std::vector<std::uint8_t> bytes;
    if (!converter.Base64Decode(base64, bytes)) {
        return false;
    }
    // A minimum of 0 needs its own test, because no size is below 0.
    if (bytes.size() > kMaxRecordBytes || bytes.size() < WaypointMinimumSize(type) ||
        WaypointMinimumSize(type) == 0) {
        return false;
    }
    result.type = type;
    result.bytes = std::move(bytes);
    return true;
}

std::wstring CZmpUserData::FromRecord(const CGarminRecord& record) {
    if (record.raw.empty() || !IsWaypointType(record.dataType)) {
        return {};
    }
    return Format(record.dataType, record.raw.data(), record.raw.size());
}

bool CZmpUserData::ToRecord(std::wstring_view text, CGarminRecord& record) {
    CZmpUserData data;
    if (!Parse(text, data)) {
        // Raw bytes left from an earlier use of the record must not outlive a refused column.
        record.ClearRaw();
        return false;
    }
    record.SetRaw(data.type, std::span<const std::uint8_t>(data.bytes));
    return true;
}

} // namespace gpsr
