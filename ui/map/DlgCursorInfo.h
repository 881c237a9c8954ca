#pragma once

#include "navdata/target/TargetData.h"
#include "ui/base/ZelPropSheet.h"
#include "ui/map/CIPageAirspace.h"
#include "ui/map/CIPageTask.h"
#include "ui/map/CIPageWaypoints.h"
#include "ui/map/CursorInfoContext.h"

#include <string>

// The sheet's context and pages. A base made before the sheet and gone after it: the sheet's
// own destructor still reaches its pages.
struct CursorInfoParts {
    explicit CursorInfoParts(const CursorInfoContext& from);

    CursorInfoContext context;
    CCIPageWaypoints waypoints{context};
    CCIPageAirspace airspace{context};
    CCIPageTask task{context};
};

// What lies at a point tapped on the map, as a sheet with its tabs on top over the map window:
// the waypoints nearest to it (kPageWaypoints), the airspaces there (kPageAirspace) and the
// task point whose zone holds it (kPageTask). The caller names the pages that apply; the first
// one opens and chooses the soft-key bar (180 Goto, 178 OK, 255 with "<<" and ">>"), and the
// bar follows the page shown. After OK, GetChosenPoint gives the point to make the go-to
// target. No inactivity time-out.
class CDlgCursorInfo : private CursorInfoParts, public CZelPropSheet {
public:
    static constexpr int kPageWaypoints = 1;
    static constexpr int kPageAirspace = 2;
    static constexpr int kPageTask = 4;
    static constexpr int kWaypointsBar = 180;
    static constexpr int kAirspaceBar = 178;
    static constexpr int kTaskBar = 255;

    // pageFlags: kPageWaypoints | kPageAirspace | kPageTask. The context is copied.
    CDlgCursorInfo(const std::wstring& caption, plat::Window* parent, int pageFlags,
                   const CursorInfoContext& context);
    ~CDlgCursorInfo() override;

    // After OK: the point to make the go-to target, filled into `chosen` (as
    // CTargetData::SetFrom without the history); false, `chosen` untouched: none.
    bool GetChosenPoint(CTargetData& chosen) const;

    // The page shown: kPageWaypoints, kPageAirspace, kPageTask, or 0.
    int GetActiveKind() const { return m_activeKind; }
    CCIPageWaypoints& WaypointsPage() { return waypoints; }
    CCIPageAirspace& AirspacePage() { return airspace; }
    CCIPageTask& TaskPage() { return task; }

    bool PreTranslateMessage(const plat::Message& msg) override;

protected:
    bool OnInitDialog() override;

private:
    void OnPageChanged();

    int m_activeKind = 0;
};
