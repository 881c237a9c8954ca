#include "navdata/task/TaskPoint.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/io/BinArchive.h"
#include "core/io/FileParser.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/TextFields.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// Angles and lengths of two zones closer than this are the same.
constexpr double kZoneEpsilon = 1e-8;
// The most fields one point text is split into.
constexpr int kTextFields = 100;
// Thousandths of a minute per radian: the unit of the IGC coordinate digits.
constexpr double kThousandthsPerRadian = 180.0 / kPi * 60000.0;

// Auto-names below these distances (metres) are the waypoint's name, then "Near <name>".
constexpr double kAtWaypoint = 100.0;
constexpr double kNearWaypoint = 1000.0;

// Character positions of the IGC C record.
constexpr std::size_t kIgcLatHemisphere = 8;
constexpr std::size_t kIgcLonHemisphere = 17;
constexpr std::size_t kIgcName = 18;

bool Contains(std::wstring_view text, std::wstring_view part) {
    return text.find(part) != std::wstring_view::npos;
}

bool IsControl(wchar_t c) {
    return static_cast<std::uint32_t>(c) < 32;
}

// The name field of the point text. The reader ends an unquoted field at a comma or a control
// character and drops the blanks at its end; a name holding either goes into a field in
// double quotes, which the reader takes whole.
std::wstring NameField(std::wstring_view name) {
    while (!name.empty() && name.back() == L' ') {
        name.remove_suffix(1);
    }
    bool plain = true;
    for (wchar_t c : name) {
        if (c == L',' || IsControl(c)) {
            plain = false;
            break;
        }
    }
    std::wstring field = L"Name=";
    field += name;
    return plain ? field : QuotedField(field);
}

// A digit field of the IGC record, 0 unless it lies wholly inside the line.
double IgcField(std::wstring_view line, std::size_t start, std::size_t length) {
    if (start + length > line.size()) {
        return 0.0;
    }
    return ParseIgcDigits(line, static_cast<int>(start), static_cast<int>(length), 0);
}

bool IsCharAt(std::wstring_view line, std::size_t pos, wchar_t upper) {
    return line.size() > pos && (line[pos] == upper || line[pos] == upper + (L'a' - L'A'));
}

// An IGC coordinate of the point: unknown (or off the globe) as 0.
std::wstring IgcCoordinate(double angle, bool latitude) {
    const double limit = latitude ? kPi / 2.0 : kPi;
    if (IsUnknown(angle) || !std::isfinite(angle) || std::fabs(angle) > limit) {
        angle = 0.0;
    }
    return latitude ? FormatLatitudeFile(angle, false, false)
                    : FormatLongitudeFile(angle, false, false);
}

bool OnGlobe(double lat, double lon) {
    return (IsUnknown(lat) || std::fabs(lat) <= kPi / 2.0) &&
           (IsUnknown(lon) || std::fabs(lon) <= kPi);
}

// The default zone of a point kind in the settings; null for other kinds or without settings.
const CObsZone* DefaultZone(std::int32_t kind) {
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return nullptr;
    }
    switch (kind) {
    case CTaskPoint::kStart:
        return &settings->taskOptions.ozStart;
    case CTaskPoint::kTurnpoint:
        return &settings->taskOptions.ozPoint;
    case CTaskPoint::kFinish:
        return &settings->taskOptions.ozFinish;
    default:
        return nullptr;
    }
}

} // namespace

void CTaskPoint::Reset() {
    kind = kUnclassified;
    autoName = false;
    name.clear();
    reserved = 0.0;
    lat = lon = elev = UnknownValue;
    legAlt = UnknownValue;
    legHeadwind = 0.0;
    zone.Reset();
    reachTime = UnknownValue;
    optLon = optLat = optDist = UnknownValue;
    wpIndex = -1;
    waypoint = nullptr;
    cumDist = legDist = legBearing = UnknownValue;
}

