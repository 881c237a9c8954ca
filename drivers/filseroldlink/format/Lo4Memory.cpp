#include "drivers/filseroldlink/format/Lo4Memory.h"

#include "core/codec/BigEndian.h"
#include "core/codec/LittleEndian.h"
#include "core/geo/Units.h"
#include "core/text/Base36.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/igc/IgcText.h"

#include <array>
#include <cmath>
#include <optional>

namespace lo4 {

namespace {

constexpr int kRing = static_cast<int>(kRecordCount);
constexpr long kSecondsPerDay = 86400;
constexpr std::size_t kDateLength = 8;
constexpr std::size_t kNameTailLength = 7;

// One 16-byte record of the image; the index is always inside the ring.
class Record {
public:
    Record(std::span<const std::uint8_t> memory, int index)
        : m_bytes(memory.subspan(static_cast<std::size_t>(index) * kRecordSize, kRecordSize)) {}

    int Kind() const { return m_bytes[0] & 0x7F; }
    bool Valid() const { return (m_bytes[0] & 0x80) != 0; }
    bool Empty() const { return m_bytes[0] == 0; }
    float Longitude() const { return codec::GetLe<float>(&m_bytes[1]); }
    float Latitude() const { return codec::GetLe<float>(&m_bytes[5]); }
    unsigned AltitudeFeet() const { return codec::GetBe<std::uint16_t>(&m_bytes[9]); }
    long Seconds() const { return static_cast<long>(codec::GetBe<std::uint32_t>(&m_bytes[11])); }
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }

private:
    std::span<const std::uint8_t> m_bytes;
};

int Next(int index) {
    return index + 1 < kRing ? index + 1 : 0;
}

bool IsTaskPointPart1(int kind) {
    return kind >= kKindFirstTaskPoint && kind < kKindFirstTaskPoint + 3 * kTaskPointCount &&
           (kind - kKindFirstTaskPoint) % 3 == 0;
}

bool IsTaskPointPart2(int kind) {
    return IsTaskPointPart1(kind - 1);
}

// A recorder text up to its first 0 byte, as an IGC line may hold it. Commas go as well,
// since the same texts fill the comma-separated flight list.
std::string CleanField(std::span<const std::uint8_t> bytes) {
    return IgcCleanField(bytes, kIgcReservedCharsAndComma);
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string DateText(const Record& r) {
    return CleanField(r.Bytes().subspan(1, kDateLength));
}

// An angle the recorder wrote, in radians, or nothing when it is no angle on the globe.
std::optional<double> Angle(float degrees, double limit) {
    if (!std::isfinite(degrees) || std::fabs(degrees) > limit) {
        return std::nullopt;
    }
    return static_cast<double>(degrees) * kRadiansPerDegree;
}

std::string Latitude(std::optional<double> angle) {
    std::array<char, 16> buffer{};
    FormatLatitudeBuf(buffer, angle.value_or(0.0), false);
    return buffer.data();
}

std::string Longitude(std::optional<double> angle) {
    std::array<char, 16> buffer{};
    FormatLongitudeBuf(buffer, angle.value_or(0.0), false);
    return buffer.data();
}

// Latitude and longitude in IGC form; false when either of them is no angle (both are then
// written as 0).
bool Position(float latitude, float longitude, std::string& text) {
    std::optional<double> lat = Angle(latitude, 90.0);
    std::optional<double> lon = Angle(longitude, 180.0);
    const bool known = lat && lon;
    if (!known) {
        lat.reset();
        lon.reset();
    }
    text = Latitude(lat) + Longitude(lon);
    return known;
}

std::string PositionOf(const Record& r) {
    std::string text;
    Position(r.Latitude(), r.Longitude(), text);
    return text;
}

// "HHMMSS" of a time of day; a count beyond one day is taken within the day so that a record
// keeps its columns.
std::string TimeOfDay(long seconds) {
    const long t = seconds % kSecondsPerDay;
    return StrPrintfA("%02d%02d%02d", t / 3600, (t / 60) % 60, t % 60);
}

// Flight date DDMMYY from a "DD.MM.YY" text; a character that is no digit is written as 0.
std::string FlightDate(std::string_view date) {
    std::string out = "000000";
    constexpr std::array<std::size_t, 6> from = {0, 1, 3, 4, 6, 7};
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i] < date.size() && date[from[i]] >= '0' && date[from[i]] <= '9') {
            out[i] = date[from[i]];
        }
    }
    return out;
}

