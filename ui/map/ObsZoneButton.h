#pragma once

#include "core/geo/MapProjection.h"
#include "core/types/ScreenRect.h"
#include "live/state/PlaneData.h"
#include "platform/gui/window/Messages.h"
#include "platform/gui/window/Window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CAirplaneSym;
class CMapProfile;
class CNavBoxSym;
class QImage;
namespace plat {
class DC;
class Dialog;
} // namespace plat

// A mini map of one point of the flown task "Task": the point's observation zone with the
// terrain, airspaces and waypoints around it, the task, the aircraft and a row of navigation
// boxes. Inside an area zone the pilot drags the point's target position with the stylus.
//
// Creation on a page: construct the object with the page (or any dialog) alive, then
// `SubclassDlgItem(1083, page)`: the button becomes a child window of the page in the place of
// the template's control 1083 (its rectangle, visibility and tab order), as the other
// owner-drawn controls take their places. The object must outlive the window (destroying the
// page destroys the window, not the object).
//
// The background layers are slow to draw, so they are rendered into a background bitmap in
// slices: the button posts kMsgRenderSlice to itself, each message draws one slice of the first
// unfinished layer and posts the next. The slices end on the stores' own time limits (549 ms
// for terrain and airspaces, 51 ms for waypoints, on the program's tick clock). Every paint
// composes the finished background, the task, the boxes and the aircraft into a work bitmap and
// shows it.
//
// Each moved target position posts kMsgPointMoved to the parent window (wParam: the task point
// index), which answers by recalculating the task.
//
// User-interface thread only. "Task" is read and written under its lock.
class CObsZoneButton : public plat::Window {
public:
    static constexpr int kControlId = 1083;
    // To the parent after a target position moved (wParam: task point index).
    static constexpr std::uint32_t kMsgPointMoved = plat::WM_USER + 111;
    // To itself: one background slice; wParam 1 restarts the background.
    static constexpr std::uint32_t kMsgRenderSlice = plat::WM_USER + 112;
    // Pixels below the fitted zone left for the navigation boxes.
    static constexpr int kBottomReserve = 50;
    static constexpr double kFitFactor = 0.95;

    // The resume cursors of the background, in drawing order.
    enum Layer { kTerrainTiles = 0, kTerrainLabels, kAirspaces, kWaypoints, kWaypointLabels };
    static constexpr int kLayerCount = 5;

    // Takes the map profile now: the current page's, or the first on a page without a map.
    CObsZoneButton();
    ~CObsZoneButton() override;

    // The button as a child of `parent` at `rect` (parent's client pixels).
    bool Create(plat::Window* parent, const ScreenRect& rect, int id = kControlId);
    // The button in the place of the dialog's control `id`. False for an unknown id.
    bool SubclassDlgItem(int id, plat::Dialog& dialog);

    // The point of "Task" shown (the task's cursor-point index; outside the task: nothing).
    // Call ResetBackground after switching to another point.
    void SetPointIndex(int index);
    int GetPointIndex() const { return m_pointIndex; }
    // Rotation of the map window's finished surface (radians); 0 without a map window. Takes
    // effect at the next fit (ResetBackground).
    void SetMapRotation(double radians);
    void SetPlaneData(const CPlaneData& plane);
    void ClearPlaneData();

    // A copy of the profile's navigation box `id` joins the row (laid out for the window's
    // size); nothing when the profile has no box of that id.
    void AddNavBox(int id);
    // Places the boxes in rows from the bottom edge upward, left to right.
    void ArrangeNavBoxes();

    // The position under the pixel (x, y) and whether the zone of point pointIndex allows
    // it; false for an index outside the task or before the first paint fitted the map.
    bool ScreenToPoint(int pointIndex, int x, int y, double& lat, double& lon) const;
    // The pixel of the point's target position; false for an index outside the task or a
    // point without a known position.
    bool PointToScreen(int pointIndex, int& x, int& y) const;
    // Stores the point's target position, posts kMsgPointMoved to the parent and repaints.
    // Nothing for an index outside the task or a position that is not finite.
    void MovePoint(int pointIndex, double lat, double lon);
    // Forgets the fit and the background; the next paint fits and renders anew.
    void ResetBackground();

    // ---- for tests and the page ----
    bool IsCaptured() const { return m_captured >= 0; }
    int GetCursor(Layer layer) const { return m_cursors[static_cast<std::size_t>(layer)]; }
    // True while background slices are still to be drawn.
    bool IsRendering() const;
    const CMapProjection& Projection() const { return m_projection; }
    double GetScreenDistance() const { return m_screenDistance; }
    int GetNavBoxCount() const { return static_cast<int>(m_boxes.size()); }
    const CNavBoxSym* GetNavBox(int index) const;
    // The aircraft symbol's rectangle at the last paint; empty when it was not drawn.
    const ScreenRect& GetPlaneRect() const { return m_planeRect; }
    // The background and the last composed picture (null before the first paint).
    const QImage* Background() const;
    const QImage* Picture() const;

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    struct Surfaces;

    bool IsTaskPoint(int index) const;
    void Paint(plat::DC& dc);
    void FitProjection();
    void RenderSlice(bool restart);
    void DrawPlane(plat::DC& dc);
    void OnStylus(std::uint32_t msg, int x, int y);
    void EndCapture();

    int m_pointIndex = -1;
    double m_mapRotation = 0.0;
    bool m_hasPlane = false;
    CPlaneData m_plane;
    CMapProfile* m_profile = nullptr;
    ScreenRect m_client{};
    CMapProjection m_projection;
    bool m_fitted = false;
    double m_screenDistance = 0.0;
    std::array<int, kLayerCount> m_cursors{-1, -1, -1, -1, -1};
    int m_captured = -1;
    std::unique_ptr<Surfaces> m_surfaces;
    std::vector<std::unique_ptr<CNavBoxSym>> m_boxes;
    std::unique_ptr<CAirplaneSym> m_planeSym;
    ScreenRect m_planeRect{};
    std::vector<ScreenPoint> m_points;
};