void CTaskPoint::CopyFrom(const CTaskPoint& other, bool withZone) {
    if (&other == this) {
        return;
    }
    kind = other.kind;
    autoName = other.autoName;
    name = other.name;
    reserved = other.reserved;
    lat = other.lat;
    lon = other.lon;
    elev = other.elev;
    if (withZone) {
        zone.CopyFrom(other.zone, true);
    }
    cumDist = other.cumDist;
    legDist = other.legDist;
    legBearing = other.legBearing;
    wpIndex = other.wpIndex;
    waypoint = other.waypoint;
    reachTime = other.reachTime;
    optLat = other.optLat;
    optLon = other.optLon;
    optDist = other.optDist;
}

void CTaskPoint::CopyWhole(const CTaskPoint& other) {
    if (&other == this) {
        return;
    }
    CopyFrom(other, true);
    legAlt = other.legAlt;
    legHeadwind = other.legHeadwind;
    zone.legDist = other.zone.legDist;
    zone.legBearing = other.zone.legBearing;
}

void CTaskPoint::SetFromWaypoint(CWp& wp, bool reset) {
    if (reset) {
        Reset();
    }
    name = wp.name.View();
    zone.lat = wp.lat;
    zone.lon = wp.lon;
    zone.ClearOutline();
    if (!zone.aat) {
        lat = wp.lat;
        lon = wp.lon;
    }
    elev = wp.elev;
    waypoint = &wp;
}

void CTaskPoint::ApplyDefaultZone() {
    if (const CObsZone* defaults = DefaultZone(kind)) {
        zone.CopyFrom(*defaults, false);
    }
    zone.aat = false;
    zone.useDefaults = true;
}

bool CTaskPoint::HasDefaultZone() const {
    const CObsZone reset;
    const CObsZone* defaults = DefaultZone(kind);
    const CObsZone& d = defaults != nullptr ? *defaults : reset;
    const auto near = [](double a, double b) { return std::fabs(a - b) <= kZoneEpsilon; };
    return zone.style == d.style && zone.line == d.line && !zone.aat && zone.r1 == d.r1 &&
           zone.r2 == d.r2 && near(zone.a1, d.a1) && near(zone.a2, d.a2) &&
           near(zone.maxa, d.maxa) &&
           (zone.style != CObsZone::kStyleFixed || near(zone.a12, d.a12));
}

void CTaskPoint::FillTargetData(CTargetData& target) const {
    target.kind = kTargetTaskPoint;
    target.source = this;
    target.name = name;
    target.lat = lat;
    target.lon = lon;
    target.elev = elev;
}

void CTaskPoint::LinkNearestWaypoint(CWpContainer* container) {
    waypoint = nullptr;
    if (container == nullptr) {
        return;
    }
    const int index = container->FindNearest(zone.lon, zone.lat, kLinkRadius, false);
    if (index >= 0) {
        waypoint = container->At(index);
        autoName = false;
    }
}

void CTaskPoint::Describe() {
    std::wstring base;
    switch (kind) {
    case kStart:
        base = LoadStr(45510, L"Start");
        break;
    case kFinish:
        base = LoadStr(45511, L"Finish");
        break;
    default:
        base = LoadStr(45512, L"Point");
        break;
    }
    const CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    const int index =
        waypoints != nullptr ? waypoints->FindNearest(lon, lat, kDescribeRadius, false) : -1;
    const CWp* wp = index >= 0 ? waypoints->At(index) : nullptr;
    double d = UnknownValue;
    double b = UnknownValue;
    if (wp == nullptr || !DistanceBearing(d, b, GeoPoint{wp->lat, wp->lon}, GeoPoint{lat, lon})) {
        name = base;
        return;
    }
    const std::wstring wpName(wp->name.View());
    if (d < kAtWaypoint) {
        name = wpName;
    } else if (d < kNearWaypoint) {
        name = StrPrintf(LoadStr(45513, L"Near %s"), wpName);
    } else {
        name = StrPrintf(LoadStr(45514, L"%s %s from %s"), FormatDistance(d, true),
                         BearingToCompass(b), wpName);
    }
}

// ---- task point text ------------------------------------------------------------------------