int DateNumber(std::string_view date, std::size_t start) {
    std::wstring field;
    for (std::size_t i = start; i < start + 2 && i < date.size(); ++i) {
        field.push_back(static_cast<wchar_t>(static_cast<unsigned char>(date[i])));
    }
    return ParseIntOr(field, 0);
}

char Digit(long value, int modulus) {
    const long m = ((value % modulus) + modulus) % modulus;
    return static_cast<char>(Base36Digit(static_cast<int>(m)));
}

// A flight found by the list walk.
struct OpenFlight {
    int start = 0;
    long takeoff = 0;
    long landing = 0;
};

// A task line of the first walk: either a finished C record or a point that has not (yet)
// been given a position, kept with its name.
struct TaskLine {
    bool positioned = false;
    std::string text;
};

} // namespace

std::vector<Lo4Flight> BuildFlightList(std::span<const std::uint8_t> memory) {
    std::vector<Lo4Flight> flights;
    if (memory.size() != kMemorySize) {
        return flights;
    }
    int written = 0;
    while (written < kRing && !Record(memory, written).Empty()) {
        ++written;
    }
    const int from = written % kRing;
    int oldest = from;
    for (int i = 0, r = from; i < kRing; ++i, r = Next(r)) {
        if (Record(memory, r).Kind() == kKindTakeoff) {
            oldest = r;
            break;
        }
    }

    std::string previousDate;
    int flightOfDay = 0;
    std::string date = kUnknownDate;
    auto emit = [&](const OpenFlight& f) {
        flightOfDay = !flights.empty() && date == previousDate ? flightOfDay + 1 : 1;
        previousDate = date;
        flights.push_back(
            {f.start, StrPrintfA("%d,%s,%s,%s,%s", f.start, Lo4FileName(date, flightOfDay), date,
                                 Lo4TimeText(f.takeoff), Lo4TimeText(f.landing))});
    };

    std::optional<OpenFlight> open;
    for (int i = 0, r = oldest; i < kRing; ++i, r = Next(r)) {
        const Record rec(memory, r);
        const int kind = rec.Kind();
        if (kind == kKindEmpty) {
            break;
        }
        if (kind == kKindTakeoff) {
            if (open) {
                emit(*open);
                date = kUnknownDate;
            }
            // A new flight has not landed yet: no landing time carried over from the last one.
            open = OpenFlight{r, rec.Seconds(), 0};
        } else if (kind == kKindFix) {
            if (!open) {
                open = OpenFlight{r, rec.Seconds(), 0};
            }
            open->landing = rec.Seconds();
        } else if (kind == kKindDate) {
            date = DateText(rec);
        }
    }
    if (open) {
        emit(*open);
    }
    return flights;
}

std::string FlightListText(const std::vector<Lo4Flight>& flights) {
    std::string text = std::string(kFlightListHeader) + "\r\n";
    for (const Lo4Flight& f : flights) {
        text += f.line;
        text += "\r\n";
    }
    return text;
}

std::string Lo4FileName(std::string_view date, int flightOfDay) {
    const int day = DateNumber(date, 0);
    const int month = DateNumber(date, 3);
    const int year = DateNumber(date, 6);
    std::string name;
    name.push_back(Digit(year, 10));
    name.push_back(Digit(month, 36));
    name.push_back(Digit(day, 36));
    name += "fLO4";
    name.push_back(Digit(flightOfDay, 36));
    name += ".IGC";
    return name;
}

