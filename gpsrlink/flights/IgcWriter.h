#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace gpsr {

class CGarminTrack;
class CGarminTrackPoint;
class CUnitConverter;

// One fix of a track as the IGC writer takes it: OLE date (UTC), radians, metres (unknown
// values are -16384.0).
struct IgcFix {
    double time = -16384.0;
    double lat = -16384.0;
    double lon = -16384.0;
    double alt = -16384.0;

    static IgcFix From(const CGarminTrackPoint& point);
};

// The IGC text of one track log: the A line with the manufacturer "GAR" and the unit id, the
// date line of the first fix and a B line per valid fix, each line followed by CR LF. The text
// holds only characters of the IGC alphabet (printable ASCII without the reserved ones); a unit
// id is cleaned accordingly.
//
// A fix without an altitude (the receiver's plain track points) is written as a 2D fix:
// validity "V" with both altitudes 00000, so that the line keeps its width and readers do not
// take a made-up altitude for a measured one. Altitudes beyond the five-character field are
// clamped to it.
class CIgcWriter {
public:
    static constexpr char kManufacturer[] = "GAR";

    // units: the converter for the coordinate texts; null makes one of the writer's own.
    explicit CIgcWriter(CUnitConverter* units = nullptr);
    ~CIgcWriter();
    CIgcWriter(const CIgcWriter&) = delete;
    CIgcWriter& operator=(const CIgcWriter&) = delete;

    // "AGAR" followed by the unit id ("Unknown" when empty), without CR LF.
    static std::string ALine(std::wstring_view unitId);
    // "HFDTEddmmyy" of an OLE date, without CR LF; empty for a time that is not a date.
    static std::string DateLine(double time);
    // The B line of a fix, without CR LF; false (line untouched) for a fix that cannot be
    // written: latitude magnitude pi/2 or more, longitude magnitude pi or more, a value that is
    // not finite or a time that is not a date.
    bool BLine(const IgcFix& fix, std::string& line);
    // A fix that BLine writes.
    static bool IsValidFix(const IgcFix& fix);

    // Starts a new text with the A line and the date line of the first fix's time.
    void Begin(std::wstring_view unitId, double firstTime);
    // Appends the fix's B line; false when the fix is left out.
    bool AddFix(const IgcFix& fix);
    // The whole text of a track: Begin with the first writable fix's time (the first point's
    // when none is), then every point. The number of B lines written.
    int WriteTrack(std::wstring_view unitId, const CGarminTrack& track);
    const std::string& GetText() const { return m_text; }
    int GetFixCount() const { return m_fixes; }

private:
    std::unique_ptr<CUnitConverter> m_own;
    CUnitConverter* m_units;
    std::string m_text;
    int m_fixes = 0;
};

} // namespace gpsr
