#pragma once

#include "core/text/StrList.h"
#include "core/text/TextConverter.h"

#include <memory>
#include <string>
#include <string_view>

namespace gpsr {

class CGarminTrackPoint;

// The receiver's track logs as the host's flight list: a header line
// "flid,file,date,tkf,lnd,plt,aircraft" and one line per flight, each line followed by CR LF in
// the text. Dates and times are OLE dates (UTC).
class CFlightList {
public:
    static constexpr wchar_t kHeader[] = L"flid,file,date,tkf,lnd,plt,aircraft";

    CFlightList();
    ~CFlightList();
    CFlightList(const CFlightList&) = delete;
    CFlightList& operator=(const CFlightList&) = delete;

    // One flight: flid, file, the start's day ("dd.mm.yy"), the times of day of start and end
    // ("hh:mm:ss") and the pilot. The header comes first when the list is empty. The aircraft
    // column is never filled. -1 (nothing added) for an empty flid; otherwise the line's index.
    int AddFlight(std::wstring_view flid, std::wstring_view file, double start, double end,
                  std::wstring_view pilot = {}, std::wstring_view aircraft = {});

    // Lines, the header included.
    int GetCount() const { return m_lines.GetCount(); }
    const std::wstring& GetLine(int index) const { return m_lines.GetAt(index); }
    // Every line followed by CR LF (the DevReadFlightList result).
    std::wstring GetText() const;
    void Clear() { m_lines.Clear(); }

private:
    CTextConverter& Converter();

    CStrList m_lines{true, CStrList::DupAccept, L'"', L','};
    std::unique_ptr<CTextConverter> m_converter; // made on first use
};

// The short IGC file name of a track: year digit, month, day (base 36), "G", three characters
// of the unit id (or, with no unit id, of the first fix's position and time), the flight number
// of the day (base 36) and ".igc". lat and lon in radians, time an OLE date (UTC).
std::wstring MakeIgcShortName(std::wstring_view unitId, double lat, double lon, double time,
                              int flightOfDay);
// The same of a track's first point.
std::wstring MakeIgcShortName(std::wstring_view unitId, const CGarminTrackPoint& first,
                              int flightOfDay);

} // namespace gpsr