std::wstring CTaskPoint::FormatText() const {
    return StrPrintf(L"%s,Lat=%s,Lon=%s,Elev=%s", NameField(name),
                     FormatLatitudeFile(lat, true, false), FormatLongitudeFileReadable(lon),
                     FormatAltitude(L"%.0f", elev, true));
}

bool CTaskPoint::ParseText(std::wstring_view text) {
    Reset();
    CFileParser parser{std::wstring(text), kTextFields};
    if (!parser.ParseLine()) {
        return false;
    }
    return ParseFields(parser);
}

bool CTaskPoint::ParseFields(const CFileParser& parser) {
    bool ok = true;
    ForEachKeyField(
        parser,
        [&](std::wstring_view key, std::wstring_view value) {
            if (Contains(key, L"LAT")) {
                ok = TakeFileCoordinate(ParseLatitudeFile, value, lat) && ok;
            } else if (Contains(key, L"LON")) {
                ok = TakeFileCoordinate(ParseLongitudeFile, value, lon) && ok;
            } else if (Contains(key, L"NAME")) {
                name = value;
            } else if (Contains(key, L"ELEV")) {
                elev = StoredLengthOr(value, elev);
            }
        },
        0);
    return ok;
}

// ---- IGC C record ---------------------------------------------------------------------------

std::wstring CTaskPoint::FormatIgcC() const {
    return L"C" + IgcCoordinate(lat, true) + IgcCoordinate(lon, false) + codec::BlankControls(name);
}

void CTaskPoint::ParseIgcC(std::wstring_view line) {
    double latitude =
        (IgcField(line, 1, 2) * 60000.0 + IgcField(line, 3, 2) * 1000.0 + IgcField(line, 5, 3)) /
        kThousandthsPerRadian;
    if (IsCharAt(line, kIgcLatHemisphere, L'S')) {
        latitude = -latitude;
    }
    double longitude =
        (IgcField(line, 9, 3) * 60000.0 + IgcField(line, 12, 2) * 1000.0 + IgcField(line, 14, 3)) /
        kThousandthsPerRadian;
    if (IsCharAt(line, kIgcLonHemisphere, L'W')) {
        longitude = -longitude;
    }
    // Two digits of degrees and of minutes reach beyond the globe; such a place is unknown.
    lat = std::fabs(latitude) <= kPi / 2.0 ? latitude : UnknownValue;
    lon = std::fabs(longitude) <= kPi ? longitude : UnknownValue;
    name = line.size() > kIgcName ? std::wstring(line.substr(kIgcName)) : std::wstring();
}

// ---- recovery record ------------------------------------------------------------------------

bool CTaskPoint::WriteBinary(CBinArchive& archive) const {
    archive.Write32(kind);
    archive.WriteString(name);
    for (double v : {reserved, lat, lon, elev, cumDist, legDist, legBearing, legAlt, reachTime,
                     optLon, optLat, optDist}) {
        archive.WriteDouble(v);
    }
    archive.Write8(autoName ? 1 : 0);
    archive.WriteDouble(legHeadwind);
    zone.WriteBinary(archive);
    return archive.IsOk();
}

bool CTaskPoint::ReadBinary(CBinArchive& archive) {
    Reset();
    archive.Read32(kind);
    archive.ReadString(name);
    for (double* v : {&reserved, &lat, &lon, &elev, &cumDist, &legDist, &legBearing, &legAlt,
                      &reachTime, &optLon, &optLat, &optDist}) {
        archive.ReadDouble(*v);
    }
    std::uint8_t flag = 0;
    if (archive.Read8(flag)) {
        autoName = flag != 0;
    }
    archive.ReadDouble(legHeadwind);
    bool sound = archive.IsOk() && OnGlobe(lat, lon) && OnGlobe(optLat, optLon);
    for (double v : {reserved, lat, lon, elev, cumDist, legDist, legBearing, legAlt, reachTime,
                     optLon, optLat, optDist, legHeadwind}) {
        sound = sound && std::isfinite(v);
    }
    if (!sound) {
        archive.SetFailed();
    }
    if (!sound || !zone.ReadBinary(archive)) {
        Reset();
        return false;
    }
    return true;
}
