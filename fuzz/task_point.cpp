// A task point and the task options read from untrusted input: a task point text (the
// settings store), an options text (the waypoint file, the settings, an IGC declaration), an
// IGC C record of a declaration, or the records of the task recovery file. Whatever a reader
// leaves must be sound (finite, on the globe), write a text that reads again into the very
// same text, and survive the task's recalculation, searches and editing.
//
// The first byte chooses: its low three bits the reader (0 point text as single bytes, 1 as
// wide units, 2 options text, 3 IGC C record as single bytes, 4 as wide units, 5 to 7 the
// recovery records after the archive's version header).
#include "core/io/BinArchive.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskOptions.h"
#include "navdata/task/TaskPoint.h"
#include "support/FuzzArchive.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

bool OnGlobe(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) &&
           (IsUnknown(lat) || std::fabs(lat) <= kPi / 2.0) &&
           (IsUnknown(lon) || std::fabs(lon) <= kPi);
}

// Texts of ordinary elevations read back into the very same text; beyond them the decimal
// digits of a double are no longer all its own.
bool Ordinary(const CTaskPoint& point) {
    return std::fabs(point.elev) < 1e12;
}

void CheckPointText(const CTaskPoint& point) {
    FUZZ_CHECK(OnGlobe(point.lat, point.lon));
    FUZZ_CHECK(std::isfinite(point.elev));
    const std::wstring written = point.FormatText();
    CTaskPoint back;
    FUZZ_CHECK(back.ParseText(written));
    FUZZ_CHECK(back.name.size() <= point.name.size());
    if (Ordinary(point)) {
        const std::wstring again = back.FormatText();
        CTaskPoint third;
        FUZZ_CHECK(third.ParseText(again));
        FUZZ_CHECK(third.FormatText() == again);
        FUZZ_CHECK(third.name == back.name && third.lat == back.lat && third.lon == back.lon);
    }
}

void CheckIgcC(const CTaskPoint& point) {
    FUZZ_CHECK(OnGlobe(point.lat, point.lon));
    const std::wstring written = point.FormatIgcC();
    FUZZ_CHECK(written.size() >= 18 && written[0] == L'C');
    for (wchar_t c : written) {
        FUZZ_CHECK(c != L'\r' && c != L'\n');
    }
    CTaskPoint back;
    back.ParseIgcC(written);
    const std::wstring again = back.FormatIgcC();
    CTaskPoint third;
    third.ParseIgcC(again);
    FUZZ_CHECK(third.FormatIgcC() == again);
}

void CheckOptions(const CTaskOptions& options) {
    const std::wstring written = options.FormatText(L"Options");
    CTaskOptions back;
    FUZZ_CHECK(back.ParseText(written));
    FUZZ_CHECK(back.IsEqual(options));
    FUZZ_CHECK(back.FormatText(L"Options") == written);
}

// The point in a task among ordinary points: recalculated, searched, edited, copied.
void Exercise(const CTaskPoint& point) {
    CTask task(L"EditTask");
    for (int i = 0; i < 4; ++i) {
        CTaskPoint* p = task.AddPoint(false);
        FUZZ_CHECK(p != nullptr);
        p->lat = 0.8 + 0.01 * i;
        p->lon = 0.14 - 0.01 * (i % 2);
    }
    CTaskPoint* inserted = task.InsertPoint(1 + point.name.size() % 3);
    FUZZ_CHECK(inserted != nullptr);
    inserted->CopyFrom(point, true);
    task.Recalculate();
    FUZZ_CHECK(!task.classText.empty());
    const double lat = IsUnknown(point.lat) ? 0.8 : point.lat;
    const double lon = IsUnknown(point.lon) ? 0.14 : point.lon;
    const int near = task.FindPointNear(lon, lat, 1000.0);
    FUZZ_CHECK(near >= -1 && near < task.GetCount());
    const int leg = task.FindLegNear(lon, lat, 1000.0);
    FUZZ_CHECK(leg >= -1 && leg < task.GetCount());
    task.Reverse();
    CTask copy(L"Task");
    copy.CopyFrom(task);
    FUZZ_CHECK(copy.GetCount() == task.GetCount() && copy.classText == task.classText);
    copy.RemovePoint(2);
    copy.Recalculate();
}

void ReadPointText(const std::wstring& text) {
    CTaskPoint point;
    point.ParseText(text);
    CheckPointText(point);
    Exercise(point);
}

void ReadIgcC(const std::wstring& line) {
    CTaskPoint point;
    point.elev = 100.0;
    point.ParseIgcC(line);
    FUZZ_CHECK(point.elev == 100.0);
    CheckIgcC(point);
    Exercise(point);
}

void ReadOptions(const std::wstring& text) {
    CTaskOptions options;
    options.ParseText(text);
    CheckOptions(options);
}

void ReadRecords(std::string_view bytes) {
    CBinArchive archive;
    if (!fuzz::OpenItems(archive, bytes)) {
        return;
    }
    CTaskPoint point;
    const bool ok = point.ReadBinary(archive);
    FUZZ_CHECK(ok == archive.IsOk());
    if (!ok) {
        FUZZ_CHECK(point.name.empty() && IsUnknown(point.lat) && point.zone.useDefaults);
        return;
    }
    FUZZ_CHECK(OnGlobe(point.lat, point.lon) && OnGlobe(point.optLat, point.optLon));
    FUZZ_CHECK(point.zone.IsSound());
    CTaskOptions options;
    options.ReadBinary(archive);

    // Written again, the records read into the same point and options.
    CBinArchive in;
    fuzz::Rewrite(in, [&](CBinArchive& out) {
        FUZZ_CHECK(point.WriteBinary(out));
        FUZZ_CHECK(options.WriteBinary(out));
    });
    CTaskPoint back;
    FUZZ_CHECK(back.ReadBinary(in));
    CTaskOptions optionsBack;
    FUZZ_CHECK(optionsBack.ReadBinary(in));
    FUZZ_CHECK(optionsBack.IsEqual(options));
    FUZZ_CHECK(back.name == point.name && back.kind == point.kind);
    FUZZ_CHECK(back.lat == point.lat && back.lon == point.lon && back.elev == point.elev);
    FUZZ_CHECK(back.zone.IsEqual(point.zone));
    FUZZ_CHECK(back.zone.GetTrackCount() == point.zone.GetTrackCount());
    Exercise(point);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] & 7) {
    case 0:
        ReadPointText(fuzz::Widen(bytes));
        break;
    case 1:
        ReadPointText(fuzz::WideUnits(bytes));
        break;
    case 2:
        ReadOptions(fuzz::Widen(bytes));
        break;
    case 3:
        ReadIgcC(fuzz::Widen(bytes));
        break;
    case 4:
        ReadIgcC(fuzz::WideUnits(bytes));
        break;
    default:
        ReadRecords(bytes);
        break;
    }
    return 0;
}
