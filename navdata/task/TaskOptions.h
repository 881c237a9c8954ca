#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CBinArchive;
class CFileParser;
class CXmlAttributeReader;
class CXmlAttributeWriter;

// The two options of a task: the minimum task time of an assigned-area task and the
// assigned-area marker. A plain record, copied as a whole.
//
// Its one-line text "<prefix>,TaskTime=<seconds>s[,WpDis=false]" is the options line of the
// waypoint file and the settings (prefix "Options") and of the IGC declarations ("TSK" for a
// recorder upload, "LZMMTSK" in the flight log).
struct CTaskOptions {
    static constexpr wchar_t kTextPrefix[] = L"Options";

    std::int32_t taskTime = 0; // seconds, 0 when none
    bool isAat = false;

    // 0 and false.
    void Clear() { *this = CTaskOptions{}; }
    void CopyFrom(const CTaskOptions& other) { *this = other; }
    bool IsEqual(const CTaskOptions& other) const {
        return taskTime == other.taskTime && isAat == other.isAat;
    }

    // "<prefix>,TaskTime=%ds", then ",WpDis=false" for an assigned-area task.
    std::wstring FormatText(std::wstring_view prefix) const;
    // Clear, then the fields of one options text; false only for an empty text.
    bool ParseText(std::wstring_view text);
    // The "key=value" fields after the first of the parser's record: TASKTIME a duration
    // ("5400s", "1.5h", "3:30"), WPDIS "true" (an ordinary task) or anything else (an
    // assigned-area task); other keys are skipped. Always true.
    bool ParseFields(const CFileParser& parser);

    // Attributes "time" (whole seconds) and "isAAT" (boolean). False when the writer refused
    // one.
    bool WriteXml(CXmlAttributeWriter& element) const;
    // False without an element; otherwise Clear and both attributes (defaults 0 and false; a
    // time that is no whole number of seconds within 32 bits keeps 0).
    bool ReadXml(const CXmlAttributeReader* element);

    // The recovery record: int32 task time, byte marker.
    bool WriteBinary(CBinArchive& archive) const;
    // Clear, then the record; the result is the archive's state.
    bool ReadBinary(CBinArchive& archive);
};
