#include "drivers/lx/format/LxWaypointImage.h"

#include "core/codec/BigEndian.h"
#include "core/codec/LittleEndian.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "core/types/Unknown.h"
#include "drivers/lx/format/LxText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace lx {
namespace {

constexpr std::size_t kWaypointCount = 600, kWaypointSize = 31;
constexpr std::size_t kRouteCount = 100, kRouteSize = 32, kRoutePoints = 10;
constexpr std::size_t kRoutes = kWaypointCount * kWaypointSize;
static_assert(kRoutes + kRouteCount * kRouteSize == kWaypointImageSize);

// Waypoint record fields.
constexpr std::size_t kName = 1, kNameLength = 8, kLat = 10, kLon = 14, kElevation = 18;
constexpr std::size_t kFrequency = 20, kRunway = 26, kSurface = 27, kMark = 28;
// Route record fields.
constexpr std::size_t kRouteFlags = 2, kRouteNumbers = 12;
constexpr std::uint8_t kPointUsed = 2;

constexpr std::uint8_t kEmpty = 0, kWaypoint = 1, kAirfield = 2, kOutlanding = 3;

constexpr const char* kHeader = "name,lat,lon,elev,style,rwdir,freq";
constexpr const char* kTasksLine = "-------Related Tasks------";
constexpr std::string_view kTasksMark = "-Related Tasks-";
constexpr double kFeetPerMetre = 3.2808398950131;

std::uint8_t* Waypoint(std::vector<std::uint8_t>& image, std::size_t n) {
    return image.data() + n * kWaypointSize;
}

void ClearWaypoint(std::uint8_t* record) {
    std::fill(record, record + kWaypointSize, std::uint8_t{0});
    std::fill(record + kName, record + kName + kNameLength, static_cast<std::uint8_t>(' '));
    record[kSurface] = 'G';
    record[kMark] = 'I';
}

// A waypoint's name as a column of the text: the delimiter and the quote of the text would
// split or join columns, so they become blanks (in the task lines alike, so that the names
// still match when the text comes back).
std::string NameText(std::span<const std::uint8_t> image, std::size_t n) {
    std::string name = FieldText(image, n * kWaypointSize + kName, kNameLength);
    std::replace(name.begin(), name.end(), ',', ' ');
    std::replace(name.begin(), name.end(), '"', ' ');
    return name;
}

std::string Narrow(std::wstring_view text) {
    std::string out;
    for (const wchar_t c : text) {
        out += static_cast<char>(c);
    }
    return out;
}

// Each byte as the character of the same number: the columns are split by ASCII characters,
// and the bytes of a name come back unchanged, whatever the code page.
std::wstring Widen(std::string_view text) {
    std::wstring out;
    for (const char c : text) {
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return out;
}

int Style(std::uint8_t kind, std::uint8_t surface) {
    switch (kind) {
    case kAirfield:
        return surface == 'C' ? 6 : 3;
    case kOutlanding:
        return 4;
    default:
        return 1;
    }
}

// A float of the text as the record holds it: one that a float cannot hold is no value.
float ToFloat(double value) {
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return 0.0F;
    }
    return static_cast<float>(value);
}

// Whole feet of an elevation in metres, cut (a hair's breadth added, so that feet read back
// through metres stay the same number), held by the record's 16 bits: below 0 is 0, above
// 65535 is 65535.
std::uint16_t ElevationFeet(double metres) {
    const double feet = std::trunc(metres * kFeetPerMetre + 1e-6);
    if (!(feet > 0.0)) {
        return 0;
    }
    return feet >= 65535.0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(feet);
}

enum class Column { None, Name, Lat, Lon, Elev, Style, Rwdir, Freq };

Column ColumnOf(std::wstring_view name) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (!name.empty() && blank(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && blank(name.back())) {
        name.remove_suffix(1);
    }
    std::string key;
    for (const wchar_t c : name) {
        key += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    }
    static const std::map<std::string, Column> columns = {
        {"name", Column::Name}, {"lat", Column::Lat},     {"lon", Column::Lon},
        {"elev", Column::Elev}, {"style", Column::Style}, {"rwdir", Column::Rwdir},
        {"freq", Column::Freq}};
    const auto it = columns.find(key);
    return it == columns.end() ? Column::None : it->second;
}

// One waypoint line into a record; false when a coordinate does not parse.
bool FillWaypoint(const CStrList& items, const std::vector<Column>& columns, std::uint8_t* record,
                  std::string& name) {
    ClearWaypoint(record);
    std::uint8_t kind = kWaypoint;
    bool err = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::wstring& item = items.GetAt(static_cast<int>(i));
        switch (columns[i]) {
        case Column::Name: {
            name = Narrow(item);
            std::fill(record + kName, record + kName + kNameLength, static_cast<std::uint8_t>(' '));
            std::copy_n(name.begin(), std::min(name.size(), kNameLength), record + kName);
            break;
        }
        case Column::Lat:
        case Column::Lon: {
            const bool lat = columns[i] == Column::Lat;
            bool bad = false;
            const double angle = lat ? ParseLatitudeFile(item, bad) : ParseLongitudeFile(item, bad);
            // "N/A" parses without complaint but is no position the recorder can hold.
            if (bad || !IsKnown(angle)) {
                err = true;
                break;
            }
            codec::PutLe<float>(record + (lat ? kLat : kLon), ToFloat(angle * kDegreesPerRadian));
            break;
        }
        case Column::Elev: {
            bool bad = false;
            const double metres = ParseLength(item, bad, 1.0);
            err = err || bad;
            codec::PutBe<std::uint16_t>(record + kElevation, ElevationFeet(metres));
            break;
        }
        case Column::Style: {
            const int style = ParseIntOr(item, 0);
            kind = style == 3 || style == 5 || style == 6 ? kAirfield
                   : style == 4                           ? kOutlanding
                                                          : kWaypoint;
            record[kSurface] = style == 6 ? 'C' : 'G';
            break;
        }
        case Column::Rwdir:
            record[kRunway] =
                static_cast<std::uint8_t>(std::clamp(ParseIntOr(item, 0) / 10, 0, 255));
            break;
        case Column::Freq:
            codec::PutLe<float>(record + kFrequency, ToFloat(ParseDouble(item)));
            break;
        case Column::None:
            break;
        }
    }
    record[kName + kNameLength] = 0;
    record[0] = kind;
    return !err;
}

} // namespace

