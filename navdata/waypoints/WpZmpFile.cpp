// The zmp waypoint file: comma-separated text in the system code page with a header line that
// names the columns, one line per waypoint, and the related tasks (the routes) behind a marker
// line. Also the container's Load and Save, which choose this file or the XML one by the
// extension, and the texts of the file errors.
//
//   name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc
//   "Buochs",LSZC,CH,4658.450N,00823.950E,450.0m,5,60,2000.0m,"119.625","Airfield"
//   -----Related Tasks-----
//   "Triangle","","Buochs","Brienz","Buochs","",
//   Options,TaskTime=5400s
//   ObsZone=0,Style=2,R1=1.000km,...
//
// The column names are those of the SeeYou waypoint files, with their aliases, so that such
// files load too.

#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/io/FileHelpers.h"
#include "core/io/FileParser.h"
#include "core/io/WidePath.h"
#include "core/io/WriteBuffer.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrBuffer.h"
#include "core/types/Unknown.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/ObsZone.h"
#include "navdata/task/TextFields.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpMessages.h"
#include "platform/os/File.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <unordered_map>

std::int32_t WpStyleFromZmp(std::int32_t fileStyle) {
    switch (fileStyle) {
    case 1:
        return kWpStyleWaypoint;
    case 2:
        return kWpStyleGrassAirfield;
    case 3:
        return kWpStyleOutlanding;
    case 4:
        return kWpStyleGliderSite;
    case 5:
        return kWpStyleSolidAirfield;
    case 6:
        return kWpStyleMountainPass;
    case 7:
        return kWpStyleMountainTop;
    default:
        return fileStyle >= 8 && fileStyle <= 17 ? fileStyle : kWpStyleUnknown;
    }
}

std::int32_t WpStyleToZmp(std::int32_t style) {
    for (std::int32_t file = 1; file <= 17; ++file) {
        if (WpStyleFromZmp(file) == style) {
            return file;
        }
    }
    return 0;
}

bool WpStyleHasRunway(std::int32_t style) {
    return style >= kWpStyleGrassAirfield && style <= kWpStyleSolidAirfield;
}

