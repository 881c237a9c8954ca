#pragma once

#include "core/types/Color.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The glider's performance: a parabolic polar giving the sink rate (m/s, positive downwards)
// at airspeed v (m/s) as a v v + b v + c, valid at the minimum wing loading with clean wings.
//
// Stored as a 72-byte record, little-endian: name (16 UTF-16 units, zero-terminated within
// the field), a, b, c, vstall (doubles), loadmin (byte, kg/m2), flags (byte), 6 reserved
// bytes kept as they were read.
class CGliderPolar {
public:
    static constexpr std::size_t kRecordBytes = 72;
    static constexpr std::size_t kNameUnits = 16;
    static constexpr std::uint8_t kFlagUser = 0x01;    // one of the pilot's own polars
    static constexpr std::uint8_t kFlagDefault = 0x80; // the built-in default polar

    // Group and keys of the pilot's own polars.
    static constexpr std::wstring_view kUserSection = L"UserPolars";
    static constexpr std::wstring_view kPolarLenKey = L"PolarLen";
    static constexpr std::wstring_view kPolarsKey = L"Polars";

    std::wstring name; // at most 15 UTF-16 units are stored
    double a = 0.0;    // coefficient of v squared
    double b = 0.0;    // coefficient of v
    double c = 0.0;    // constant term
    double vstall = 0.0;
    std::uint8_t loadmin = 0; // minimum wing loading, kg/m2
    std::uint8_t flags = 0;
    std::array<std::uint8_t, 6> reserved{};

    // "Default": a 0.00251424, b -0.1044, c 1.69, vstall 20.0, loadmin 30, flags 0x80.
    static CGliderPolar Default();

    std::array<std::uint8_t, kRecordBytes> ToBytes() const;
    // Overwrites the record's first min(size, 72) stored bytes; the rest keeps its value.
    void ApplyBytes(std::span<const std::uint8_t> bytes);

    // a v v + b v + c.
    double Sink(double v) const { return (a * v + b) * v + c; }

    // Whether the working figures can be derived from this polar: a minimum wing loading
    // above 0 and a parabola with a minimum sink at a positive speed (a > 0, b < 0, finite).
    bool IsUsable() const;

    // Whether the record belongs among the stored user polars (user flag set, default clear).
    bool IsStorableUserPolar() const { return (flags & (kFlagUser | kFlagDefault)) == kFlagUser; }

    // The records of a stored block: size / polarLen records, each a zero record filled with
    // the first min(polarLen, 72) bytes of its slot. A polarLen below 1 stands for no records.
    static std::vector<CGliderPolar> GetUserPolars(std::int32_t polarLen,
                                                   std::span<const std::uint8_t> block);
    // The block of the storable user polars in array order (72 bytes each; polarLen is 72).
    static std::vector<std::uint8_t> SetUserPolars(std::span<const CGliderPolar> polars);

    friend bool operator==(const CGliderPolar&, const CGliderPolar&) = default;
};

// The flight properties the working polar depends on (group "FlightProps").
struct PolarFlightProps {
    double mc = 0.0;   // MacCready value, m/s
    double bugs = 0.0; // contamination, percent
    double load = 0.0; // wing loading added to the polar's minimum (ballast), kg/m2
};

// The polar in use for the current wing loading and contamination, with the speeds to fly
// derived from it. All zero until the first Update; afterwards every figure is finite
// (Update falls back to the default polar when the given one cannot be used).
//
// Speeds in m/s; sink positive downwards, climb and vario positive upwards.
struct WorkingPolar {
    double A = 0.0;
    double B = 0.0;
    double C = 0.0;
    double Vms = 0.0; // speed of minimum sink
    double speedAtMc = 0.0;
    double sinkAtMc = 0.0;
    double speedAtZero = 0.0;
    double sinkAtZero = 0.0;

    // The contamination factor of A: 1 + (0.0774 bugs^2 + 3.9033 bugs) / 1000.
    static double BugFactor(double bugs);

    // Recomputes every figure. False when the polar (minimum load 0, no minimum sink) or the
    // flight properties (not finite, load below minus the minimum) could not be used as given
    // and the default polar or neutral values took their place.
    bool Update(const CGliderPolar& polar, const PolarFlightProps& props);

    // A v v + B v + C + offset; with offset = the vario, the air mass's vertical speed.
    // UnknownValue when v or offset is UnknownValue or the result is not finite.
    double PolarSink(double v, double offset) const;
    // A v v - C: the MacCready value whose speed to fly is v (0 at best glide). UnknownValue when
    // v is unknown or the result is not finite.
    double PolarSquareTerm(double v) const;
    // The larger airspeed at which the polar meets sink = (v + y) / x: with x a glide ratio and
    // y a tail wind, the speed that flies that glide ratio. Without a real root the vertex of
    // the parabola; Vms for a glide ratio that is not above 0.
    double SolvePolarSpeed(double x, double y) const;
    // The speed command for MacCready mc from the total-energy vario reading (which holds the
    // glider's own sink): the v with v (2 A v + B) = mc - vario; Vms when mc - vario <= 0.
    double SpeedToFly(double vario, double mc) const;
    // The speed to fly for a MacCready value in still air, never below Vms: sqrt((C + mc) / A).
    // Returns the polar sink at that speed.
    double McSpeed(double mc, double& speed) const;
    // The MacCready value and speed for glide estimates by kind: 0 mc and speedAtMc;
    // 1 avgClimb and its McSpeed; 3 mc and recentSpeed; others avgClimb and recentSpeed.
    // avgClimb: average of the newest climbs; recentSpeed: speed made good of late.
    void GetGlideMc(int kind, double mc, double avgClimb, double recentSpeed, double& outMc,
                    double& outSpeed) const;

    // Colour of a climb rate against MacCready mc: grey below 0, blue below mc - 0.5, orange
    // below mc, red otherwise.
    static Color ClimbColor(double climb, double mc);
};
