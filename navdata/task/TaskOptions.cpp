#include "navdata/task/TaskOptions.h"

#include "core/geo/Units.h"
#include "core/io/BinArchive.h"
#include "core/io/FileParser.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/task/XmlAttributes.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The most fields one options text is split into.
constexpr int kTextFields = 100;

} // namespace

std::wstring CTaskOptions::FormatText(std::wstring_view prefix) const {
    std::wstring text = StrPrintf(L"%s,TaskTime=%ds", prefix, taskTime);
    if (isAat) {
        text += L",WpDis=false";
    }
    return text;
}

bool CTaskOptions::ParseText(std::wstring_view text) {
    Clear();
    CFileParser parser{std::wstring(text), kTextFields};
    if (!parser.ParseLine()) {
        return false;
    }
    return ParseFields(parser);
}

bool CTaskOptions::ParseFields(const CFileParser& parser) {
    ForEachKeyField(parser, [&](std::wstring_view key, std::wstring_view value) {
        if (key == L"TASKTIME") {
            taskTime = ParseDuration(value);
        } else if (key == L"WPDIS") {
            isAat = !TextIsTrue(value);
        }
    });
    return true;
}

bool CTaskOptions::WriteXml(CXmlAttributeWriter& element) const {
    bool ok = element.WriteAttribute(L"time", std::to_wstring(taskTime));
    return element.WriteAttribute(L"isAAT", XmlBoolText(isAat)) && ok;
}

bool CTaskOptions::ReadXml(const CXmlAttributeReader* element) {
    if (element == nullptr) {
        return false;
    }
    Clear();
    const double seconds = XmlDoubleAttribute(*element, L"time", 0.0);
    if (seconds == std::trunc(seconds) &&
        seconds >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        seconds <= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        taskTime = static_cast<std::int32_t>(seconds);
    }
    isAat = XmlBoolAttribute(*element, L"isAAT");
    return true;
}

bool CTaskOptions::WriteBinary(CBinArchive& archive) const {
    archive.Write32(taskTime);
    archive.Write8(isAat ? 1 : 0);
    return archive.IsOk();
}

bool CTaskOptions::ReadBinary(CBinArchive& archive) {
    Clear();
    std::int32_t time = 0;
    std::uint8_t aat = 0;
    if (archive.Read32(time) && archive.Read8(aat)) {
        taskTime = time;
        isAat = aat != 0;
    }
    return archive.IsOk();
}
