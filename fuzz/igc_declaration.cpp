// A task read from an IGC declaration text: what a flight recorder's driver or the declaration
// upload hands over, or the declaration lines of a flight log. Whatever the reader leaves must
// be a sound task (points on the globe, sound zones, a bounded count) that writes a
// declaration of exactly one line per record, whatever its names hold, and reads back into a
// task of the same points, names, options and declaration record.
//
// The first byte chooses: bit 0 the text as single bytes or as wide units, bit 1 whether a
// declaration record is read along.
#include "core/codec/TextBasics.h"
#include "navdata/igc/Declaration.h"
#include "navdata/task/Task.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
// 2001-02-03 04:05:06, a date the header carries.
constexpr double kWritten = 36925.0 + (4 * 3600 + 5 * 60 + 6) / 86400.0;

bool OnGlobe(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) &&
           (IsUnknown(lat) || std::fabs(lat) <= kPi / 2.0) &&
           (IsUnknown(lon) || std::fabs(lon) <= kPi);
}

// A value of an H line as it reads back: its controls blanks, its ends without blanks.
std::wstring AsRead(const std::wstring& text) {
    const std::wstring blanked = codec::BlankControls(text);
    return std::wstring(codec::Trim(blanked, codec::Blanks::SpaceTabLineEnds));
}

// A name at the end of a C record reads back without the blanks at the line's end.
std::wstring AsReadName(const std::wstring& name) {
    std::wstring blanked = codec::BlankControls(name);
    while (!blanked.empty() && blanked.back() == L' ') {
        blanked.pop_back();
    }
    return blanked;
}

void CheckPoint(const CTaskPoint& point) {
    FUZZ_CHECK(OnGlobe(point.lat, point.lon));
    FUZZ_CHECK(point.zone.IsSound());
}

void CheckText(const std::wstring& text, int expectedLines) {
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == L'\n');
            ++lines;
            ++i;
            continue;
        }
        FUZZ_CHECK(!codec::IsControlChar(c));
    }
    if (!text.empty() && text.ends_with(L"\r\n")) {
        --lines; // the record's lines end with CR LF when no task follows
    }
    FUZZ_CHECK(text.empty() || lines == expectedLines);
}

int RecordLines(const CDeclaration* record) {
    int lines = 0;
    if (record != nullptr) {
        for (const std::wstring* value :
             {&record->plt, &record->gty, &record->gid, &record->ccl, &record->cid}) {
            lines += value->empty() ? 0 : 1;
        }
    }
    return lines;
}

void Read(const std::wstring& text, bool withRecord) {
    CTask task(L"EditTask");
    CDeclaration record;
    CDeclaration* recordOrNone = withRecord ? &record : nullptr;
    task.ReadIgcDeclaration(text, recordOrNone);
    FUZZ_CHECK(task.GetCount() >= 0 && task.GetCount() <= task.GetCapacity());
    FUZZ_CHECK(task.GetCapacity() <= CTask::kMaxCapacity);
    for (int i = 0; i < task.GetCount(); ++i) {
        CheckPoint(*task.GetPoint(i));
    }
    CheckPoint(task.takeoff);
    CheckPoint(task.landing);
    FUZZ_CHECK(!task.classText.empty());

    const std::wstring written = task.WriteIgcDeclaration(recordOrNone, L"OZ", L"TSK", kWritten);
    const int count = task.GetCount();
    CheckText(written, RecordLines(recordOrNone) + (count >= 2 ? 2 * count + 4 : 0));

    // The log's prefixes read back the same way.
    const std::wstring logText =
        task.WriteIgcDeclaration(recordOrNone, L"LZMMOZ", L"LZMMTSK", kWritten);
    for (const std::wstring* again : {&written, &logText}) {
        CTask back(L"Task");
        CDeclaration backRecord;
        back.ReadIgcDeclaration(*again, withRecord ? &backRecord : nullptr);
        FUZZ_CHECK(back.GetCount() == (count >= 2 ? count : 0));
        for (int i = 0; i < back.GetCount(); ++i) {
            FUZZ_CHECK(back.GetPoint(i)->name == AsReadName(task.GetPoint(i)->name));
            FUZZ_CHECK(back.GetPoint(i)->zone.style == task.GetPoint(i)->zone.style);
            FUZZ_CHECK(back.GetPoint(i)->zone.aat == task.GetPoint(i)->zone.aat);
            FUZZ_CHECK(back.GetPoint(i)->zone.line == task.GetPoint(i)->zone.line);
        }
        if (count >= 2) {
            FUZZ_CHECK(back.options.IsEqual(task.options));
            FUZZ_CHECK(back.takeoff.name == AsReadName(task.takeoff.name));
            FUZZ_CHECK(back.landing.name == AsReadName(task.landing.name));
        }
        if (withRecord) {
            FUZZ_CHECK(backRecord.plt == AsRead(record.plt));
            FUZZ_CHECK(backRecord.gty == AsRead(record.gty));
            FUZZ_CHECK(backRecord.gid == AsRead(record.gid));
            FUZZ_CHECK(backRecord.ccl == AsRead(record.ccl));
            FUZZ_CHECK(backRecord.cid == AsRead(record.cid));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    const bool withRecord = (data[0] & 2) != 0;
    Read((data[0] & 1) != 0 ? fuzz::WideUnits(bytes) : fuzz::Widen(bytes), withRecord);
    return 0;
}
