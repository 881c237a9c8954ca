#include "live/state/PlaneTexts.h"

#include "config/settings/Settings.h"
#include "core/base/ZelTime.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/state/PlaneData.h"
#include "navdata/target/TeamPoint.h"

#include <cmath>

namespace {

constexpr double kFeetPerMetre = 3.280839895013123;

bool IsSerial(int source) {
    return source == kSourceSerial || source == 0;
}

std::wstring SourceLabel(int source) {
    if (IsSerial(source)) {
        return LoadStr(45282, L"GPS");
    }
    if (source == kSourceFile) {
        return LoadStr(45266, L"FILE");
    }
    return LoadStr(45262, L"SIM");
}

bool Known(double value) {
    return !IsUnknown(value) && std::isfinite(value);
}

// "<label>:<gap><metres>m<feet>ft", or the dashes of an unknown value.
std::wstring AltitudeLine(const std::wstring& label, const wchar_t* gap, double metres) {
    if (!Known(metres)) {
        return StrPrintf(L"%s:%s ----m -----ft", label, gap);
    }
    return StrPrintf(L"%s:%s%5.0fm%6.0fft", label, gap, metres, metres * kFeetPerMetre);
}

} // namespace

std::wstring FormatDataFlags(const CPlaneData& state) {
    struct Letter {
        std::uint16_t missing;
        wchar_t letter;
    };
    static constexpr Letter kLetters[] = {
        {kPlaneNoGroundSpeed, L'G'}, {kPlaneNoTrack, L'T'},        {kPlaneNoAirspeed, L'V'},
        {kPlaneNoHeading, L'H'},     {kPlaneNoBaroAltitude, L'A'}, {kPlaneNoVario, L'W'},
    };
    std::wstring text;
    for (const Letter& l : kLetters) {
        if ((state.flags & l.missing) == 0) {
            text += l.letter;
        }
    }
    return text;
}

std::wstring FormatSatellites(const CPlaneData& state) {
    if (IsUnknown(state.satellites)) {
        return {};
    }
    return StrPrintf(LoadStr(45469, L"Sat=%d"), state.satellites);
}

std::wstring FormatGpsStatus(const CPlaneData& state, int source) {
    static constexpr const wchar_t* kValid[] = {L"Ok", L"2D", L"3D", L"Diff2D", L"Diff3D", L"PPS"};
    const std::int32_t fix = state.fixStatus;
    std::wstring status;
    if (fix == kFixNoData) {
        status = LoadStr(45283, L"Last fix");
    } else if (fix == kFixBad) {
        status = LoadStr(45284, L"Bad");
    } else if (fix >= kFixValid && fix <= kFixPPS) {
        status = kValid[fix - kFixValid];
    } else {
        status = LoadStr(45039, L"Unknown");
    }
    return SourceLabel(source) + L": " + status;
}

std::wstring FormatGpsStatusShort(const CPlaneData& state, int source) {
    if (source == kSourceFile) {
        return state.fixStatus == kFixNoData ? LoadStr(45265, L"NOFILE") : LoadStr(45266, L"FILE");
    }
    if (!IsSerial(source)) {
        return LoadStr(45262, L"SIM");
    }
    static constexpr const wchar_t* kValid[] = {L"OK", L"2D", L"3D", L"D2D", L"D3D", L"PPS"};
    switch (state.fixStatus) {
    case kFixNone:
        return LoadStr(45262, L"SIM");
    case kFixNoData:
        return LoadStr(45263, L"NODATA");
    case kFixBad:
        return LoadStr(45264, L"BAD");
    default:
        break;
    }
    if (state.fixStatus < kFixValid || state.fixStatus > kFixPPS) {
        return {};
    }
    std::wstring text = kValid[state.fixStatus - kFixValid];
    if (!IsUnknown(state.satellites)) {
        text += StrPrintf(L"/%d", state.satellites);
    }
    return text;
}

std::wstring FormatPositionText(const CPlaneData& state) {
    const CSettings* settings = GetAppSettings();
    const double offset = settings != nullptr ? settings->utcOffset : 0.0;
    const std::wstring when = Known(state.time) ? FormatDateTime(state.time + offset) : L"---";
    return FormatLatitude(state.latitude) + L" - " + FormatLongitude(state.longitude) + L"\r\n" +
           when + L"\r\n" + LoadStr(45531, L"Team code: ") +
           CTeamPoint::Encode(state.longitude, state.latitude);
}

std::wstring FormatAltitudeLines(const CPlaneData& state) {
    const CSettings* settings = GetAppSettings();
    const double qnh = settings != nullptr ? settings->qnhCorrection : 0.0;
    return AltitudeLine(LoadStr(45225, L"Altitude"), L"", state.baroAltitude) + L"\r\n" +
           AltitudeLine(LoadStr(45287, L"Fl.Level"), L"", state.GetStdAltitude(qnh)) + L"\r\n" +
           AltitudeLine(LoadStr(45288, L"Height"), L"  ", state.GetHeight());
}
