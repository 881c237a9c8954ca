// The conversions behind VolkLink's data exports: the flight directory and the flights through
// the recorder's record stream, and the database image through its tables (CVolkDatabase) to
// and from the zmp and IGC declaration texts that the navigation code reads and writes.

#include "drivers/volklink/VolkFormat.h"

#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/io/FileParser.h"
#include "core/text/Format.h"
#include "core/types/Unknown.h"
#include "drivers/volklink/format/VolkDatabase.h"
#include "drivers/volklink/format/VolkDirectory.h"
#include "drivers/volklink/format/VolkFlight.h"
#include "drivers/volklink/format/VolkPointRecord.h"
#include "navdata/igc/Declaration.h"
#include "navdata/routes/Rte.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/ObsZone.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "navdata/task/TextFields.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/os/CodePage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

namespace volk {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kWaypointHeader[] = "name,lat,lon,style";
constexpr char kRoutesMarker[] = "-------Related Tasks------";
// The takeoff and landing, which the logger does not keep: an empty field, which no waypoint's
// name can be taken for (a logger's memory may hold any name, "???" too).
constexpr char kUnknownEnd[] = "\"\"";
constexpr double kUnitsPerDegree = 60000.0;
// A zone's half-angle of a full circle, within this much (radians), makes a cylinder.
constexpr double kCylinderTolerance = 1e-5;
// The zone sizes the logger's nibbles hold: 1-15 units of 100 m (cylinder) and 1000 m
// (sector); a line is i x j km with i and j from 1 to 15.
constexpr double kCylinderUnit = 100.0;
constexpr double kSectorUnit = 1000.0;
constexpr double kLineUnit = 500.0; // R1 is half the line: 500 m per km of line
constexpr long kMaxNibble = 15;
constexpr long kMaxLineKm = kMaxNibble * kMaxNibble;
constexpr int kNoDirection = 360;
// The route record's name field: a longer name is cut there, so a name is judged blank or
// not by what the logger keeps of it.
constexpr std::size_t kRouteNameLength = 14;
constexpr std::size_t kPilotLength = 64;
constexpr std::size_t kGliderTypeLength = 12;
constexpr std::size_t kGliderIdLength = 7;
constexpr std::size_t kCompetitionIdLength = 3;
constexpr std::size_t kCompetitionClassLength = 12;

// ---- the logger's names in the texts --------------------------------------------------------

// A text of the logger for one line of ours: its control characters blanked.
std::string LineSafe(const std::string& text) {
    return plat::WideToAnsi(codec::BlankControls(plat::AnsiToWide(text)));
}

// A name as one field of a zmp line: quoted where the reader needs it.
std::string ZmpField(const std::string& text) {
    return plat::WideToAnsi(CsvField(codec::BlankControls(plat::AnsiToWide(text))));
}

// ---- waypoint types and zmp styles ------------------------------------------------------------

// The zmp file's style number of a logger waypoint type.
int FileStyleOfType(int type) {
    switch (type) {
    case 1:
    case 3:
        return 4;
    case 4:
    case 5:
        return 3;
    case 6:
    case 7:
        return 6;
    default:
        return 1;
    }
}

// The logger's waypoint type of a waypoint style as the container keeps it (the zmp file's
// styles 3 and 5, 4 and 6 are these internal styles).
int TypeOfStyle(std::int32_t style) {
    switch (style) {
    case kWpStyleOutlanding:    // file style 3
    case kWpStyleSolidAirfield: // file style 5
        return 5;
    case kWpStyleGliderSite: // file style 4
        return 1;
    case kWpStyleMountainPass: // file style 6
        return 7;
    default:
        return 0;
    }
}

// ---- from the image to the texts ----------------------------------------------------------------

double Radians(float degrees) {
    return static_cast<double>(degrees) * kRadiansPerDegree;
}

// A position the logger's fields can hold (up to 139 degrees) but no place has: such a
// waypoint is left out of the texts, the reader would refuse its line.
bool OnGlobe(const CVolkWaypoint& wp) {
    return std::fabs(wp.lat) <= 90.0f && std::fabs(wp.lon) <= 180.0f;
}

std::string WaypointLine(const CVolkWaypoint& wp) {
    std::string line = ZmpField(wp.name);
    line += ',';
    line += plat::WideToAnsi(FormatLatitudeFile(Radians(wp.lat), true, false));
    line += ',';
    line += plat::WideToAnsi(FormatLongitudeFileReadable(Radians(wp.lon)));
    line += ',';
    line += std::to_string(FileStyleOfType(wp.type));
    line += kLineEnd;
    return line;
}

// A name the zmp reader takes for none: blanks and control characters only.
bool ReadsAsNoName(const std::string& name) {
    const std::wstring wide = codec::BlankControls(plat::AnsiToWide(name));
    return codec::Trim(std::wstring_view(wide), codec::Blanks::CSpace).empty();
}

// The point line of a route's own point: its position, which the route line cannot name, and
// its name when the listed waypoint the route line finds is spelt otherwise.
std::string PointLine(int index, const CVolkWaypoint& wp, bool withName) {
    std::string line = "Point=" + std::to_string(index);
    if (withName) {
        line += ',' + ZmpField("Name=" + wp.name);
    }
    return line + ",Lat=" + plat::WideToAnsi(FormatLatitudeFile(Radians(wp.lat), true, false)) +
           ",Lon=" + plat::WideToAnsi(FormatLongitudeFileReadable(Radians(wp.lon))) + kLineEnd;
}

std::int64_t Units(float degrees) {
    return std::llround(static_cast<double>(degrees) * kUnitsPerDegree);
}

// "C" and the point's position and name, as the logger's declaration has it.
std::string CLine(const CVolkWaypoint& wp) {
    return "C" + CVolkPointRecord::IgcLatitude(Units(wp.lat)) +
           CVolkPointRecord::IgcLongitude(Units(wp.lon)) + LineSafe(wp.name);
}

// The zone of a declared point in the text of an "OZ=" line.
std::string ZoneText(const CVolkDeclaredPoint& p) {
    std::string text;
    if (p.line) {
        // R1 is half the line's length: km x 500 m, always whole metres.
        text = "Line=True,R1=" + std::to_string(p.lineLength * 500u) + ".0m,";
    } else if (p.cylinderRadius > 0) {
        text = "A1=180,R1=" + std::to_string(p.cylinderRadius * 100u) + "m,";
    } else {
        text = "A1=45,R1=" + std::to_string(p.sectorRadius * 1000u) + "m,";
    }
    if (p.direction == kNoDirection) {
        text += "Style=1";
    } else {
        text += "A12=" + std::to_string(p.direction) + ",Style=0";
    }
    return text;
}

bool Unpacked(std::span<const std::uint8_t> image, CVolkDatabase& db) {
    return image.size() == CVolkDatabase::kImageSize && UnpackVolkDatabase(image, db);
}

// ---- from the texts to the image
// ------------------------------------------------------------------

// The first characters of a text, in the system code page, with its control characters blanked
// as every text read from the logger blanks them: what the logger stores reads back as sent.
std::string Cut(std::wstring_view text, std::size_t length) {
    return plat::WideToAnsi(codec::BlankControls(text.substr(0, std::min(text.size(), length))));
}

// A waypoint of the container as the logger stores it; false for one without a position,
// which the logger cannot hold.
bool ToLogger(const CWp& wp, CVolkWaypoint& out) {
    if (!IsKnown(wp.lat) || !IsKnown(wp.lon) || std::fabs(wp.lat) > std::numbers::pi / 2 ||
        std::fabs(wp.lon) > std::numbers::pi) {
        return false;
    }
    // The zmp reader takes a name without blanks at either end, those of blanked controls too.
    const std::wstring name = codec::BlankControls(wp.name.View());
    out.name = Cut(codec::Trim(std::wstring_view(name), codec::Blanks::CSpace),
                   CVolkPointRecord::kNameLength);
    out.lat = static_cast<float>(wp.lat * kDegreesPerRadian);
    out.lon = static_cast<float>(wp.lon * kDegreesPerRadian);
    out.type = TypeOfStyle(wp.style);
    return true;
}

// The zmp text into the containers; false when it cannot be loaded.
bool LoadZmp(std::string_view text, CWpContainer& waypoints) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    int error = 0;
    return waypoints.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error);
}

