#include "gpsrlink/texts/ZmpText.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/io/FileParser.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "core/types/Unknown.h"
#include "gpsrlink/texts/ZmpTaskList.h"
#include "gpsrlink/texts/ZmpWaypointList.h"
#include "gpsrlink/units/UnitConverter.h"
#include "navdata/waypoints/Wp.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace gpsr {

namespace {

constexpr wchar_t kLineEnd[] = L"\r\n";
// What a line must contain (upper-cased) to end the waypoints.
constexpr wchar_t kMarker[] = L"-RELATED TASKS-";
// A task point without a waypoint, or whose waypoint has no name.
constexpr wchar_t kMissingPoint[] = L"???";
constexpr wchar_t kOptionsPrefix[] = L"Options";
constexpr wchar_t kZonePrefix[] = L"ObsZone";
// The fields of a line that are read; a line may hold more.
constexpr int kReadFields = 13;
// What the line parser splits a line into at most (the task lines name their points).
constexpr int kParserFields = 1000;
// The most points a task line gives a task, so that a hostile text cannot claim all memory.
constexpr std::size_t kMaxTaskPoints = 1000;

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
    kUserdata,
    kIgnored
};

struct HeaderName {
    const wchar_t* text;
    Column column;
};

constexpr HeaderName kHeaderNames[] = {
    {L"name", kName},        {L"title", kName},        {L"code", kCode},
    {L"country", kCountry},  {L"lat", kLat},           {L"latitude", kLat},
    {L"lon", kLon},          {L"longitude", kLon},     {L"elev", kElev},
    {L"elevation", kElev},   {L"style", kStyle},       {L"rwdir", kRwdir},
    {L"direction", kRwdir},  {L"rwlen", kRwlen},       {L"length", kRwlen},
    {L"freq", kFreq},        {L"frequency", kFreq},    {L"desc", kDesc},
    {L"description", kDesc}, {L"userdata", kUserdata},
};

// The column of each field of a line.
using ColumnMap = std::array<Column, kReadFields>;

// A text as one field of one line: line breaks and other control characters would end the line
// or the field, so they become blanks.
std::wstring OneLine(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c < 0x20) {
            c = L' ';
        }
    }
    return out;
}

// A text column written in quotes: nothing when empty.
std::wstring QuotedText(std::wstring_view text) {
    return text.empty() ? std::wstring() : QuotedField(OneLine(text));
}

// A text column written as it is; a text the reader would not get back (a comma, a quote,
// blanks at its ends) is quoted so that the columns after it stay in place.
std::wstring PlainText(std::wstring_view text) {
    return CsvField(OneLine(text));
}

std::wstring LengthText(double metres) {
    return IsKnown(metres) && std::isfinite(metres) ? FormatNumber(metres, 1) + L"m"
                                                    : std::wstring();
}

std::wstring DirectionText(double radians) {
    if (!IsKnown(radians) || !std::isfinite(radians)) {
        return {};
    }
    double degrees = RoundHalfUp(radians * kDegreesPerRadian);
    if (!(std::fabs(degrees) <= INT_MAX)) {
        degrees = RoundHalfUp(std::fmod(radians * kDegreesPerRadian, 360.0));
    }
    return StrPrintf(L"%d", static_cast<int>(degrees));
}

// The name as the receiver's name rules want it.
std::wstring RuledName(const CZmpWaypoint& waypoint, const CWpNameRules& rules) {
    std::wstring name = rules.useCode ? waypoint.code : waypoint.name;
    if (rules.maxNameLen >= 0 && name.size() > static_cast<std::size_t>(rules.maxNameLen)) {
        name.resize(static_cast<std::size_t>(rules.maxNameLen));
    }
    if (rules.upperCase) {
        name = CStrList::ToUpper(name);
    }
    return name;
}

// The lines of a text, split at CR, LF or CR LF.
std::vector<std::wstring_view> SplitLines(std::wstring_view text) {
    std::vector<std::wstring_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end;
        if (start < text.size() && text[start] == L'\r') {
            ++start;
        }
        if (start < text.size() && text[start] == L'\n') {
            ++start;
        }
    }
    return lines;
}

// The fields of one line (double quotes group).
class LineFields {
public:
    explicit LineFields(std::wstring_view line) : m_parser(std::wstring(line), kParserFields) {
        m_ok = !line.empty() && m_parser.ParseLine();
    }
    int Count() const { return m_ok ? m_parser.GetFieldCount() : 0; }
    std::wstring At(int index) const {
        return index < Count() ? m_parser.GetFieldText(index) : std::wstring();
    }
    bool IsBlank() const {
        for (int i = 0; i < Count(); ++i) {
            if (m_parser.GetFieldLength(i) > 0) {
                return false;
            }
        }
        return true;
    }
    const CFileParser& Parser() const { return m_parser; }

private:
    CFileParser m_parser;
    bool m_ok = false;
};