std::vector<std::uint8_t> EmptyWaypointImage() {
    std::vector<std::uint8_t> image(kWaypointImageSize, 0);
    for (std::size_t n = 0; n < kWaypointCount; ++n) {
        ClearWaypoint(Waypoint(image, n));
    }
    return image;
}

bool WaypointTextFromImage(std::span<const std::uint8_t> image, std::string& text) {
    if (image.size() != kWaypointImageSize) {
        return false;
    }
    std::string out = std::string(kHeader) + "\r\n";
    for (std::size_t n = 0; n < kWaypointCount; ++n) {
        const std::uint8_t* r = image.data() + n * kWaypointSize;
        if (r[0] == kEmpty) {
            continue;
        }
        const double lat = codec::GetLe<float>(r + kLat);
        const double lon = codec::GetLe<float>(r + kLon);
        // A record without a position on the globe is no waypoint the text could carry.
        if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 ||
            std::fabs(lon) > 180.0) {
            continue;
        }
        // Rounded to the thousandth of a minute: a float read back through the text then
        // gives the same text again, where cutting would lose a thousandth on each round.
        out += NameText(image, n) + ',';
        out += Narrow(FormatLatitudeFile(lat * kRadiansPerDegree, true, false)) + ',';
        out += Narrow(FormatLongitudeFile(lon * kRadiansPerDegree, true, false)) + ',';
        out += StrPrintfA("%dft,%d,%d,", codec::GetBe<std::uint16_t>(r + kElevation),
                          Style(r[0], r[kSurface]), r[kRunway] * 10);
        const float frequency = codec::GetLe<float>(r + kFrequency);
        if (std::isfinite(frequency) && frequency != 0.0F) {
            out += StrPrintfA("%6.3f", frequency);
        }
        out += "\r\n";
    }
    out += std::string(kTasksLine) + "\r\n";
    for (std::size_t t = 0; t < kRouteCount; ++t) {
        const std::uint8_t* r = image.data() + kRoutes + t * kRouteSize;
        if (r[0] == 0) {
            continue;
        }
        out += ",\"???\"";
        for (std::size_t j = 0; j < kRoutePoints; ++j) {
            const std::uint16_t number = codec::GetBe<std::uint16_t>(r + kRouteNumbers + 2 * j);
            if (r[kRouteFlags + j] != 0 && number < kWaypointCount) {
                out += ",\"" + NameText(image, number) + '"';
            }
        }
        out += ",\"???\"\r\n";
    }
    text = std::move(out);
    return true;
}

bool WaypointImageFromText(std::string_view text, std::vector<std::uint8_t>& image) {
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty() || lines[0].empty()) {
        return false;
    }
    std::vector<std::uint8_t> img = EmptyWaypointImage();
    std::size_t end = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(kTasksMark) != std::string_view::npos) {
            end = i;
            break;
        }
    }

    CStrList items;
    items.SplitText(Widen(lines[0]));
    std::vector<Column> columns;
    for (int i = 0; i < items.GetCount(); ++i) {
        columns.push_back(ColumnOf(items.GetAt(i)));
    }

    // Names of the written waypoints for the tasks; a name given twice keeps its first record.
    std::map<std::string, std::uint16_t> numbers;
    std::size_t next = 0;
    for (std::size_t line = 1; line < std::min(end, kWaypointCount); ++line) {
        // An empty line is no waypoint (it would parse as a nameless point at 0, 0).
        if (items.SplitText(Widen(lines[line])) == 0) {
            continue;
        }
        std::uint8_t* record = Waypoint(img, next);
        std::string name;
        if (FillWaypoint(items, columns, record, name)) {
            numbers.emplace(name, static_cast<std::uint16_t>(next));
            ++next;
        } else {
            // A refused line leaves no half-written record behind (and no name for the tasks).
            ClearWaypoint(record);
        }
    }

    std::size_t route = 0;
    for (std::size_t line = end + 1; line < lines.size() && route < kRouteCount; ++line) {
        items.SplitText(Widen(lines[line]));
        std::uint8_t* r = img.data() + kRoutes + route * kRouteSize;
        std::size_t points = 0;
        for (int i = 2; i + 1 < items.GetCount() && points < kRoutePoints; ++i) {
            const auto found = numbers.find(Narrow(items.GetAt(i)));
            if (found == numbers.end()) {
                continue;
            }
            r[kRouteFlags + points] = kPointUsed;
            codec::PutBe<std::uint16_t>(r + kRouteNumbers + 2 * points, found->second);
            ++points;
        }
        if (points > 0) {
            r[0] = 1;
            ++route;
        }
    }
    image = std::move(img);
    return true;
}

} // namespace lx