namespace {

// The most fields of one line.
constexpr int kZmpFields = 100;
constexpr wchar_t kMarkerLine[] = L"-----Related Tasks-----";
// What a line must contain (ignoring case) to be the marker.
constexpr wchar_t kMarker[] = L"-RELATED TASKS-";
constexpr wchar_t kHeaderLine[] = L"name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc";
// How earlier files (and other programs) name a route point that is not known, mostly the
// takeoff and the landing. This program writes such a point as an empty field, which cannot be
// mistaken for a waypoint's name.
constexpr wchar_t kOldMissingPoint[] = L"???";
constexpr wchar_t kOptionsPrefix[] = L"Options";
constexpr wchar_t kZonePrefix[] = L"ObsZone";
// The most zones one file gives its routes (each with its kept track is a few KiB); the zone
// lines beyond are ignored, so that a hostile file cannot claim all memory.
constexpr int kMaxFileZones = 10000;

enum Column {
    kName,
    kCode,
    kCountry,
    kLat,
    kLon,
    kElev,
    kStyle,
    kRwdir,
    kRwlen,
    kFreq,
    kDesc,
    kColumnCount
};

struct HeaderName {
    const wchar_t* text;
    Column column;
};

constexpr HeaderName kHeaderNames[] = {
    {L"name", kName},       {L"title", kName},     {L"code", kCode},        {L"country", kCountry},
    {L"lat", kLat},         {L"latitude", kLat},   {L"lon", kLon},          {L"longitude", kLon},
    {L"elev", kElev},       {L"elevation", kElev}, {L"style", kStyle},      {L"rwdir", kRwdir},
    {L"direction", kRwdir}, {L"rwlen", kRwlen},    {L"length", kRwlen},     {L"freq", kFreq},
    {L"frequency", kFreq},  {L"desc", kDesc},      {L"description", kDesc},
};

// The field index of each column; -1 when the header does not name it.
using ColumnMap = std::array<int, kColumnCount>;

ColumnMap MapHeader(const CFileParser& parser) {
    ColumnMap columns;
    columns.fill(-1);
    for (int i = 0; i < parser.GetFieldCount(); ++i) {
        const std::wstring field = parser.GetFieldText(i);
        std::wstring name(codec::Trim(std::wstring_view(field), codec::Blanks::CSpace));
        for (wchar_t& c : name) {
            c = codec::AsciiLower(c);
        }
        for (const HeaderName& known : kHeaderNames) {
            if (name == known.text && columns[known.column] < 0) {
                columns[known.column] = i;
            }
        }
    }
    return columns;
}

bool IsBlankRecord(const CFileParser& parser) {
    for (int i = 0; i < parser.GetFieldCount(); ++i) {
        if (parser.GetFieldLength(i) > 0) {
            return false;
        }
    }
    return true;
}

// A line of the related tasks with nothing in it. A line of empty fields is not one: it is a
// route without a name whose points are missing or known by their point lines alone, and the
// writer gives such a route so.
bool IsEmptySectionLine(const CFileParser& parser) {
    return parser.GetFieldCount() <= 1 && IsBlankRecord(parser);
}

// The marker line holds the marker in its first field and nothing else: a waypoint whose name
// or description quotes the marker (its line has a style at least) does not end the list.
bool IsMarkerRecord(const CFileParser& parser) {
    if (parser.GetFieldCount() < 1 ||
        codec::AsciiUpper(parser.GetFieldText(0)).find(kMarker) == std::wstring::npos) {
        return false;
    }
    for (int i = 1; i < parser.GetFieldCount(); ++i) {
        if (parser.GetFieldLength(i) > 0) {
            return false;
        }
    }
    return true;
}

enum class SectionLine { Route, Options, Zone, Point };

// Lines of the related tasks: "Options", "ObsZone=<n>", "Point=<n>" (any case), or a route.
// number gets the integer after "=" of a zone or point line (fallback when it does not parse).
SectionLine Classify(const CFileParser& parser, int fallback, int& number) {
    const std::wstring first = codec::AsciiUpper(
        codec::Trim(std::wstring_view(parser.GetFieldText(0)), codec::Blanks::CSpace));
    const std::wstring_view text(first);
    SectionLine kind = SectionLine::Route;
    std::wstring_view rest;
    if (text == L"OPTIONS") {
        return SectionLine::Options;
    }
    if (text.starts_with(L"OBSZONE=")) {
        kind = SectionLine::Zone;
        rest = text.substr(8);
    } else if (text.starts_with(L"POINT=")) {
        kind = SectionLine::Point;
        rest = text.substr(6);
    } else {
        return SectionLine::Route;
    }
    bool err = false;
    number = ParseInt(rest, err);
    if (err || rest.empty()) {
        number = fallback;
    }
    return kind;
}

// A numeric field as the reader takes it: trimmed and upper-cased; empty means unknown.
std::wstring NumberText(const CFileParser& parser, int index) {
    return codec::UnicodeUpper(
        codec::Trim(std::wstring_view(parser.GetFieldText(index)), codec::Blanks::CSpace));
}

// The value as the file stores it, in single precision; false for a value beyond it.
bool SinglePrecision(double& value) {
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
        return false;
    }
    value = static_cast<double>(static_cast<float>(value));
    return std::isfinite(value);
}

// The waypoints by name, ignoring case as FindByName does: the first of equal names wins.
class NameIndex {
public:
    explicit NameIndex(const CWpContainer& waypoints) {
        for (int i = 0; i < waypoints.GetCount(); ++i) {
            if (CWp* wp = waypoints.At(i)) {
                m_map.emplace(Key(wp->name.View()), wp);
            }
        }
    }
    CWp* Find(std::wstring_view name) const {
        const auto it = m_map.find(Key(name));
        return it != m_map.end() ? it->second : nullptr;
    }

private:
    static std::wstring Key(std::wstring_view name) {
        std::wstring key(name);
        for (wchar_t& c : key) {
            c = codec::UnicodeLower(c);
        }
        return key;
    }
    std::unordered_map<std::wstring, CWp*> m_map;
};

// A count as a pool size: the spare added, within int.
int PoolSize(int spare, long long count) {
    return static_cast<int>(std::clamp<long long>(std::max(spare, 0) + count, 0, INT_MAX));
}

// The text of a waypoint line's text column: nothing for an empty one; in quotes where asked
// or where the reader needs them.
std::wstring TextField(std::wstring_view text, bool quoted) {
    if (text.empty()) {
        return {};
    }
    return quoted ? QuotedField(text) : CsvField(text);
}

// "%.1fm"; empty when unknown.
std::wstring LengthField(double metres) {
    return IsKnown(metres) ? StrPrintf(L"%.1fm", metres) : std::wstring();
}