ColumnMap MapHeader(const LineFields& header) {
    ColumnMap columns;
    columns.fill(kIgnored);
    const int count = std::min(header.Count(), kReadFields);
    for (int i = 0; i < count; ++i) {
        std::wstring name(codec::Trim(std::wstring_view(header.At(i)), codec::Blanks::CSpace));
        for (wchar_t& c : name) {
            c = codec::AsciiLower(c);
        }
        for (const HeaderName& known : kHeaderNames) {
            if (name == known.text) {
                columns[static_cast<std::size_t>(i)] = known.column;
                break;
            }
        }
    }
    return columns;
}

std::wstring Trimmed(const std::wstring& text) {
    return std::wstring(codec::Trim(std::wstring_view(text), codec::Blanks::CSpace));
}

// Reads the fields of a waypoint line from field `first` on into the waypoint; false (the
// waypoint then partly filled) when a coordinate does not parse.
bool ReadWaypointFields(const LineFields& fields, int first, const ColumnMap& columns,
                        CUnitConverter& units, CZmpWaypoint& waypoint) {
    const int count = std::min(fields.Count() - first, kReadFields);
    for (int i = 0; i < count; ++i) {
        const std::wstring value = fields.At(first + i);
        bool error = false;
        switch (columns[static_cast<std::size_t>(i)]) {
        case kName:
            waypoint.name = value;
            break;
        case kCode:
            waypoint.code = value;
            break;
        case kCountry:
            waypoint.country = value;
            break;
        case kLat:
            waypoint.lat = ParseLatitudeFile(units, Trimmed(value), &error);
            if (error) {
                return false;
            }
            break;
        case kLon:
            waypoint.lon = ParseLongitudeFile(units, Trimmed(value), &error);
            if (error) {
                return false;
            }
            break;
        case kElev:
            waypoint.elev =
                Trimmed(value).empty() ? UnknownValue : ParseLength(units, Trimmed(value), 1.0);
            break;
        case kStyle:
            waypoint.style = WpStyleFromZmp(units.TextToInt(Trimmed(value), 0));
            break;
        case kRwdir: {
            const std::wstring text = Trimmed(value);
            waypoint.rwdir =
                text.empty() ? UnknownValue : units.TextToInt(text, 0, &error) * kRadiansPerDegree;
            if (error) {
                waypoint.rwdir = UnknownValue;
            }
            break;
        }
        case kRwlen:
            waypoint.rwlen =
                Trimmed(value).empty() ? UnknownValue : ParseLength(units, Trimmed(value), 1.0);
            break;
        case kFreq:
            waypoint.freq = value;
            break;
        case kDesc:
            waypoint.desc = value;
            break;
        case kUserdata:
            waypoint.userdata = value;
            break;
        case kIgnored:
            break;
        }
    }
    return true;
}

// The number after "=" in the first field (up to the comma the parser already split at); -1
// when there is none.
int NumberAfterEquals(const std::wstring& first, CUnitConverter& units) {
    const std::size_t equals = first.find(L'=');
    if (equals == std::wstring::npos) {
        return -1;
    }
    bool error = false;
    const int number = units.TextToInt(Trimmed(first.substr(equals + 1)), -1, &error);
    return error ? -1 : number;
}

enum class TaskLine { Task, Options, Zone, Point };

// The kind of a line of the related tasks by its first field (upper-cased, trimmed): a task
// whose name merely contains one of the words stays a task.
TaskLine Classify(const std::wstring& upperFirst) {
    if (upperFirst == L"OPTIONS") {
        return TaskLine::Options;
    }
    if (upperFirst.starts_with(L"OBSZONE=")) {
        return TaskLine::Zone;
    }
    if (upperFirst.starts_with(L"POINT=")) {
        return TaskLine::Point;
    }
    return TaskLine::Task;
}

} // namespace

std::wstring CZmpText::WaypointLine(const CZmpWaypoint& waypoint, const CZmpWaypointList& list,
                                    CUnitConverter& units) {
    const bool runway = WpStyleHasRunway(waypoint.style);
    std::wstring line;
    line += QuotedText(RuledName(waypoint, list.GetNameRules()));
    line += L',';
    line += PlainText(waypoint.code);
    line += L',';
    line += PlainText(waypoint.country);
    line += L',';
    line += FormatLatitudeFile(units, waypoint.lat, true);
    line += L',';
    line += FormatLongitudeFile(units, waypoint.lon, true);
    line += L',';
    line += LengthText(waypoint.elev);
    line += L',';
    line += StrPrintf(L"%d", WpStyleToZmp(waypoint.style));
    line += L',';
    line += runway ? DirectionText(waypoint.rwdir) : std::wstring();
    line += L',';
    line += runway ? LengthText(waypoint.rwlen) : std::wstring();
    line += L',';
    line += QuotedText(waypoint.freq);
    line += L',';
    line += QuotedText(waypoint.desc);
    line += L',';
    line += QuotedText(waypoint.userdata);
    return line;
}