// The zone the drivers give a task point whose declaration names none: a 3000 m sector of 45
// degrees oriented by the point's kind (start to the next point, finish to the previous one,
// symmetric at a turnpoint).
void DefaultZone(CObsZone& zone, std::int32_t style) {
    zone.Reset();
    zone.style = style;
    zone.a1 = std::numbers::pi / 4;
    zone.r1 = 3000;
}

// The number of units nearest to a size, within what the logger holds. A size of 0 stays 0 (the
// declaration read back says R1=0m, which comes back as 0); any other size is at least one unit,
// so that a small zone never turns into none.
unsigned ZoneUnits(int metres, double unit, long most) {
    if (metres <= 0) {
        return 0;
    }
    return static_cast<unsigned>(std::clamp(std::lround(metres / unit), 1L, most));
}

bool LineLengthFits(long km) {
    for (long i = 1; i <= kMaxNibble; ++i) {
        if (km % i == 0 && km / i <= kMaxNibble) {
            return true;
        }
    }
    return false;
}

// The line length nearest to R1 that the logger holds (a product of two nibbles); between two
// as near, the longer. A length of 0 stays 0, as a zone size does.
unsigned LineKm(int r1) {
    if (r1 <= 0) {
        return 0;
    }
    const long wanted = std::clamp(std::lround(r1 / kLineUnit), 1L, kMaxLineKm);
    for (long step = 0;; ++step) {
        if (wanted + step <= kMaxLineKm && LineLengthFits(wanted + step)) {
            return static_cast<unsigned>(wanted + step);
        }
        if (wanted - step >= 1 && LineLengthFits(wanted - step)) {
            return static_cast<unsigned>(wanted - step);
        }
    }
}