// Whole degrees, rounded half up; a direction beyond the range of the number is written as the
// same direction within one turn.
std::wstring DirectionField(double radians) {
    if (!IsKnown(radians)) {
        return {};
    }
    double degrees = RoundHalfUp(radians * kDegreesPerRadian);
    if (!(std::fabs(degrees) <= INT_MAX)) {
        degrees = RoundHalfUp(ModFloor(radians * kDegreesPerRadian, 360.0));
    }
    return StrPrintf(L"%d", static_cast<int>(degrees));
}

} // namespace

std::wstring CWpContainer::FileErrorText(int error, std::wstring_view path) {
    struct ErrorText {
        int id;
        const wchar_t* text;
    };
    static constexpr ErrorText kTexts[] = {
        {kErrorOpen, L"Failed to open file \"%s\" (%d)!"},
        {kErrorScan, L"Error scanning file \"%s\" (%d)!"},
        {kErrorEmpty, L"File \"%s\" is empty (%d)!"},
        {kErrorParse, L"Error parsing file \"%s\" (%d)!"},
        {kErrorMissing, L"File \"%s\" does not exist (%d)!"},
        {kErrorNotSupported, L"File \"%s\" not supported (%d)!"},
        {kErrorSave, L"Failed to save file \"%s\" (%d)!"},
    };
    for (const ErrorText& entry : kTexts) {
        if (entry.id == error) {
            return StrPrintf(LoadStr(static_cast<unsigned>(entry.id), entry.text), path, error);
        }
    }
    return StrPrintf(LoadStr(kErrorOpen, kTexts[0].text), path, error);
}

// ---- reading ----------------------------------------------------------------------------------

void CWpContainer::MakeFresh(CWp& wp) {
    wp.flags = 0;
    wp.FreeStrings();
    wp.name.Clear();
    wp.country.Clear();
    wp.code.Clear();
    wp.desc.Clear();
    wp.freq.Clear();
    wp.style = kWpStyleUnknown;
    wp.lat = UnknownValue;
    wp.lon = UnknownValue;
    wp.elev = UnknownValue;
    wp.rwdir = UnknownValue;
    wp.rwlen = UnknownValue;
    wp.refDist = UnknownValue;
    wp.SetNav(WpNavValues{});
}

void CWpContainer::StartRead() {
    AllocSlots(SpareSlots());
    // The records went first: their shared texts lay in the block.
    m_strings.reset();
    m_modified = false;
    if (m_routes != nullptr) {
        m_routes->AllocSlots(CRteContainer::SpareSlots());
        m_routes->SetModified(false);
    }
}

CWp* CWpContainer::NextFresh() {
    CWp* wp = m_pool.PeekFresh();
    if (wp != nullptr) {
        MakeFresh(*wp);
    }
    return wp;
}

void CWpContainer::Accept(CWp& wp) {
    m_pool.TakeFresh();
    CZelList::Add(&wp);
}

bool CWpContainer::LoadZmpFromBuffer(const void* data, int length, int& error) {
    error = 0;
    if (data == nullptr || length <= 0) {
        return false;
    }
    return ReadZmp(std::wstring(), error, data, length);
}

