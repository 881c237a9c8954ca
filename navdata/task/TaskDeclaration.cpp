/*
 * Turns a task into the text lines of an IGC declaration and builds a task back from such lines.
 * Writing emits pilot lines, then C records, zone lines and options, and reading tells these apart
 * by first letter or by a marker inside the line. The C records carry no role of their own, so
 * their order alone separates takeoff, points and landing. Zone lines refer to points by index and
 * therefore have to follow the C records they belong to. Both directions hold the task lock from
 * start to end.
 */
#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "navdata/igc/Declaration.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr wchar_t kLineEnd[] = L"\r\n";
constexpr std::int64_t kMsPerDay = 86400000;

// The C header: date and time of writing, the flight date (the same day), task number 0000
// and the number of turnpoints. A time that is not a date of the calendar writes as
// 1899-12-30 00:00:00, which still has the header's length.
std::wstring CHeader(double localTime, int count) {
    std::int64_t ms = 0;
    const double scaled = std::round(localTime * static_cast<double>(kMsPerDay));
    // An unknown, infinite or huge time leaves ms at 0, because converting such a double to an
    // integer is undefined.
    if (std::isfinite(scaled) && std::fabs(scaled) < 1e15) {
        ms = static_cast<std::int64_t>(scaled);
    }
    std::int64_t days = ms / kMsPerDay;
    std::int64_t msOfDay = ms % kMsPerDay;
    // Division truncates toward zero, so a negative time leaves a negative remainder. Borrowing a
    // day brings it into range: -21600000 ms becomes day -1 plus 64800000 ms.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    if (!DateToYmd(static_cast<double>(days), year, month, day)) {
        year = 1899;
        month = 12;
        day = 30;
        msOfDay = 0;
    }
    const auto seconds = static_cast<int>(msOfDay / 1000);
    const int hour = seconds / 3600;
    const int minute = seconds / 60 % 60;
    const int second = seconds % 60;
    // Start and finish are not turnpoints, so five points write 03. The caller ensures at least
    // two points, which keeps the number from going negative.
    return StrPrintf(L"C%02d%02d%02d%02d%02d%02d%02d%02d%02d0000%02d", day, month, year % 100, hour,
                     minute, second, day, month, year % 100, count - 2);
}

void AddHeaderLine(std::wstring& text, const wchar_t* code, const std::wstring& value) {
    if (!value.empty()) {
        text += code;
        text += codec::BlankControls(value);
        text += kLineEnd;
    }
}

bool Contains(std::wstring_view text, std::wstring_view part) {
    return text.find(part) != std::wstring_view::npos;
}

// Only the line's letter is folded to upper case, so the letter passed in must be a capital.
bool StartsWithLetter(std::wstring_view line, wchar_t upper) {
    return !line.empty() && codec::AsciiUpper(line.front()) == upper;
}

// The index of a zone line: the value after its first "=" up to the first ",", -2 when that
// is no number.
int ZoneIndex(std::wstring_view line) {
    const std::size_t equals = line.find(L'=');
    std::wstring_view value = line.substr(equals + 1);
    value = value.substr(0, value.find(L','));
    // The fallback -2 becomes -1 once the reader adds 1, which its range test rejects, whereas -1
    // is a valid index meaning the start.
    return ParseIntOr(codec::Trim(value, codec::Blanks::SpaceTab), -2);
}

} // namespace

std::wstring CTask::WriteIgcDeclaration(const CDeclaration* record, std::wstring_view zonePrefix,
                                        std::wstring_view optionsPrefix, double localTime) const {
    CTaskLock lock;
    std::wstring text;
    if (record != nullptr) {
        AddHeaderLine(text, L"HPPLTPILOT:", record->plt);
        AddHeaderLine(text, L"HPGTYGLIDERTYPE:", record->gty);
        AddHeaderLine(text, L"HPGIDGLIDERID:", record->gid);
        AddHeaderLine(text, L"HPCCLCOMPETITIONCLASS:", record->ccl);
        AddHeaderLine(text, L"HPCIDCOMPETITIONID:", record->cid);
    }
    if (m_count < 2) {
        return text;
    }
    if (IsUnknown(localTime)) {
        localTime = NowLocal();
    }
    text += CHeader(localTime, m_count) + kLineEnd;
    text += takeoff.FormatIgcC() + kLineEnd;
    for (int i = 0; i < m_count; ++i) {
        text += m_points[static_cast<std::size_t>(i)].FormatIgcC() + kLineEnd;
    }
    text += landing.FormatIgcC() + kLineEnd;
    for (int i = 0; i < m_count; ++i) {
        // Zone numbering starts at -1 for the start: three points write -1, 0 and 1.
        text += m_points[static_cast<std::size_t>(i)].zone.FormatText(i - 1, zonePrefix) + kLineEnd;
    }
    text += options.FormatText(optionsPrefix);
    return text;
}

void CTask::ReadIgcDeclaration(std::wstring_view text, CDeclaration* record) {
    // Held across the clearing, the parsing and the final recalculation, so no other holder of the
    // lock meets a half-read task.
    CTaskLock lock;
    CStrList lines;
    lines.SetText(text.data(), true, static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)));
    if (record != nullptr) {
        record->Clear();
    }
    Clear();
    // The declared task replaces the whole task: options the text does not give are none.
    options.Clear();

    // The text ends at its first empty line.
    std::vector<std::wstring_view> used;
    for (int i = 0; i < lines.GetCount(); ++i) {
        const std::wstring_view line = codec::Trim(lines.GetAt(i), codec::Blanks::SpaceTabLineEnds);
        if (line.empty()) {
            break;
        }
        used.push_back(line);
    }
    // Counted beforehand because the landing is recognised only by being the last C record.
    const auto cLines = std::count_if(used.begin(), used.end(), [](std::wstring_view line) {
        return StartsWithLetter(line, L'C');
    });

    // Position among the C records. With five of them, 0 is the header, 1 the takeoff, 2 and 3 are
    // points and 4 is the landing; with only two, the second is the takeoff and no landing is
    // read.
    std::ptrdiff_t j = 0;
    for (const std::wstring_view line : used) {
        if (StartsWithLetter(line, L'C')) {
            if (j == 1) {
                takeoff.ParseIgcC(line);
            } else if (j > 1 && j == cLines - 1) {
                landing.ParseIgcC(line);
            } else if (j > 1) {
                // A point that cannot be added is dropped, yet j still advances, so the landing
                // keeps its place.
                if (CTaskPoint* point = AddPoint(false)) {
                    point->ParseIgcC(line);
                }
            }
            ++j;
        } else if (StartsWithLetter(line, L'H')) {
            if (record != nullptr) {
                record->ParseIgcHeader(line);
            }
        } else if (Contains(line, L"OZ=")) {
            // Widened before adding 1 so that the largest int cannot overflow. The test against
            // m_count also skips a zone line that comes before its point.
            const std::int64_t index = static_cast<std::int64_t>(ZoneIndex(line)) + 1;
            if (index >= 0 && index < m_count) {
                m_points[static_cast<std::size_t>(index)].zone.ParseText(line);
            }
        } else if (Contains(line, L"TSK,")) {
            options.ParseText(line);
        }
    }
    Recalculate();
}