CVolkDeclaredPoint DeclaredPoint(const CTaskPoint& point) {
    CVolkDeclaredPoint p;
    p.point.name = Cut(point.name, CVolkPointRecord::kNameLength);
    p.point.lat = IsKnown(point.lat) ? static_cast<float>(point.lat * kDegreesPerRadian) : 0.0f;
    p.point.lon = IsKnown(point.lon) ? static_cast<float>(point.lon * kDegreesPerRadian) : 0.0f;
    p.point.type = 0;
    const CObsZone& zone = point.zone;
    if (zone.style != CObsZone::kStyleFixed || !std::isfinite(zone.a12)) {
        p.direction = kNoDirection;
    } else {
        // The logger keeps a direction within one turn (in steps of 2 degrees).
        const double degrees = std::fmod(std::round(zone.a12 * kDegreesPerRadian), 360.0);
        p.direction = static_cast<int>(degrees < 0 ? degrees + 360.0 : degrees);
    }
    // The logger keeps the nearest size it can hold; the declaration read back shows that size.
    const int r1 = std::max(zone.r1, 0);
    if (zone.line) {
        p.line = true;
        p.lineLength = LineKm(r1);
    } else if (std::fabs(zone.a1 - std::numbers::pi) < kCylinderTolerance) {
        p.cylinderRadius = ZoneUnits(r1, kCylinderUnit, kMaxNibble);
    } else {
        p.sectorRadius = ZoneUnits(r1, kSectorUnit, kMaxNibble);
    }
    return p;
}

// A declaration field the text gives, as its H line will read back (controls blanked, no blanks
// at either end, also after the cut); an empty one keeps the logger's.
void TakeField(const std::wstring& text, std::size_t length, std::string& field) {
    const std::wstring blanked = codec::BlankControls(text);
    std::wstring_view value = codec::Trim(std::wstring_view(blanked), codec::Blanks::CSpace);
    value = codec::Trim(value.substr(0, std::min(value.size(), length)), codec::Blanks::CSpace);
    if (!value.empty()) {
        field = Cut(value, length);
    }
}

ImageEdit Packed(const CVolkDatabase& db, std::vector<std::uint8_t>& newImage) {
    newImage = PackVolkDatabase(db);
    return ImageEdit::Done;
}

} // namespace

std::wstring ListKey(const std::string& name) {
    const std::wstring wide = codec::BlankControls(plat::AnsiToWide(name));
    std::wstring key(codec::Trim(std::wstring_view(wide), codec::Blanks::CSpace));
    for (wchar_t& c : key) {
        c = codec::UnicodeLower(c);
    }
    return key;
}