namespace {

// A name field as the writer would give it back: without blanks at either end.
std::u16string_view TrimmedName(const CFileParser& parser, int index) {
    const std::u16string_view field(parser.GetField(index),
                                    static_cast<std::size_t>(parser.GetFieldLength(index)));
    return codec::Trim(field, codec::Blanks::CSpace);
}

// One waypoint line into a fresh record; false when a number did not parse (the line is
// dropped).
bool ReadWaypointLine(const CFileParser& parser, const ColumnMap& columns, CStrBuffer& strings,
                      CWp& wp) {
    wp.flags |= CWp::kSharedStrings;
    const auto text = [&](Column column, CWpText& field) {
        const int i = columns[column];
        if (i >= 0) {
            field.Share(strings.AddString(parser.GetField(i), parser.GetFieldLength(i)));
        }
    };
    // The writer gives a name without blanks at either end (the display name): the reader takes
    // it so too, whether its blanks stood inside quotes or followed a control byte that split
    // the field, so that a name read, written and read again stays the same.
    if (const int i = columns[kName]; i >= 0) {
        const std::u16string_view name = TrimmedName(parser, i);
        wp.name.Share(strings.AddString(name.data(), static_cast<int>(name.size())));
    }
    text(kCode, wp.code);
    text(kCountry, wp.country);
    text(kFreq, wp.freq);
    text(kDesc, wp.desc);

    bool ok = true;
    // An empty number stays unknown (a SeeYou file leaves the runway of a mountain empty).
    const auto number = [&](Column column, double& field, auto parse) {
        const int i = columns[column];
        if (i < 0) {
            return;
        }
        const std::wstring value = NumberText(parser, i);
        if (value.empty()) {
            return;
        }
        bool err = false;
        double v = parse(std::wstring_view(value), err);
        if (err || !SinglePrecision(v)) {
            ok = false;
            return;
        }
        field = v;
    };
    number(kLat, wp.lat, ParseLatitudeFile);
    number(kLon, wp.lon, ParseLongitudeFile);
    // In single precision the pole and the date line round to just beyond them.
    if (IsKnown(wp.lat)) {
        wp.lat = std::clamp(wp.lat, -std::numbers::pi / 2, std::numbers::pi / 2);
    }
    if (IsKnown(wp.lon)) {
        wp.lon = std::clamp(wp.lon, -std::numbers::pi, std::numbers::pi);
    }
    number(kElev, wp.elev, [](std::wstring_view v, bool& err) { return ParseLength(v, err, 1.0); });
    number(kRwlen, wp.rwlen,
           [](std::wstring_view v, bool& err) { return ParseLength(v, err, 1.0); });
    number(kRwdir, wp.rwdir,
           [](std::wstring_view v, bool& err) { return ParseInt(v, err) * kRadiansPerDegree; });
    if (columns[kStyle] >= 0) {
        bool err = false;
        const std::int32_t style = ParseInt(NumberText(parser, columns[kStyle]), err);
        ok = ok && !err;
        wp.style = WpStyleFromZmp(style);
    }
    return ok;
}

} // namespace

namespace {

// The last line of a waypoint file as its bytes show it. The program ends every line it
// writes, so a last line without its line end that stops inside quotes, after a comma or (a
// waypoint line) short of the header's fields is a file cut short: a full card, a copy broken
// off. A last line that only lacks its line end but is whole reads as it stands.
struct LastLine {
    bool open = false;       // no line end after it
    bool inQuotes = false;   // it ends inside a quoted field
    bool afterComma = false; // its last byte is a comma
    int fields = 0;          // its fields, commas inside quotes not counted

