#pragma once

#include "core/types/Unknown.h"

class CAirspaceContainer;
class CFltOpt;
class CHistBuf;
class CNavBoxSym;
class CPlaneData;
class CSettings;
class CTargetData;
class CTask;
class CThermals;

// Where the navigation boxes take the figures that are neither the aircraft state nor the
// target from. Any of them may be missing (null): the figures that need it are then unknown.
struct NavBoxSources {
    const CSettings* settings = nullptr;          // units aside: polar, MacCready, UTC offset ...
    const CTask* task = nullptr;                  // the flown task
    const CHistBuf* history = nullptr;            // the flight history
    const CFltOpt* optimiser = nullptr;           // the optimised distance
    const CThermals* thermals = nullptr;          // the climbs
    const CAirspaceContainer* airspace = nullptr; // the warning scan's nearest airspace
    int positionSource = 0;                       // the reader's kind, for the GPS status

    // The program's named objects ("Settings", "Task", "HistBuf", "FltOpt", "Thermals",
    // "AirspaceContainer") and the given kind of position source.
    static NavBoxSources Live(int positionSource);
};

// The value and unit lines of the forty-one kinds of navigation box (ids 20 to 60), in the
// pilot's units (core/geo/Units.h) and with the formatters of core/text/Format.h. An unknown
// input shows the formatter's "---", the program's "N/A" where a box names a missing figure
// (terrain, height, flight level, last thermal, steering course, airspace distance), and
// "--:--" over "--" for an unknown time or duration. A box of another id is left as it is.
//
// Some boxes change their title (the symbol's name): the triangle box says whether its
// triangle is an FAI one, the speed box of the last minutes names its window, the airspace box
// the airspace it measures to.
//
// Two figures carry over from one update to the next: the smoothed speed to fly, one for the
// whole program (this object), and the largest triangle, kept in metres by each triangle box
// (CNavBoxSym::GetKeptValue), so that a change of the distance unit never reads a shown text
// back. The program has one object (ForProgram); tests make their own.
//
// User-interface thread: the map window formats its visible boxes on every update.
class CNavBoxValues {
public:
    // Smoothing of the speed to fly: each new value counts 1 against the kept value's 20.
    static constexpr double kSpeedToFlyKeptWeight = 20.0;

    // Sets the box's value and unit lines (and title, for the kinds above) from the state.
    void Format(CNavBoxSym& box, const CPlaneData& plane, const CTargetData& target,
                const NavBoxSources& sources);

    // The smoothed speed to fly kept so far (m/s); unknown before the first known vario.
    double GetKeptSpeedToFly() const { return m_speedToFly; }

    // The program's object, made on first use.
    static CNavBoxValues& ForProgram();

private:
    double m_speedToFly = UnknownValue;
};
