#pragma once

class CTargetData;

// What the target and draw threads read of the map window, which owns the view target (the
// go-to target the pilot sees, "ViewTarget"). Called on those worker threads: the window
// answers from values it guards itself, and takes no lock of a worker thread meanwhile.
class CMapViewLink {
public:
    virtual ~CMapViewLink() = default;
    // A whole copy of the window's view target; false when it has none.
    virtual bool CopyViewTarget(CTargetData& out) = 0;
    // The bearing to the view target (radians), unknown (-16384.0) when it is not known: the
    // map rotation of the goal-up orientation.
    virtual double GetViewBearing() = 0;
};