    // The end of the file, read on its own: the parser keeps its bytes to itself.
    static LastLine Of(const std::wstring& path) {
        constexpr std::int64_t kTail = 64 * 1024; // far more than any waypoint line
        LastLine line;
        plat::File file;
        const std::int64_t size =
            file.Open(WidePath(path), plat::File::Mode::Read) ? file.Size() : -1;
        if (size <= 0) {
            return line;
        }
        const std::int64_t from = std::max<std::int64_t>(0, size - kTail);
        std::string tail(static_cast<std::size_t>(size - from), '\0');
        if (!file.Seek(from) ||
            file.Read(tail.data(), tail.size()) != static_cast<std::int64_t>(tail.size())) {
            return line;
        }
        const std::size_t lineEnd = tail.find_last_of("\r\n");
        if (lineEnd == tail.size() - 1 || (lineEnd == std::string::npos && from > 0)) {
            return line; // ended, or a line too long to judge
        }
        const std::string_view last =
            std::string_view(tail).substr(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        // Blanks and an old end-of-file mark after the last line end are no line.
        if (last.find_first_not_of(" \t\x1a") == std::string_view::npos) {
            return line;
        }
        line.open = true;
        line.afterComma = last.back() == ',';
        line.fields = 1;
        for (const char c : last) {
            if (c == '"') {
                line.inQuotes = !line.inQuotes; // a doubled quote turns it back at once
            } else if (c == ',' && !line.inQuotes) {
                ++line.fields;
            }
        }
        return line;
    }

    bool CutShort(int headerFields, bool waypointLine) const {
        return open && (inQuotes || afterComma || (waypointLine && fields < headerFields));
    }
};

} // namespace

bool CWpContainer::ReadZmp(const std::wstring& path, int& error, const void* data, int length) {
    error = 0;
    StartRead();
    CFileParser parser(data != nullptr ? std::wstring() : path, kZmpFields);
    if (!(data != nullptr ? parser.SetData(data, length) : parser.LoadFile())) {
        error = kErrorOpen;
        return false;
    }
    if (parser.GetDataSize() <= 0) {
        return true; // nothing in it: no waypoints
    }
    // What was read of a file cut short stays, and the load says it failed.
    const LastLine last = data != nullptr ? LastLine() : LastLine::Of(path);
    int headerFields = 0;
    const auto cutShort = [&](bool waypointLine) {
        if (!last.CutShort(headerFields, waypointLine)) {
            return false;
        }
        error = kErrorParse;
        return true;
    };

    // The first pass splits every line; the header is the first of them.
    if (!parser.Rewind(0)) {
        error = kErrorScan;
        return false;
    }
    while (parser.ReadRecord()) {
    }
    if (!parser.SeekItem(0) || !parser.NextRecord()) {
        error = kErrorScan;
        return false;
    }
    const ColumnMap columns = MapHeader(parser);
    headerFields = parser.GetFieldCount();
    const int body = parser.GetItemPos();

    // Counting: the waypoint lines up to the marker and the room their texts need.
    long long lines = 0;
    long long chars = 0;
    int section = -1;
    while (parser.NextRecord()) {
        if (IsMarkerRecord(parser)) {
            section = parser.GetItemPos();
            break;
        }
        if (IsBlankRecord(parser)) {
            continue;
        }
        ++lines;
        for (const Column column : {kName, kCode, kCountry, kFreq, kDesc}) {
            if (columns[column] >= 0) {
                chars += parser.GetFieldLength(columns[column]);
            }
        }
        chars += 5;
    }
    parser.RestoreEndMark();
    // Routes alone (every point one of the route's own) are what the writer gives for a list
    // without waypoints: such a file is not empty. Without a route it is.
    if (lines < 1 && section < 0) {
        error = kErrorEmpty;
        return false;
    }

    AllocSlots(PoolSize(SpareSlots(), lines));
    m_strings = std::make_unique<CStrBuffer>(
        L"WaypointContainerStrings", static_cast<int>(std::min<long long>(chars, INT_MAX - 2)));
    if (!parser.SeekItem(body)) {
        error = kErrorParse;
        return false;
    }
    while (parser.NextRecord()) {
        if (IsMarkerRecord(parser)) {
            break;
        }
        if (IsBlankRecord(parser)) {
            continue;
        }
        CWp* wp = NextFresh();
        if (wp == nullptr) {
            break; // the pool holds no more: the largest pool there is
        }
        if (ReadWaypointLine(parser, columns, *m_strings, *wp)) {
            Accept(*wp);
        } else {
            MakeFresh(*wp); // the next line takes the record
        }
    }
    parser.RestoreEndMark();
    m_modified = false;

    if (m_routes == nullptr || section < 0) {
        if (lines < 1) {
            error = kErrorEmpty;
            return false;
        }
        return !cutShort(section < 0);
    }

    // The related tasks: count the routes, then read them with what belongs to each.
    CRteContainer& routes = *m_routes;
    long long routeLines = 0;
    int unused = 0;
    if (!parser.SeekItem(section)) {
        error = kErrorParse;
        return false;
    }
    while (parser.NextRecord()) {
        if (!IsEmptySectionLine(parser) && Classify(parser, 0, unused) == SectionLine::Route) {
            ++routeLines;
        }
    }
    parser.RestoreEndMark();
    routes.AllocSlots(PoolSize(CRteContainer::SpareSlots(), routeLines));
    if (!parser.SeekItem(section)) {
        error = kErrorParse;
        return false;
    }
    const NameIndex names(*this);
    CRte* route = nullptr;
    long long read = 0;
    int zonesLeft = kMaxFileZones;
    while (parser.NextRecord()) {
        if (IsEmptySectionLine(parser)) {
            continue;
        }
        int number = 0;
        switch (Classify(parser, -2, number)) {
        case SectionLine::Route: {
            int count = parser.GetFieldCount() - 1;
            if (count > 0 && parser.GetFieldLength(count) == 0) {
                --count; // a comma at the end of the line
            }
            // A route without points is never written: read, it would be gone after the next
            // write. The lines after it have no route to belong to.
            route =
                count > 0 && read < routeLines && routes.HasFreeSlot() ? routes.AddNew() : nullptr;
            if (route == nullptr) {
                break;
            }
            ++read;
            route->SetCount(count);
            route->name = parser.GetFieldText(0);
            route->options.Clear();
            for (int i = 0; i < route->GetCount(); ++i) {
                // Trimmed as a waypoint's name is: the route finds the waypoint it names.
                const std::wstring name(codec::Trim(std::wstring_view(parser.GetFieldText(i + 1)),
                                                    codec::Blanks::CSpace));
                // An empty field is a missing point, even where a waypoint has no name.
                if (CWp* wp = name.empty() ? nullptr : names.Find(name)) {
                    route->SetWaypoint(i, wp);
                } else if (!name.empty() && name != kOldMissingPoint) {
                    if (CWp* own = route->NewOwnPoint(i)) {
                        own->name.Assign(name);
                    }
                }
            }
            break;
        }
        case SectionLine::Options:
            if (route != nullptr) {
                route->options.Clear();
                route->options.ParseFields(parser);
            }
            break;
        case SectionLine::Zone: {
            const int index = number + 1;
            if (route == nullptr || index < 0 || index >= route->GetCount()) {
                break;
            }
            if (route->GetZone(index) == nullptr) {
                if (zonesLeft <= 0) {
                    break;
                }
                --zonesLeft;
            }
            if (CObsZone* zone = route->NewZone(index)) {
                zone->ParseFields(parser);
            }
            break;
        }
        case SectionLine::Point: {
            // A point line stands for a point that is not one of the file's waypoints. When
            // the route line's name found a waypoint of the list all the same, the point gets
            // a point of its own in the list waypoint's place: the line never moves the
            // waypoint that other routes and the map share.
            if (route == nullptr || number < 0 || number >= route->GetCount()) {
                break;
            }
            // The writer gives a point line only with a whole position (a point without one is
            // its name alone): a line without a latitude and a longitude that read would make a
            // point the next write drops or turns back into the listed waypoint, so it is left
            // out as the writer leaves it out.
            CWp given;
            given.ParsePointLine(parser);
            if (!IsKnown(given.lat) || !IsKnown(given.lon)) {
                break;
            }
            CWp* point = route->GetPoint(number);
            if (point == nullptr) {
                // A point without a name (the route line has an empty field there) is known
                // by its point line alone.
                point = route->NewOwnPoint(number);
                if (point == nullptr) {
                    break;
                }
            } else if (!route->IsOwnPoint(number)) {
                const std::wstring name(point->name.View());
                point = route->NewOwnPoint(number);
                if (point == nullptr) {
                    break;
                }
                point->name.Assign(name);
            }
            point->ParsePointLine(parser);
            break;
        }
        }
    }
    parser.RestoreEndMark();
    routes.SetModified(false);
    if (lines < 1 && routes.GetCount() == 0) {
        error = kErrorEmpty;
        return false;
    }
    return !cutShort(false);
}

// ---- writing ----------------------------------------------------------------------------------

void CWpContainer::WriteZmpText(CWriteBuffer& out) const {
    out.WriteW(kHeaderLine);
    out.WriteW(L"\r\n");
    std::wstring line;
    for (int i = 0; i < GetCount(); ++i) {
        const CWp* wp = At(i);
        if (wp == nullptr) {
            continue;
        }
        const bool runway = WpStyleHasRunway(wp->style);
        line = TextField(wp->GetDisplayName(&m_nameRules), true);
        line += L',';
        line += TextField(wp->code.View(), false);
        line += L',';
        line += TextField(wp->country.View(), false);
        line += L',';
        line += FormatLatitudeFile(IsKnown(wp->lat) ? wp->lat : UnknownValue, true, false);
        line += L',';
        line += FormatLongitudeFileReadable(IsKnown(wp->lon) ? wp->lon : UnknownValue);
        line += L',';
        line += LengthField(wp->elev);
        line += L',';
        line += StrPrintf(L"%d", WpStyleToZmp(wp->style));
        line += L',';
        line += runway ? DirectionField(wp->rwdir) : std::wstring();
        line += L',';
        line += runway ? LengthField(wp->rwlen) : std::wstring();
        line += L',';
        line += TextField(wp->freq.View(), true);
        line += L',';
        line += TextField(wp->desc.View(), true);
        line += L"\r\n";
        out.WriteW(line);
    }

    if (m_routes == nullptr || m_routes->GetCount() == 0) {
        return;
    }
    out.WriteW(kMarkerLine);
    out.WriteW(L"\r\n");
    const CTaskOptions defaults;
    for (int r = 0; r < m_routes->GetCount(); ++r) {
        const CRte* route = m_routes->At(r);
        if (route == nullptr || route->GetCount() < 1) {
            continue;
        }
        line = TextField(route->name, true);
        bool lastMissing = false;
        for (int i = 0; i < route->GetCount(); ++i) {
            const CWp* point = route->GetPoint(i);
            const std::wstring name = point != nullptr ? point->GetDisplayName(&m_nameRules) : L"";
            line += L',';
            line += QuotedField(name);
            lastMissing = name.empty();
        }
        // An empty last field reads as a comma at the end of the line, which counts no point:
        // the comma after it keeps a missing landing in its place.
        if (lastMissing) {
            line += L',';
        }
        line += L"\r\n";
        if (!route->options.IsEqual(defaults)) {
            line += route->options.FormatText(kOptionsPrefix);
            line += L"\r\n";
        }
        for (int i = 0; i < route->GetCount(); ++i) {
            if (route->IsOwnPoint(i)) {
                const std::wstring pointLine = route->GetPoint(i)->FormatPointLine(i);
                if (!pointLine.empty()) {
                    line += pointLine;
                    line += L"\r\n";
                }
            }
            // Zones are numbered from the start, the first position after the takeoff.
            const CObsZone* zone = route->GetZone(i);
            if (i > 0 && zone != nullptr) {
                line += zone->FormatText(i - 1, kZonePrefix);
                line += L"\r\n";
            }
        }
        out.WriteW(line);
    }
}

void CWpContainer::MarkSaved() {
    m_modified = false;
    if (m_routes != nullptr) {
        m_routes->SetModified(false);
    }
}

bool CWpContainer::WriteZmp(CWriteBuffer& buffer) {
    WriteZmpText(buffer);
    if (buffer.Failed()) {
        return false;
    }
    MarkSaved();
    return true;
}

bool CWpContainer::SaveZmp(const std::wstring& path, int& error) {
    error = 0;
    m_lastSaveErrno = 0;
    CWriteBuffer buffer(L"ZmpFileBuf");
    if (!buffer.OpenFile(path, CWriteBuffer::FileMode::Atomic)) {
        m_lastSaveErrno = buffer.GetError();
        error = kErrorOpen;
        return false;
    }
    WriteZmpText(buffer);
    // The file replaces the old one only when it was written and stored whole; until then the
    // edits count as not saved.
    if (!buffer.Close()) {
        m_lastSaveErrno = buffer.GetError();
        error = kErrorSave;
        return false;
    }
    MarkSaved();
    return true;
}

// ---- the file by its extension ------------------------------------------------------------------

namespace {

enum class FileKind { Zmp, Xml, Other };

FileKind KindOf(std::wstring_view path) {
    const std::wstring ext = codec::AsciiUpper(ExtractFileExt(path));
    if (ext == L".ZMP") {
        return FileKind::Zmp;
    }
    return ext == L".XML" ? FileKind::Xml : FileKind::Other;
}

// The wait cursor for the life of the object.
class WaitCursor {
public:
    WaitCursor() { Installed<WpMessages>::Get().BeginWait(); }
    ~WaitCursor() { Installed<WpMessages>::Get().EndWait(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

bool CWpContainer::Load(const std::wstring& path, int& error) {
    error = 0;
    const FileKind kind = KindOf(path);
    if (kind == FileKind::Other) {
        error = kErrorNotSupported;
        return false;
    }
    if (!FileExists(path)) {
        // Something there that does not open as a file (a link that loops, a FIFO, a device)
        // is a file that cannot be read, not a missing one.
        std::error_code ec;
        const bool there =
            std::filesystem::exists(std::filesystem::symlink_status(WidePath(path), ec));
        error = there ? kErrorOpen : kErrorMissing;
        return false;
    }
    bool ok = false;
    {
        const WaitCursor wait;
        ok = kind == FileKind::Zmp ? ReadZmp(path, error) : LoadXml(path, error);
    }
    SortByName();
    return ok;
}

bool CWpContainer::Save(const std::wstring& path, int& error) {
    error = 0;
    if (!m_modified && (m_routes == nullptr || !m_routes->IsModified())) {
        return true;
    }
    switch (KindOf(path)) {
    case FileKind::Zmp:
        return SaveZmp(path, error);
    case FileKind::Xml:
        return SaveXml(path, error);
    default:
        error = kErrorNotSupported;
        return false;
    }
}
