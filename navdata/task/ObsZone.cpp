#include "navdata/task/ObsZone.h"

#include "core/base/ZelTime.h" // RoundHalfUp
#include "core/codec/LittleEndian.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/io/BinArchive.h"
#include "core/io/FileParser.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/types/Unknown.h"
#include "navdata/task/TextFields.h"
#include "navdata/task/XmlAttributes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

const ComboTableRow ZoneStyleTable[] = {
    {CObsZone::kStyleFixed, 0, L"Fixed", 0.0},
    {CObsZone::kStyleSymmetric, 0, L"Symmetric", 0.0},
    {CObsZone::kStyleNext, 0, L"Next", 0.0},
    {CObsZone::kStylePrevious, 0, L"Previous", 0.0},
    {CObsZone::kStyleStart, 0, L"Start", 0.0},
    {CObsZone::kStyleUnknown, 0, L"Unknown", 0.0},
    kComboTableEnd,
};

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Angles closer than this count as equal (a full circle, the equality of two zones).
constexpr double kAngleEpsilon = 1e-8;
// Positions nearer to the centre than this lie on the axis: their bearing means nothing.
constexpr double kAxisRadius = 10.0;
// The inclusive boundaries (the R1 arc, the R2 arc of the main sector, its edges) hold to a
// millimetre and a microradian, so that a position on them is inside whatever the rounding
// of the trigonometry: the bearing of DistanceBearing comes from an arc cosine, good to only
// a few tenths of a microradian near north and south (a microradian is 5 cm at 50 km).
constexpr double kBoundaryMetres = 1e-3;
constexpr double kBoundaryAngle = 1e-6;
constexpr std::uint32_t kTrackBytes = CObsZone::kMaxTrack * sizeof(CZoneTrackPoint);

bool IsFull(double halfAngle) {
    return std::fabs(halfAngle - kPi) <= kAngleEpsilon;
}

