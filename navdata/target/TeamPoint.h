#pragma once

#include "core/types/Unknown.h"
#include "navdata/target/TargetPoint.h"

#include <cstdint>
#include <string>
#include <string_view>

// The reference point and the shift number a team has agreed on (group "Team" of the
// settings: OrigLon, OrigLat, Pwd).
struct TeamSettings {
    double origLon = UnknownValue; // radians
    double origLat = UnknownValue;
    std::int32_t pwd = 0;

    // Those of the live settings; an unknown reference point without settings.
    static TeamSettings Live();
};

// A go-to target given by a team code: pilots who fly together tell each other their positions
// by radio as the bearing and distance from a reference point that all of them have set, in
// base-36 digits each shifted by a number they agreed on. Two digits of the bearing in units
// of 1/1296 of a full turn, then the distance in units of 100 m ("4I3F": 162 units, about 45
// degrees, and 123 units, 12.3 km, with shift 0).
//
// The coding functions are static; the forms without TeamSettings, and FillTargetData, use
// the live settings.
class CTeamPoint : public CTargetPoint {
public:
    CTeamPoint() = default;
    explicit CTeamPoint(std::wstring teamCode) : code(std::move(teamCode)) {}

    // Decode(target, code); kind 3 (team code), no source, name = the code.
    void FillTargetData(CTargetData& target) const override;

    // The base-36 digits of value, most significant first, each digit d written as the digit
    // of (d + shift) mod 36; 0 (and any value below 0) gives the single digit of shift mod 36.
    static std::wstring EncodeNumber(std::int64_t value, std::int32_t shift);
    // The value of base-36 digits (any case) written with that shift. UnknownInt for an empty
    // text, a character that is no base-36 digit, or a value beyond the int32 range.
    static std::int32_t DecodeNumber(std::wstring_view text, std::int32_t shift);
    // Upper case, base-36 digits only, at most maxLength characters.
    static void CleanCode(std::wstring& text, int maxLength);

    // The team code of a position (radians); "----" when the position or the reference point
    // is unknown.
    static std::wstring Encode(double lon, double lat, const TeamSettings& team);
    static std::wstring Encode(double lon, double lat) {
        return Encode(lon, lat, TeamSettings::Live());
    }
    // Resets the target and places it at the position of the code. False, leaving it reset,
    // for a code of fewer than 3 characters, one with a character that is no base-36 digit,
    // or an unknown reference point.
    static bool Decode(CTargetData& target, std::wstring_view code, const TeamSettings& team);
    static bool Decode(CTargetData& target, std::wstring_view code) {
        return Decode(target, code, TeamSettings::Live());
    }

    std::wstring code;
};