std::string Lo4TimeText(long seconds) {
    if (seconds <= 0) {
        return "--:--:--";
    }
    return StrPrintfA("%2d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

std::vector<std::string> ConvertLo4ToIgc(std::span<const std::uint8_t> memory, int startRecord) {
    std::vector<std::string> lines;
    if (memory.size() != kMemorySize || startRecord < 0 || startRecord >= kRing) {
        return lines;
    }

    // Task and header data.
    std::vector<TaskLine> task;
    bool engineNoise = false;
    std::string flightDate = FlightDate("");
    for (int i = 0, r = startRecord; i < kRing; ++i, r = Next(r)) {
        const Record rec(memory, r);
        const int kind = rec.Kind();
        if (kind == kKindTakeoff) {
            if (r != startRecord) {
                break;
            }
            task.push_back({true, "C" + PositionOf(rec) + "TAKEOFF"});
        } else if (kind == kKindEmpty || kind == kKindLanding) {
            task.push_back({true, "C" + PositionOf(rec) + "LANDING"});
            break;
        } else if (IsTaskPointPart1(kind)) {
            task.push_back({false, CleanField(rec.Bytes().subspan(15, 1))});
        } else if (IsTaskPointPart2(kind)) {
            if (task.empty()) {
                continue;
            }
            const float lat = codec::GetLe<float>(&rec.Bytes()[8]);
            const float lon = codec::GetLe<float>(&rec.Bytes()[12]);
            if (lat == 0.0f && lon == 0.0f) {
                continue;
            }
            TaskLine& last = task.back();
            // The first character comes from the point's first record; a point whose first
            // record is missing gets none.
            const std::string first =
                last.positioned || last.text.empty() ? std::string() : last.text.substr(0, 1);
            std::string position;
            Position(lat, lon, position);
            last = {true,
                    "C" + position +
                        TrimRight(first + CleanField(rec.Bytes().subspan(1, kNameTailLength)))};
        } else if (kind == kKindEngineFix) {
            engineNoise = true;
        } else if (kind == kKindDate) {
            flightDate = FlightDate(DateText(rec));
        }
    }

    lines.push_back("AFILLO4");
    lines.push_back("HFDTE" + flightDate);
    lines.push_back("HFDTM255GPSDATUM:UNKNOWN");
    lines.push_back("HFGPSGPS:LO4 to IGC Converter Zelmar.DLL");
    if (engineNoise) {
        lines.push_back("I013638ENL");
    }
    if (task.size() > 4) {
        lines.push_back("C" + flightDate + "000000" + flightDate + "000100");
        for (const TaskLine& t : task) {
            // A point the recorder gave no position still becomes a C record, at 0 0.
            lines.push_back(t.positioned ? t.text : "C" + Latitude(0.0) + Longitude(0.0) + t.text);
        }
    }

    // Fixes and events.
    for (int i = 0, r = startRecord; i < kRing; ++i, r = Next(r)) {
        const Record rec(memory, r);
        const int kind = rec.Kind();
        if (kind == kKindEmpty) {
            break;
        }
        const bool boundary = kind == kKindTakeoff || kind == kKindLanding;
        if (boundary && r != startRecord) {
            break;
        }
        if (boundary || kind == kKindFix || kind == kKindEngineFix || kind == kKindOtherFix) {
            std::string position;
            const bool known = Position(rec.Latitude(), rec.Longitude(), position);
            const int metres = static_cast<int>(rec.AltitudeFeet() * 0.3048);
            std::string b = "B" + TimeOfDay(rec.Seconds()) + position +
                            (known && rec.Valid() ? "A" : "V") +
                            StrPrintfA("%5.5d%5.5d", metres, metres);
            if (engineNoise) {
                b += kind == kKindEngineFix ? "999" : "000";
            }
            lines.push_back(std::move(b));
        } else if (kind >= kKindFirstEvent && kind <= kKindLastEvent) {
            lines.push_back("E" + TimeOfDay(rec.Seconds()) +
                            StrPrintfA("TP%d", kind - kKindFirstEvent));
        }
    }
    return lines;
}

} // namespace lo4