bool FlightListFromDirectory(std::span<const std::uint8_t> directory, std::string& listText,
                             int& entryCount) {
    std::vector<CVolkDirEntry> entries;
    if (!DecodeVolkDirectory(directory, entries) || entries.empty() ||
        entries.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    listText = VolkFlightListText(entries);
    entryCount = static_cast<int>(entries.size());
    return true;
}

bool IgcFromFlight(std::span<const std::uint8_t> flight, std::string& igc) {
    return ConvertVolkFlight(flight, igc);
}

bool WaypointTextFromImage(std::span<const std::uint8_t> image, std::string& text) {
    CVolkDatabase db;
    if (!Unpacked(image, db)) {
        return false;
    }
    text = std::string(kWaypointHeader) + kLineEnd;
    for (const CVolkWaypoint& wp : db.waypoints) {
        if (OnGlobe(wp)) {
            text += WaypointLine(wp);
        }
    }
    return true;
}

bool RouteTextFromImage(std::span<const std::uint8_t> image, std::string& text) {
    CVolkDatabase db;
    if (!Unpacked(image, db)) {
        return false;
    }
    text = std::string(kWaypointHeader) + kLineEnd;
    // The list holds the first point of each name; the reader gives every route point of that
    // name this waypoint.
    std::map<std::wstring, CVolkWaypoint> listed;
    for (const CVolkRoute& route : db.routes) {
        for (const CVolkWaypoint& wp : route.points) {
            if (OnGlobe(wp) && listed.emplace(ListKey(wp.name), wp).second) {
                text += WaypointLine(wp);
            }
        }
    }
    text += std::string(kRoutesMarker) + kLineEnd;
    for (const CVolkRoute& route : db.routes) {
        // Takeoff and landing are not known to the logger.
        text += ZmpField(route.name) + ',' + kUnknownEnd + ',';
        // A point without a name reads as a missing one from its empty field, and a point that
        // differs from the listed waypoint of its name (its position, its spelling or its type:
        // two waypoints of one name in the logger) would read as that waypoint: a point line
        // keeps it, at its index in the route read (the takeoff is 0).
        std::string pointLines;
        int index = 1;
        for (const CVolkWaypoint& wp : route.points) {
            if (OnGlobe(wp)) {
                text += ZmpField(wp.name) + ',';
                if (ReadsAsNoName(wp.name)) {
                    pointLines += PointLine(index, wp, false);
                } else if (const auto first = listed.find(ListKey(wp.name));
                           first != listed.end() &&
                           WaypointLine(first->second) != WaypointLine(wp)) {
                    pointLines += PointLine(index, wp, first->second.name != wp.name);
                }
                ++index;
            }
        }
        // An empty last field alone would read as a comma at the end of the line: the comma
        // after it keeps the landing's place.
        text += std::string(kUnknownEnd) + ',' + kLineEnd + pointLines;
    }
    return true;
}

bool DeclarationTextFromImage(std::span<const std::uint8_t> image, std::string& text) {
    CVolkDatabase db;
    if (!Unpacked(image, db)) {
        return false;
    }
    const CVolkDeclaration& d = db.declaration;
    const std::size_t count = std::min<std::size_t>(d.turnpoints.size(), 12);
    char header[40];
    std::snprintf(header, sizeof header, "C0000000000000000000000%02d", static_cast<int>(count));
    const std::vector<std::string> lines = {
        "HFPLTPILOT:" + LineSafe(d.pilot),
        "HFGTYGLIDERTYPE:" + LineSafe(d.gliderType),
        "HFGIDGLIDERID:" + LineSafe(d.gliderId),
        "HFCIDCOMPETITIONID:" + LineSafe(d.competitionId),
        "HFCCLCOMPETITIONCLASS:" + LineSafe(d.competitionClass),
        header,
        CLine(d.takeoff.point),
        CLine(d.start.point),
    };
    text.clear();
    for (const std::string& line : lines) {
        text += line + kLineEnd;
    }
    for (std::size_t i = 0; i < count; ++i) {
        text += CLine(d.turnpoints[i].point) + kLineEnd;
    }
    text += CLine(d.finish.point) + kLineEnd;
    text += "C0000000N00000000E";
    text += std::string(kLineEnd) + "OZ=-1," + ZoneText(d.start);
    // Every turnpoint gets its zone line, one of size 0 too: a turnpoint without one would go up
    // again with the default zone, and a download followed by an upload would change the logger.
    for (std::size_t i = 0; i < count; ++i) {
        text += kLineEnd + ("OZ=" + std::to_string(i)) + ',' + ZoneText(d.turnpoints[i]);
    }
    text += kLineEnd + ("OZ=" + std::to_string(count)) + ',' + ZoneText(d.finish);
    return true;
}

ImageEdit ImageWithWaypoints(std::span<const std::uint8_t> image, std::string_view text,
                             std::vector<std::uint8_t>& newImage) {
    CVolkDatabase db;
    if (!Unpacked(image, db)) {
        return ImageEdit::BadImage;
    }
    CWpContainer waypoints(L"LocWpt");
    if (!LoadZmp(text, waypoints)) {
        return ImageEdit::BadText;
    }
    db.waypoints.clear();
    for (int i = 0; i < waypoints.GetCount(); ++i) {
        CVolkWaypoint wp;
        const CWp* source = waypoints.At(i);
        if (source != nullptr && ToLogger(*source, wp)) {
            db.waypoints.push_back(wp);
            if (db.waypoints.size() == CVolkDatabase::kMaxWaypoints) {
                break;
            }
        }
    }
    return Packed(db, newImage);
}

ImageEdit ImageWithRoutes(std::span<const std::uint8_t> image, std::string_view text,
                          std::vector<std::uint8_t>& newImage) {
    CVolkDatabase db;
    if (!Unpacked(image, db)) {
        return ImageEdit::BadImage;
    }
    CWpContainer waypoints(L"LocWpt");
    CRteContainer routes(L"LocRte");
    waypoints.SetRteContainer(&routes);
    routes.SetWpContainer(&waypoints);
    if (!LoadZmp(text, waypoints)) {
        return ImageEdit::BadText;
    }
    db.routes.clear();
    const int count = std::min(routes.GetCount(), static_cast<int>(CVolkDatabase::kMaxRoutes));
    for (int r = 0; r < count; ++r) {
        const CRte* source = routes.At(r);
        if (source == nullptr) {
            continue;
        }
        CVolkRoute route;
        route.name = Cut(source->name, kRouteNameLength);
        // The logger gives a name back without its blanks at the end: one of blanks only
        // (blanked control characters too) would come back as none, and a route without a name
        // or points would be a blank line in the text, which reads as no route at all.
        if (route.name.find_first_not_of(' ') == std::string::npos) {
            char name[24];
            std::snprintf(name, sizeof name, "ROUTE #%03d", r);
            route.name = name;
        }
        // The takeoff and landing of a route read from the logger are missing: nothing to keep.
        for (int i = 0; i < source->GetCount(); ++i) {
            CVolkWaypoint wp;
            const CWp* point = source->GetPoint(i);
            if (point != nullptr && ToLogger(*point, wp)) {
                route.points.push_back(wp);
                if (route.points.size() == CVolkDatabase::kRoutePoints) {
                    break;
                }
            }
        }
        db.routes.push_back(std::move(route));
    }
    return Packed(db, newImage);
}

ImageEdit ImageWithDeclaration(std::span<const std::uint8_t> image, std::string_view text,
                               std::vector<std::uint8_t>& newImage) {
    CVolkDatabase db;
    if (!Unpacked(image, db)) {
        return ImageEdit::BadImage;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return ImageEdit::BadText;
    }
    CTask task(L"LclTask");
    CDeclaration record;
    task.ReadIgcDeclaration(plat::AnsiToWide(text), &record);

    CVolkDeclaration& d = db.declaration;
    TakeField(record.plt, kPilotLength, d.pilot);
    TakeField(record.ccl, kCompetitionClassLength, d.competitionClass);
    TakeField(record.cid, kCompetitionIdLength, d.competitionId);
    TakeField(record.gty, kGliderTypeLength, d.gliderType);
    TakeField(record.gid, kGliderIdLength, d.gliderId);
    // A takeoff without a position (a text without C records) keeps the logger's.
    if (IsKnown(task.takeoff.lat) && IsKnown(task.takeoff.lon)) {
        const CVolkDeclaredPoint takeoff = DeclaredPoint(task.takeoff);
        d.takeoff.point = takeoff.point;
    }
    const int points = task.GetCount();
    if (points >= 2) {
        for (int i = 0; i < points; ++i) {
            CTaskPoint& point = *task.GetPoint(i);
            if (point.zone.useDefaults) {
                DefaultZone(point.zone, i == 0            ? CObsZone::kStyleNext
                                        : i == points - 1 ? CObsZone::kStylePrevious
                                                          : CObsZone::kStyleSymmetric);
            }
        }
        d.start = DeclaredPoint(*task.GetPoint(0));
        d.finish = DeclaredPoint(*task.GetPoint(points - 1));
        d.turnpoints.clear();
        for (int i = 1; i < points - 1 && d.turnpoints.size() < CVolkDeclaration::kMaxTurnpoints;
             ++i) {
            d.turnpoints.push_back(DeclaredPoint(*task.GetPoint(i)));
        }
    }
    return Packed(db, newImage);
}

VolkConversions FormatConversions() {
    VolkConversions c;
    c.flightList = FlightListFromDirectory;
    c.igc = IgcFromFlight;
    c.waypointText = WaypointTextFromImage;
    c.routeText = RouteTextFromImage;
    c.declarationText = DeclarationTextFromImage;
    c.withWaypoints = ImageWithWaypoints;
    c.withRoutes = ImageWithRoutes;
    c.withDeclaration = ImageWithDeclaration;
    return c;
}

} // namespace volk