std::wstring CZmpText::Write(const CZmpWaypointList& waypoints, const CZmpTaskList* tasks,
                             CUnitConverter& units) {
    std::wstring text = kHeader;
    text += kLineEnd;
    for (const ZmpWaypointRef& waypoint : waypoints.Items()) {
        if (waypoint->HasPosition()) {
            text += WaypointLine(*waypoint, waypoints, units);
            text += kLineEnd;
        }
    }
    if (!tasks || tasks->GetCount() == 0) {
        return text;
    }
    text += kMarkerLine;
    text += kLineEnd;
    const CTaskOptions defaults;
    for (int t = 0; t < tasks->GetCount(); ++t) {
        const CZmpTask& task = *tasks->GetAt(t);
        if (task.points.empty()) {
            continue;
        }
        text += QuotedText(task.name);
        for (const CZmpTaskPoint& point : task.points) {
            text += L',';
            const std::wstring name = point.waypoint
                                          ? RuledName(*point.waypoint, waypoints.GetNameRules())
                                          : std::wstring();
            text += QuotedField(name.empty() ? std::wstring(kMissingPoint) : OneLine(name));
        }
        text += kLineEnd;
        if (!task.options.IsEqual(defaults)) {
            text += task.options.FormatText(kOptionsPrefix);
            text += kLineEnd;
        }
        for (std::size_t i = 0; i < task.points.size(); ++i) {
            const CZmpTaskPoint& point = task.points[i];
            // A point the waypoints do not hold brings its own line, so that it keeps its place.
            if (point.waypoint && point.waypoint->HasPosition() &&
                !waypoints.FindByName(point.waypoint->name)) {
                text += StrPrintf(L"Point=%d,", static_cast<int>(i));
                text += WaypointLine(*point.waypoint, waypoints, units);
                text += kLineEnd;
            }
            if (point.zone && i > 0) {
                text += point.zone->FormatText(static_cast<int>(i) - 1, kZonePrefix);
                text += kLineEnd;
            }
        }
    }
    return text;
}

int CZmpText::Read(std::wstring_view text, CZmpWaypointList& waypoints, CZmpTaskList* tasks,
                   CUnitConverter& units) {
    const std::vector<std::wstring_view> lines = SplitLines(text);
    std::size_t next = 0;
    // The header names the columns; a text that starts with blank lines has its header after
    // them.
    while (next < lines.size() && LineFields(lines[next]).IsBlank()) {
        ++next;
    }
    if (next >= lines.size()) {
        return 0;
    }
    const ColumnMap columns = MapHeader(LineFields(lines[next]));
    ++next;

    int read = 0;
    for (; next < lines.size(); ++next) {
        const std::wstring_view line = lines[next];
        if (line.find(L'-') != std::wstring_view::npos &&
            CStrList::ToUpper(line).find(kMarker) != std::wstring::npos) {
            ++next;
            break;
        }
        const LineFields fields(line);
        if (fields.IsBlank()) {
            continue;
        }
        auto waypoint = std::make_shared<CZmpWaypoint>();
        if (ReadWaypointFields(fields, 0, columns, units, *waypoint)) {
            waypoints.Add(std::move(waypoint));
            ++read;
        }
    }
    if (!tasks) {
        return read;
    }

    CZmpTask* current = nullptr;
    for (; next < lines.size(); ++next) {
        const LineFields fields(lines[next]);
        if (fields.IsBlank()) {
            continue;
        }
        const std::wstring first = fields.At(0);
        const std::wstring upperFirst = CStrList::ToUpper(Trimmed(first));
        switch (Classify(upperFirst)) {
        case TaskLine::Zone: {
            const int index = NumberAfterEquals(first, units);
            if (!current || index < 0 || index >= INT_MAX ||
                static_cast<std::size_t>(index) + 1 >= current->points.size()) {
                break;
            }
            auto zone = std::make_unique<CObsZone>();
            zone->ParseText(lines[next]);
            current->points[static_cast<std::size_t>(index) + 1].zone = std::move(zone);
            break;
        }
        case TaskLine::Point: {
            const int index = NumberAfterEquals(first, units);
            if (!current || index < 0 ||
                static_cast<std::size_t>(index) >= current->points.size()) {
                break;
            }
            const ZmpWaypointRef& waypoint =
                current->points[static_cast<std::size_t>(index)].waypoint;
            if (waypoint) {
                // Read into a copy: a line whose coordinates do not parse leaves the point as it
                // was.
                CZmpWaypoint copy = *waypoint;
                if (ReadWaypointFields(fields, 1, columns, units, copy)) {
                    *waypoint = std::move(copy);
                }
            }
            break;
        }
        case TaskLine::Options:
            if (current) {
                current->options.ParseText(lines[next]);
            }
            break;
        case TaskLine::Task: {
            current = &tasks->Add(first);
            const std::size_t count =
                std::min(static_cast<std::size_t>(fields.Count()), kMaxTaskPoints + 1);
            for (std::size_t i = 1; i < count; ++i) {
                const std::wstring name = fields.At(static_cast<int>(i));
                ZmpWaypointRef waypoint = waypoints.FindByName(name);
                if (!waypoint && !name.empty() && name != kMissingPoint) {
                    waypoint = std::make_shared<CZmpWaypoint>();
                    waypoint->name = name;
                }
                current->AddPoint(std::move(waypoint));
            }
            break;
        }
        }
    }
    return read;
}

} // namespace gpsr
