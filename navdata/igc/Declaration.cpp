#include "navdata/igc/Declaration.h"

#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"

namespace {

// Values of a record line, which may still carry its end.
std::wstring_view Trim(std::wstring_view text) {
    return codec::Trim(text, codec::Blanks::SpaceTabLineEnds);
}

bool CodeIs(std::wstring_view line, const wchar_t* code) {
    if (line.size() < 5) {
        return false;
    }
    return codec::AsciiUpper(line[2]) == code[0] && codec::AsciiUpper(line[3]) == code[1] &&
           codec::AsciiUpper(line[4]) == code[2];
}

std::wstring_view ValueOf(std::wstring_view line) {
    const std::size_t colon = line.find(L':');
    return colon == std::wstring_view::npos ? line : line.substr(colon + 1);
}

} // namespace

void CDeclaration::Clear() {
    for (std::wstring* text : {&fty, &serial, &manufacturer, &rhw, &rfw, &gps, &dtm, &iCodes,
                               &jCodes, &plt, &gty, &gid, &cid, &ccl}) {
        text->clear();
    }
    fxa = 100;
}

void CDeclaration::ParseIgcHeader(std::wstring_view line) {
    if (CodeIs(line, L"FXA")) {
        const std::size_t colon = line.find(L':');
        const std::wstring_view digits =
            colon == std::wstring_view::npos ? line.substr(5) : line.substr(colon + 1);
        fxa = ParseIntOr(Trim(digits), 0);
        return;
    }
    struct Field {
        const wchar_t* code;
        std::wstring* text;
        bool trim;
    };
    const Field fields[] = {
        {L"PLT", &plt, true},  {L"GTY", &gty, true},  {L"GID", &gid, true},  {L"CID", &cid, true},
        {L"CCL", &ccl, true},  {L"FTY", &fty, false}, {L"RFW", &rfw, false}, {L"RHW", &rhw, false},
        {L"GPS", &gps, false}, {L"DTM", &dtm, false},
    };
    for (const Field& field : fields) {
        if (CodeIs(line, field.code)) {
            const std::wstring_view value = ValueOf(line);
            field.text->assign(field.trim ? Trim(value) : value);
            return;
        }
    }
}
