#pragma once

#include <string>
#include <string_view>

namespace gpsr {

class CUnitConverter;
class CZmpTaskList;
class CZmpWaypointList;
struct CZmpWaypoint;

// The zmp text the plug-in exchanges with the host: a header line naming the columns (with a
// twelfth column, userdata), one line per waypoint, and after the marker line
// "-----Related Tasks-----" the tasks with their options, zone and point lines. Lines end
// with CR LF.
class CZmpText {
public:
    static constexpr wchar_t kHeader[] =
        L"name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc,userdata";
    static constexpr wchar_t kMarkerLine[] = L"-----Related Tasks-----";

    // The text of the waypoints (those without a position are left out) and, when tasks is
    // given and holds any, of the tasks.
    static std::wstring Write(const CZmpWaypointList& waypoints, const CZmpTaskList* tasks,
                              CUnitConverter& units);
    // One waypoint line without CR LF, with the list's name rules.
    static std::wstring WaypointLine(const CZmpWaypoint& waypoint, const CZmpWaypointList& list,
                                     CUnitConverter& units);

    // Appends the waypoints and (when tasks is given) the tasks of the text. Lines that do not
    // read (a coordinate that does not parse) are left out; the rest is read. Returns the
    // number of waypoints read.
    static int Read(std::wstring_view text, CZmpWaypointList& waypoints, CZmpTaskList* tasks,
                    CUnitConverter& units);
};

} // namespace gpsr