// Whole metres of a parsed length, kept within the int range (a stored text may hold any
// number).
std::int32_t ToMetres(double value, std::int32_t current) {
    if (!std::isfinite(value)) {
        return current;
    }
    const double rounded = RoundHalfUp(value);
    if (rounded >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (rounded <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<std::int32_t>(rounded);
}

int WholeDegrees(double radians) {
    const double degrees = RoundHalfUp(radians * kDegreesPerRadian);
    if (!std::isfinite(degrees) || std::fabs(degrees) > 1e9) {
        return 0;
    }
    return static_cast<int>(degrees);
}

bool Contains(std::wstring_view text, std::wstring_view part) {
    return text.find(part) != std::wstring_view::npos;
}

// A centre coordinate in degrees from an XML attribute; one off the globe stays unknown and
// gives false, as in the text.
bool TakeDegrees(const CXmlAttributeReader& element, std::wstring_view name, double limit,
                 double& coordinate) {
    std::wstring text;
    if (!element.GetAttribute(name, text)) {
        return true;
    }
    double degrees = 0.0;
    if (!XmlTextToDouble(text, degrees) || std::fabs(degrees) > limit) {
        coordinate = UnknownValue;
        return false;
    }
    coordinate = degrees * kRadiansPerDegree;
    return true;
}

GeoPoint TrackPosition(const CZoneTrackPoint& entry) {
    return GeoPoint{static_cast<double>(entry.lat), static_cast<double>(entry.lon)};
}

// A thinning pass marks an entry by making its score negative (-0 included: a score of 0 is a
// real score).
bool IsMarked(float score) {
    return std::signbit(score);
}

void PutTrackPoint(std::uint8_t* out, const CZoneTrackPoint& p) {
    codec::PutLe(out, p.time);
    codec::PutLe(out + 8, p.prevTime);
    codec::PutLe(out + 16, p.lon);
    codec::PutLe(out + 20, p.lat);
    codec::PutLe(out + 24, p.score);
    codec::PutLe(out + 28, std::uint32_t{0});
}

CZoneTrackPoint GetTrackPoint(const std::uint8_t* in) {
    CZoneTrackPoint p;
    p.time = codec::GetLe<double>(in);
    p.prevTime = codec::GetLe<double>(in + 8);
    p.lon = codec::GetLe<float>(in + 16);
    p.lat = codec::GetLe<float>(in + 20);
    p.score = codec::GetLe<float>(in + 24);
    return p;
}

} // namespace

// ---- state ----------------------------------------------------------------------------------

void CObsZone::Reset() {
    style = kStyleUnknown;
    line = false;
    useDefaults = true;
    aat = false;
    lat = UnknownValue;
    lon = UnknownValue;
    legDist = UnknownValue;
    legBearing = UnknownValue;
    r1 = 10;
    r2 = 0;
    a1 = kPi;
    a2 = 0.0;
    a12 = 0.0;
    maxa = 0.0;
    enterTime = UnknownValue;
    exitTime = UnknownValue;
    m_trackCount = 0;
    m_outlineCount = 0;
}

void CObsZone::CopyFrom(const CObsZone& other, bool full) {
    style = other.style;
    line = other.line;
    r1 = other.r1;
    r2 = other.r2;
    a1 = other.a1;
    a2 = other.a2;
    a12 = other.a12;
    if (full) {
        useDefaults = other.useDefaults;
        aat = other.aat;
        lat = other.lat;
        lon = other.lon;
        maxa = other.maxa;
        enterTime = other.enterTime;
        exitTime = other.exitTime;
        m_trackCount = other.m_trackCount;
        m_track = other.m_track;
    }
    ClearOutline();
}

bool CObsZone::IsEqual(const CObsZone& other) const {
    if (useDefaults && other.useDefaults) {
        return true;
    }
    if (style != other.style || line != other.line || aat != other.aat) {
        return false;
    }
    const auto near = [](double a, double b) { return std::fabs(a - b) <= kAngleEpsilon; };
    return near(lat, other.lat) && near(lon, other.lon) && r1 == other.r1 && r2 == other.r2 &&
           near(a1, other.a1) && near(a2, other.a2) &&
           (style != kStyleFixed || near(a12, other.a12)) && near(maxa, other.maxa);
}

// ---- text form ------------------------------------------------------------------------------

std::wstring CObsZone::FormatText(int index, std::wstring_view prefix) const {
    std::wstring text =
        StrPrintf(L"%s=%d,Style=%d,R1=%s,A1=%d,R2=%s,A2=%d,A12=%s,Maxa=%s", std::wstring(prefix),
                  index, style, FormatDistanceFmt(L"%.3f", r1, true), WholeDegrees(a1),
                  FormatDistanceFmt(L"%.3f", r2, true), WholeDegrees(a2),
                  StrPrintf(L"%.1f", a12 * kDegreesPerRadian), StrPrintf(L"%.0fm", maxa));
    if (line) {
        text += L",Line=1";
    }
    if (aat) {
        text += L",AAT=1";
        if (!IsUnknown(lat)) {
            text += L",Lat=" + FormatLatitudeFile(lat, true, false);
        }
        if (!IsUnknown(lon)) {
            text += L",Lon=" + FormatLongitudeFileReadable(lon);
        }
    }
    return text;
}

bool CObsZone::ParseText(std::wstring_view text) {
    Reset();
    CFileParser parser{std::wstring(text), 100};
    if (!parser.ParseLine()) {
        return false;
    }
    return ParseFields(parser);
}

bool CObsZone::ParseFields(const CFileParser& parser) {
    bool ok = true;
    ForEachKeyField(parser, [&](std::wstring_view key, std::wstring_view valueText) {
        const std::wstring value(valueText);
        useDefaults = false;
        if (Contains(key, L"MAXA")) {
            maxa = StoredLengthOr(value, maxa);
        } else if (key == L"R1") {
            r1 = ToMetres(StoredLengthOr(value, r1), r1);
        } else if (key == L"R2") {
            r2 = ToMetres(StoredLengthOr(value, r2), r2);
        } else if (key == L"A1") {
            a1 = ParseIntOr(value, WholeDegrees(a1)) * kRadiansPerDegree;
        } else if (key == L"A2") {
            a2 = ParseIntOr(value, WholeDegrees(a2)) * kRadiansPerDegree;
        } else if (key == L"A12") {
            const double v = ParseDouble(value) * kRadiansPerDegree;
            if (std::isfinite(v)) {
                a12 = v;
            }
        } else if (Contains(key, L"STYLE")) {
            style = ParseIntOr(value, style);
        } else if (Contains(key, L"LINE")) {
            line = true;
        } else if (Contains(key, L"LAT")) {
            ok = TakeFileCoordinate(ParseLatitudeFile, value, lat) && ok;
        } else if (Contains(key, L"LON")) {
            ok = TakeFileCoordinate(ParseLongitudeFile, value, lon) && ok;
        } else if (Contains(key, L"AAT")) {
            aat = true;
        }
    });
    return ok;
}

// ---- XML attributes -------------------------------------------------------------------------

bool CObsZone::WriteXml(CXmlAttributeWriter& element) const {
    const wchar_t* styleText = TableTextOfId(ZoneStyleTable, style);
    bool ok = element.WriteAttribute(
        L"style", styleText != nullptr ? styleText : TableTextOfId(ZoneStyleTable, kStyleUnknown));
    ok = element.WriteAttribute(L"lineOnly", XmlBoolText(line)) && ok;
    ok = element.WriteAttribute(L"assignedArea", XmlBoolText(aat)) && ok;
    if (IsKnown(lat)) {
        ok = element.WriteAttribute(L"lat", XmlDoubleText(lat * kDegreesPerRadian)) && ok;
    }
    if (IsKnown(lon)) {
        ok = element.WriteAttribute(L"lon", XmlDoubleText(lon * kDegreesPerRadian)) && ok;
    }
    ok = element.WriteAttribute(L"r1", std::to_wstring(r1)) && ok;
    ok = element.WriteAttribute(L"r2", std::to_wstring(r2)) && ok;
    // A value that is not finite has no text: the reader then takes the reset value.
    for (const auto& [name, value] :
         {std::pair{L"a1", a1 * kDegreesPerRadian}, std::pair{L"a2", a2 * kDegreesPerRadian},
          std::pair{L"a12", a12 * kDegreesPerRadian}, std::pair{L"maxalt", maxa}}) {
        if (std::isfinite(value)) {
            ok = element.WriteAttribute(name, XmlDoubleText(value)) && ok;
        }
    }
    return ok;
}

bool CObsZone::ReadXml(const CXmlAttributeReader* element) {
    if (element == nullptr) {
        return false;
    }
    Reset();
    std::wstring text;
    if (element->GetAttribute(L"style", text)) {
        const int id = TableIdOfText(ZoneStyleTable, text);
        if (id >= 0) {
            style = id;
        }
    }
    line = XmlBoolAttribute(*element, L"lineOnly");
    aat = XmlBoolAttribute(*element, L"assignedArea");
    bool ok = TakeDegrees(*element, L"lat", 90.0, lat);
    ok = TakeDegrees(*element, L"lon", 180.0, lon) && ok;
    r1 = ToMetres(XmlDoubleAttribute(*element, L"r1", r1), r1);
    r2 = ToMetres(XmlDoubleAttribute(*element, L"r2", r2), r2);
    a1 = XmlDoubleAttribute(*element, L"a1", a1 * kDegreesPerRadian) * kRadiansPerDegree;
    a2 = XmlDoubleAttribute(*element, L"a2", a2 * kDegreesPerRadian) * kRadiansPerDegree;
    a12 = XmlDoubleAttribute(*element, L"a12", a12 * kDegreesPerRadian) * kRadiansPerDegree;
    maxa = XmlDoubleAttribute(*element, L"maxalt", maxa);
    return ok;
}

// ---- recovery record ------------------------------------------------------------------------

bool CObsZone::WriteBinary(CBinArchive& archive) const {
    std::vector<std::uint8_t> block(kTrackBytes, 0);
    for (int i = 0; i < kMaxTrack; ++i) {
        PutTrackPoint(block.data() + static_cast<std::size_t>(i) * sizeof(CZoneTrackPoint),
                      m_track[static_cast<std::size_t>(i)]);
    }
    archive.Write32(style);
    archive.Write8(line ? 1 : 0);
    archive.Write8(useDefaults ? 1 : 0);
    archive.Write8(aat ? 1 : 0);
    for (double v : {lat, lon, legDist, legBearing}) {
        archive.WriteDouble(v);
    }
    archive.Write32(r1);
    archive.Write32(r2);
    for (double v : {a1, a2, a12, maxa, enterTime, exitTime}) {
        archive.WriteDouble(v);
    }
    archive.Write32(kTrackMarker);
    archive.Write32(m_trackCount);
    archive.WriteBlob(block.data(), kTrackBytes);
    return archive.IsOk();
}

bool CObsZone::ReadBinary(CBinArchive& archive) {
    Reset();
    std::uint8_t flag = 0;
    archive.Read32(style);
    for (bool* b : {&line, &useDefaults, &aat}) {
        if (archive.Read8(flag)) {
            *b = flag != 0;
        }
    }
    for (double* v : {&lat, &lon, &legDist, &legBearing}) {
        archive.ReadDouble(*v);
    }
    archive.Read32(r1);
    archive.Read32(r2);
    for (double* v : {&a1, &a2, &a12, &maxa, &enterTime, &exitTime}) {
        archive.ReadDouble(*v);
    }
    std::int32_t marker = 0;
    std::int32_t count = 0;
    std::vector<std::uint8_t> block;
    if (!archive.Read32(marker) || marker != kTrackMarker || !archive.Read32(count) || count < 0 ||
        count > kMaxTrack || !archive.ReadBlob(block) ||
        block.size() < static_cast<std::size_t>(count) * sizeof(CZoneTrackPoint)) {
        archive.SetFailed();
        Reset();
        return false;
    }
    bool sound = archive.IsOk() && IsSound();
    for (int i = 0; i < count && sound; ++i) {
        const CZoneTrackPoint p =
            GetTrackPoint(block.data() + static_cast<std::size_t>(i) * sizeof(CZoneTrackPoint));
        sound = std::isfinite(p.time) && std::isfinite(p.prevTime) && std::isfinite(p.lon) &&
                std::isfinite(p.lat) && std::isfinite(p.score);
        m_track[static_cast<std::size_t>(i)] = p;
    }
    if (!sound) {
        archive.SetFailed();
        Reset();
        return false;
    }
    m_trackCount = count;
    return true;
}

bool CObsZone::IsSound() const {
    for (double v : {lat, lon, legDist, legBearing, a1, a2, a12, maxa, enterTime, exitTime}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return (IsUnknown(lat) || std::fabs(lat) <= kPi / 2.0) &&
           (IsUnknown(lon) || std::fabs(lon) <= kPi);
}

// ---- geometry -------------------------------------------------------------------------------

int CObsZone::BuildOutline() {
    m_outlineCount = 0;
    if (!IsKnown(lat) || !IsKnown(lon)) {
        return 0;
    }
    const GeoPoint centre{lat, lon};
    int n = 0;
    const auto add = [&](double distance, double direction) {
        m_outline[static_cast<std::size_t>(n++)] =
            distance == 0.0 ? centre : DestinationPoint(centre, distance, direction);
    };
    if (line) {
        add(r1, a12 + kPi / 2.0);
        add(r1, a12 + 3.0 * kPi / 2.0);
        add(r1, a12 + 5.0 * kPi / 2.0);
        m_outlineCount = n;
        return n;
    }
    const double step = 2.0 * a1 / 29.0;
    const double z = a12 - a1 + kPi;
    const bool full = IsFull(a1);
    if (!full) {
        add(r2, z);
    }
    for (int i = 0; i < 30; ++i) {
        add(r1, z + i * step);
    }
    if (!full) {
        add(r2, z + 2.0 * a1);
    }
    if (r2 > 0) {
        const double innerStep = (a2 - a1) / 14.0;
        for (int i = 0; i < 15; ++i) {
            add(r2, z + 2.0 * a1 + i * innerStep);
        }
        if (a2 > 0.0 && !IsFull(a2)) {
            add(0.0, 0.0);
        }
        for (int i = 0; i < 15; ++i) {
            add(r2, a12 - a2 + kPi + i * innerStep);
        }
    }
    m_outlineCount = n;
    return n;
}

bool CObsZone::AxisOffset(const GeoPoint& where, double& distance, double& offset) const {
    double bearing = 0.0;
    if (!DistanceBearing(distance, bearing, where, GeoPoint{lat, lon})) {
        return false;
    }
    if (std::fabs(distance) < kAxisRadius) {
        bearing = a12;
        distance = 0.001;
    }
    // Wrapped whole, so that an orientation stored beyond one turn (a text may hold A12=720)
    // still measures the right angle.
    offset = std::remainder(a12 - bearing, kTwoPi);
    return true;
}

bool CObsZone::HitTest(double posLon, double posLat) const {
    double d = 0.0;
    double offset = 0.0;
    if (!AxisOffset(GeoPoint{posLat, posLon}, d, offset)) {
        return false;
    }
    const double a = std::fabs(offset);
    const double rMain = r1;
    const double rSecond = r2;
    if (a <= a1 + kBoundaryAngle && rSecond - kBoundaryMetres <= d &&
        d <= rMain + kBoundaryMetres) {
        return true;
    }
    // A second sector of a full half-angle is a whole circle: the ray straight behind the
    // axis belongs to it too.
    return (a < a2 || IsFull(a2)) && d <= rSecond + kBoundaryMetres;
}

void CObsZone::GetBounds(GeoRect& box) {
    if (m_outlineCount == 0) {
        BuildOutline();
    }
    if (m_outlineCount == 0) {
        return;
    }
    const GeoPoint& first = m_outline[0];
    GeoRect b{first.lat, first.lat, first.lon, first.lon};
    for (const GeoPoint& p : GetOutline()) {
        b.north = std::max(b.north, p.lat);
        b.south = std::min(b.south, p.lat);
        b.west = std::min(b.west, p.lon);
        b.east = std::max(b.east, p.lon);
    }
    box = b;
}

// ---- passage and track ----------------------------------------------------------------------

int CObsZone::CheckPassage(const ZoneFix& fix, const ZoneFix& previousFix) {
    if (!IsKnown(fix.time) || !IsKnown(previousFix.time) || previousFix.time > fix.time) {
        return ZoneNothing;
    }
    if (line) {
        double d1 = 0.0;
        double o1 = 0.0;
        double d2 = 0.0;
        double o2 = 0.0;
        if (!AxisOffset(previousFix.position, d1, o1) || !AxisOffset(fix.position, d2, o2)) {
            return ZoneNothing;
        }
        const bool wasZoneSide = std::fabs(o1) < kPi / 2.0;
        const bool isZoneSide = std::fabs(o2) < kPi / 2.0;
        if (wasZoneSide == isZoneSide) {
            return ZoneNothing;
        }
        // Along the axis (x) and across it (y); the crossing lies where x is 0.
        const double x1 = std::cos(o1) * d1;
        const double y1 = std::sin(o1) * d1;
        const double x2 = std::cos(o2) * d2;
        const double y2 = std::sin(o2) * d2;
        const double y = y1 + x1 / (x1 - x2) * (y2 - y1);
        if (!(r1 > std::fabs(y))) {
            return ZoneNothing;
        }
        if (wasZoneSide) {
            enterTime = previousFix.time;
            exitTime = fix.time;
            AddTrackPoint(previousFix);
            return LineCrossed;
        }
        return LineCrossedBack;
    }
    if (HitTest(fix.position.lon, fix.position.lat)) {
        AddTrackPoint(fix);
        if (IsUnknown(exitTime) && !IsUnknown(enterTime)) {
            return ZoneInside;
        }
        enterTime = fix.time;
        exitTime = UnknownValue;
        return ZoneEntered;
    }
    if (IsUnknown(exitTime) && !IsUnknown(enterTime)) {
        exitTime = previousFix.time;
        return ZoneLeft;
    }
    return ZoneNothing;
}

void CObsZone::AddTrackPoint(const ZoneFix& fix) {
    CZoneTrackPoint entry;
    entry.time = fix.time;
    entry.score = UnknownFloat;
    if (!aat) {
        // Only the time of the latest fix inside counts, at the centre.
        entry.lon = static_cast<float>(lon);
        entry.lat = static_cast<float>(lat);
        m_track[0] = entry;
        m_trackCount = 1;
        return;
    }
    if (m_trackCount >= kMaxTrack) {
        ThinFullTrack();
    }
    entry.lon = static_cast<float>(fix.position.lon);
    entry.lat = static_cast<float>(fix.position.lat);
    m_track[static_cast<std::size_t>(m_trackCount++)] = entry;
}

void CObsZone::ThinFullTrack() {
    double toleranceA = 100.0 * EarthRadiusInv;
    double toleranceB = 200.0 * EarthRadiusInv;
    for (int pass = 0; pass < kMaxThinPasses && m_trackCount > kThinnedTrack; ++pass) {
        ThinTrack(0, m_trackCount - 1, toleranceA, toleranceB);
        // Keep the first entry, the marked ones (their score turned back) and those not yet
        // scored; drop the scored entries the simplification did not need.
        int kept = 0;
        for (int j = 0; j < m_trackCount; ++j) {
            CZoneTrackPoint entry = m_track[static_cast<std::size_t>(j)];
            if (j != 0 && !IsMarked(entry.score)) {
                continue;
            }
            if (IsMarked(entry.score) && entry.score != UnknownFloat) {
                entry.score = -entry.score;
            }
            m_track[static_cast<std::size_t>(kept++)] = entry;
        }
        m_trackCount = kept;
        toleranceA *= 2.0;
        toleranceB *= 2.0;
    }
    // What is still too many are entries never scored (scoring has not run for this zone):
    // every second one gives way, the first and the newest staying, until the track is short
    // again, so that the array never overflows and the thinning is not repeated at every fix.
    while (m_trackCount > kThinnedTrack) {
        const int last = m_trackCount - 1;
        int kept = 1;
        for (int j = 1; j <= last; ++j) {
            if ((last - j) % 2 == 0) {
                m_track[static_cast<std::size_t>(kept++)] = m_track[static_cast<std::size_t>(j)];
            }
        }
        m_trackCount = kept;
    }
}

void CObsZone::ThinTrack(int first, int last, double toleranceA, double toleranceB) {
    first = std::max(first, 0);
    last = std::min(last, m_trackCount - 1);
    while (first < last) {
        const GeoPoint p = TrackPosition(m_track[static_cast<std::size_t>(first)]);
        const GeoPoint q = TrackPosition(m_track[static_cast<std::size_t>(last)]);
        const double c = CosMeanLat(p.lat, q.lat);
        const double chord = AngularDistance(p, q, c);
        int candidate = -1;
        double best = 0.0;
        for (int i = first + 1; i < last; ++i) {
            const GeoPoint x = TrackPosition(m_track[static_cast<std::size_t>(i)]);
            const double value = chord > 0.0 ? std::fabs((p.lat - x.lat) * (q.lon - x.lon) -
                                                         (q.lat - x.lat) * (p.lon - x.lon))
                                             : AngularDistance(x, p, c);
            if (value > best) {
                best = value;
                candidate = i;
            }
        }
        if (candidate < 0) {
            return;
        }
        const double h = chord > 0.0 ? c * best / chord : best;
        const GeoPoint x = TrackPosition(m_track[static_cast<std::size_t>(candidate)]);
        const double dP = AngularDistance(x, p, c);
        const double dQ = AngularDistance(x, q, c);
        if (h < toleranceA || (dP < toleranceB && dQ < toleranceB)) {
            return;
        }
        float& score = m_track[static_cast<std::size_t>(candidate)].score;
        score = -std::fabs(score);
        ThinTrack(first, candidate, toleranceA, toleranceB);
        first = candidate;
    }
}
