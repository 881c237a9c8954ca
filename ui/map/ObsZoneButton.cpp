/*
 * Paints a small map around one point of the flown task and lets the stylus drag that point within
 * its zone. The slow layers (terrain, airspaces, waypoints) go into a background picture, a slice
 * per posted message. Each paint copies that background into a work picture, adds the task, the
 * navigation boxes and the aircraft, and puts the result on the screen in one copy. Paint also
 * notices a changed size, fits the projection and posts the first slice. A drag writes into the
 * shared task under its lock and tells the parent by message.
 */
#include "ui/map/ObsZoneButton.h"

#include "config/settings/Settings.h"
#include "config/symbols/AirplaneSym.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/gui/NavBoxLayout.h"
#include "core/base/Globals.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "live/display/NavBoxValues.h"
#include "live/readers/ReaderThread.h"
#include "live/terrain/TerrainContainer.h"
#include "live/terrain/TerrainDrawPass.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/gui/window/MessageQueue.h"

#include <QGuiApplication>
#include <QPalette>
#include <cmath>

namespace {

Color WindowColor() {
    return plat::QColorToColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
}

// Looked up at each use and not kept, so a task that came or went in the meantime is noticed;
// callers have to handle null.
CTask* FlownTask() {
    return FindGlobal<CTask>(L"Task");
}

// The reader's kind of position source, for the boxes that show the GPS status.
int PositionSource() {
    const CReaderThread* reader = FindGlobal<CReaderThread>(L"ReaderThread");
    return reader != nullptr ? reader->GetMode() : -1;
}

} // namespace

// The two pictures and the background's drawing state. The background keeps one device
// context from the restart to the last slice: the drawing passes select their brushes and
// fonts into it once, when they begin.
struct CObsZoneButton::Surfaces {
    plat::Surface background;
    // It draws on the background picture, so it is declared after it and destroyed before it. For
    // the same reason every Free of that picture follows a reset of this context.
    std::unique_ptr<plat::DC> backgroundDc;
    plat::Surface work;
    // Set up when the rendering restarts and used by the later terrain slices, so it has to live
    // between messages.
    CTerrainDrawPass terrainPass;
    std::vector<ScreenPoint> airspacePoints;
    GeoRect area{}; // what the button shows, for the layers' overlap tests
    CNavBoxValues boxValues;
};

// Without a profile the button can still show the task, but the map layers, the navigation boxes
// and the aircraft are left out.
CObsZoneButton::CObsZoneButton() : m_surfaces(std::make_unique<Surfaces>()) {
    if (CSettings* settings = GetAppSettings()) {
        settings->GetMapProfileOrFirst(m_profile);
    }
}

CObsZoneButton::~CObsZoneButton() {
    // The window goes while the pictures and symbols it paints from still exist.
    Destroy();
}

bool CObsZoneButton::Create(plat::Window* parent, const ScreenRect& rect, int id) {
    return plat::Window::Create(parent, rect, id);
}

// The template's control only supplies the place: a window of our own is created over its
// rectangle and then put in under the same id. False means that the control is absent or that one
// of these steps failed.
bool CObsZoneButton::SubclassDlgItem(int id, plat::Dialog& dialog) {
    if (dialog.GetDlgItem(id) == nullptr || !Create(&dialog, dialog.GetItemRect(id), id)) {
        return false;
    }
    return dialog.PlaceWindow(id, *this);
}

QWidget* CObsZoneButton::CreateWidget(QWidget* parent) {
    QWidget* widget = plat::Window::CreateWidget(parent);
    // Every pixel is painted from the pictures: Qt need not clear the widget first.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    return widget;
}

bool CObsZoneButton::IsTaskPoint(int index) const {
    const CTask* task = FlownTask();
    if (task == nullptr || index < 0) {
        return false;
    }
    // The lock covers only the count. The task may change once it is released, so code that goes
    // on to fetch the point checks for null again.
    CTaskLock lock;
    return index < task->GetCount();
}

// This changes the index and ends a running drag, nothing more. The projection and background keep
// showing the former zone until ResetBackground or a new size makes the next paint fit again.
void CObsZoneButton::SetPointIndex(int index) {
    m_pointIndex = index;
    EndCapture();
}

void CObsZoneButton::SetMapRotation(double radians) {
    // A rotation that is not finite would spoil every projected coordinate, so it counts as none.
    m_mapRotation = std::isfinite(radians) ? radians : 0.0;
}

// Only the foreground follows a new state. The terrain takes its reference altitude when a
// rendering restarts, so the background keeps the earlier one.
void CObsZoneButton::SetPlaneData(const CPlaneData& plane) {
    m_plane.CopyFrom(plane);
    m_hasPlane = true;
    if (IsCreated()) {
        Invalidate();
    }
}

void CObsZoneButton::ClearPlaneData() {
    m_hasPlane = false;
    if (IsCreated()) {
        Invalidate();
    }
}

void CObsZoneButton::AddNavBox(int id) {
    if (m_profile == nullptr) {
        return;
    }
    const CMapSym* model = CSettings::FindNavItem(id, m_profile);
    if (model == nullptr || !CNavBoxSym::IsNavBoxId(model->GetId())) {
        return;
    }
    // The box is a copy, so the layout, visibility and transparency set below leave the profile's
    // own symbol as it was.
    auto box = std::make_unique<CNavBoxSym>();
    box->CopyFrom(*model);
    const ScreenRect client = GetClientRect();
    // Text is measured on a picture: the window may not be on the screen yet.
    QImage scratch(1, 1, QImage::Format_RGB32);
    plat::DC dc(scratch);
    box->Layout(dc, *m_profile, client.Width(), client.Height());
    // The base's visibility: the box's own would look for room among the map window's boxes.
    box->CMapSym::SetVisible(true);
    box->SetTransparent(false);
    m_boxes.push_back(std::move(box));
}

// The boxes are placed in the order in which they were added.
void CObsZoneButton::ArrangeNavBoxes() {
    if (!NavBoxLayoutBeginIn(this)) {
        return;
    }
    for (const auto& box : m_boxes) {
        NavBoxLayoutPlace(*box);
    }
    NavBoxLayoutEnd(0);
}

const CNavBoxSym* CObsZoneButton::GetNavBox(int index) const {
    if (index < 0 || index >= GetNavBoxCount()) {
        return nullptr;
    }
    return m_boxes[static_cast<std::size_t>(index)].get();
}

// True only when the pixel lies inside the point's zone. The outputs are written before that test,
// so after false they may hold a position outside the zone and must not be used.
bool CObsZoneButton::ScreenToPoint(int pointIndex, int x, int y, double& lat, double& lon) const {
    CTask* task = FlownTask();
    if (task == nullptr || !m_fitted) {
        return false;
    }
    m_projection.ToLatLon(x, y, lon, lat);
    CTaskLock lock;
    const CTaskPoint* point = task->GetPoint(pointIndex);
    return point != nullptr && point->zone.HitTest(lon, lat);
}

bool CObsZoneButton::PointToScreen(int pointIndex, int& x, int& y) const {
    CTask* task = FlownTask();
    if (task == nullptr || !m_fitted) {
        return false;
    }
    CTaskLock lock;
    const CTaskPoint* point = task->GetPoint(pointIndex);
    if (point == nullptr || !IsKnown(point->lat) || !IsKnown(point->lon)) {
        return false;
    }
    // The projection takes longitude before latitude, the reverse of the order in this class's own
    // methods.
    m_projection.ToScreen(point->lon, point->lat, x, y);
    return true;
}

// Moves the point wherever it is told, as long as the numbers are finite; staying inside the zone
// is up to the caller, which for the stylus means asking ScreenToPoint first.
void CObsZoneButton::MovePoint(int pointIndex, double lat, double lon) {
    CTask* task = FlownTask();
    if (task == nullptr || !std::isfinite(lat) || !std::isfinite(lon)) {
        return;
    }
    {
        CTaskLock lock;
        CTaskPoint* point = task->GetPoint(pointIndex);
        if (point == nullptr) {
            return;
        }
        // Both coordinates change under one lock, so a thread that takes it too cannot see a new
        // latitude with an old longitude.
        point->lat = lat;
        point->lon = lon;
    }
    // Posted after the lock is released, so the parent's reaction runs neither under the lock nor
    // inside the stylus handling.
    if (plat::Window* parent = Parent()) {
        parent->Post(kMsgPointMoved, static_cast<plat::WParam>(pointIndex), 0);
    }
    if (IsCreated()) {
        Invalidate();
    }
}

void CObsZoneButton::ResetBackground() {
    // The empty rectangle differs from any real client area, so the next paint takes its
    // changed-size branch: it creates the background again, refits the projection and restarts the
    // slices.
    m_client = ScreenRect{};
    m_fitted = false;
    m_cursors.fill(-1);
    m_surfaces->backgroundDc.reset();
    m_surfaces->background.Free();
    if (IsCreated()) {
        // A slice still queued belongs to the background that went.
        plat::Message stale;
        plat::MessageQueue::Instance().TakeNewest(stale, Handle(), kMsgRenderSlice);
        Invalidate();
    }
}

// A cursor of 0 or more is the next item its layer has to draw; -1 means that the layer is
// finished or not wanted.
bool CObsZoneButton::IsRendering() const {
    for (const int cursor : m_cursors) {
        if (cursor >= 0) {
            return true;
        }
    }
    return false;
}

// The image belongs to the button, and the pointer is good only until the background is freed by a
// reset or a change of size.
const QImage* CObsZoneButton::Background() const {
    return m_surfaces->background.IsNull() ? nullptr : &m_surfaces->background.Image();
}

const QImage* CObsZoneButton::Picture() const {
    return m_surfaces->work.IsNull() ? nullptr : &m_surfaces->work.Image();
}

// Every early return leaves m_fitted false, which switches off hit tests, slices, the task and the
// aircraft until a later fit succeeds.
void CObsZoneButton::FitProjection() {
    m_fitted = false;
    m_screenDistance = 0.0;
    CTask* task = FlownTask();
    if (task == nullptr) {
        return;
    }
    GeoRect box;
    {
        CTaskLock lock;
        CTaskPoint* point = task->GetPoint(m_pointIndex);
        if (point == nullptr) {
            return;
        }
        // The outline is built only if there is none yet. That changes the zone, so it happens
        // under the task lock, and the bounds are copied out for use after it.
        if (point->zone.GetOutlineCount() == 0 && point->zone.BuildOutline() == 0) {
            return; // a zone without a centre has nothing to show
        }
        point->zone.GetBounds(box);
    }
    // The zone is fitted above a strip at the bottom, but the area computed at the end spans the
    // whole client rectangle, so the map layers fill that strip as well.
    const ScreenRect fit{0, 0, m_client.Width(), m_client.Height() - kBottomReserve};
    const double across = m_projection.SetupToFit(fit, box.north, box.south, box.west, box.east,
                                                  kFitFactor, m_mapRotation);
    if (across <= 0.0) {
        return;
    }
    m_fitted = true;
    m_screenDistance = across;
    GeoBoundsOfScreenRect(m_client, m_projection, m_surfaces->area);
}

void CObsZoneButton::Paint(plat::DC& dc) {
    Surfaces& s = *m_surfaces;
    const ScreenRect client = GetClientRect();
    const int w = client.Width();
    const int h = client.Height();
    if (w <= 0 || h <= 0) {
        return;
    }
    // Reached on the first paint, after a change of size and after ResetBackground. The rectangle
    // is stored at once, so a failed fit is not tried again at every paint.
    if (client != m_client) {
        m_client = client;
        m_fitted = false;
        m_cursors.fill(-1);
        // Pictures of another size would show a part of the old map or leave a stripe.
        if (!s.background.IsNull() && s.background.GetSize() != plat::Size{w, h}) {
            s.backgroundDc.reset();
            s.background.Free();
        }
        if (!s.work.IsNull() && s.work.GetSize() != plat::Size{w, h}) {
            s.work.Free();
        }
        if (s.background.IsNull() && s.background.Create(w, h, plat::Surface::DisplayFormat())) {
            s.backgroundDc = std::make_unique<plat::DC>(s.background);
            // Plain colour first, because the picture is shown while most of its layers are still
            // to come.
            s.backgroundDc->FillRect(ScreenRect{0, 0, w, h}, WindowColor());
        }
        if (IsTaskPoint(m_pointIndex)) {
            FitProjection();
            // Slices of an earlier rendering may still be queued; removing them keeps a single
            // chain running. The parameter 1 asks for a restart, 0 for the next slice.
            if (m_fitted && s.backgroundDc != nullptr) {
                plat::Message stale;
                plat::MessageQueue::Instance().TakeNewest(stale, Handle(), kMsgRenderSlice);
                Post(kMsgRenderSlice, 1);
            }
        }
    }
    if (s.work.IsNull() && !s.work.Create(w, h, plat::Surface::DisplayFormat())) {
        return;
    }
    {
        // The inner block ends the drawing context before the finished picture is copied to the
        // screen.
        plat::DC work(s.work);
        if (!s.background.IsNull()) {
            work.BitBlt(0, 0, w, h, s.background.Image(), 0, 0);
        } else {
            work.FillRect(ScreenRect{0, 0, w, h}, WindowColor());
        }
        // The task is drawn at every paint on top of the copied background, so a dragged point is
        // shown at its new place without rendering the map again.
        if (m_fitted) {
            if (CTask* task = FlownTask()) {
                task->Draw(work, m_projection, m_profile, m_points, m_pointIndex);
            }
        }
        if (m_profile != nullptr) {
            // Without an aircraft the boxes are formatted from an empty state and not from the
            // last one received.
            CPlaneData none(L"ObsZoneNoPlane");
            const CPlaneData& plane = m_hasPlane ? m_plane : none;
            const CTargetData target;
            const NavBoxSources sources = NavBoxSources::Live(PositionSource());
            for (const auto& box : m_boxes) {
                s.boxValues.Format(*box, plane, target, sources);
                box->Draw(work, *m_profile);
            }
        }
        DrawPlane(work);
    }
    dc.BitBlt(0, 0, w, h, s.work.Image(), 0, 0);
}

void CObsZoneButton::DrawPlane(plat::DC& dc) {
    // Cleared first, so the rectangle is empty whenever the aircraft was not drawn.
    m_planeRect = ScreenRect{};
    if (m_profile == nullptr || !m_hasPlane || !m_fitted || !IsKnown(m_plane.latitude) ||
        !IsKnown(m_plane.longitude)) {
        return;
    }
    const int w = m_client.Width();
    const int h = m_client.Height();
    // The symbol is made at the first drawing that needs it and then kept. It is a copy of the
    // profile's, and the cast gives null if that symbol is missing or of another class.
    if (m_planeSym == nullptr) {
        const auto* model =
            dynamic_cast<const CAirplaneSym*>(m_profile->FindSymbol(CMapSym::kIdAirplane));
        if (model == nullptr) {
            return;
        }
        m_planeSym = std::make_unique<CAirplaneSym>(L"ObsZonePlane", model->GetSymDef());
        m_planeSym->CopyFrom(*model);
        m_planeSym->SetName(L"ObsZonePlane");
        m_planeSym->SetVisible(true);
        m_planeSym->Layout(dc, *m_profile, w, h);
    }
    m_planeSym->Update(TargetFixOf(m_plane), CTargetData(), m_mapRotation);
    int x = 0;
    int y = 0;
    m_projection.ToScreen(m_plane.longitude, m_plane.latitude, x, y);
    int sw = 0;
    int sh = 0;
    m_planeSym->GetSize(sw, sh);
    // In 64 bits: a far aircraft saturates the projection at the ends of the int range.
    const std::int64_t left = static_cast<std::int64_t>(x) - sw / 2;
    const std::int64_t top = static_cast<std::int64_t>(y) - sh / 2;
    const std::int64_t right = left + sw;
    const std::int64_t bottom = top + sh;
    // This test comes before the narrowing to 32 bits and makes it exact. With w = 200 and a
    // symbol 31 wide, a rectangle that passes has its left edge between -31 and 200.
    if (right < 0 || left > w || bottom < 0 || top > h) {
        return;
    }
    const ScreenRect rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                          static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
    m_planeSym->SetRect(rect);
    m_planeSym->Draw(dc, *m_profile);
    m_planeRect = rect;
}

// Each call draws part of one layer and posts the next call while anything is left. On a restart
// it first decides which layers take part and prepares their passes.
void CObsZoneButton::RenderSlice(bool restart) {
    Surfaces& s = *m_surfaces;
    plat::DC* dc = s.backgroundDc.get();
    if (dc == nullptr || !m_fitted) {
        m_cursors.fill(-1);
        return;
    }
    CTerrainContainer* terrain = FindGlobal<CTerrainContainer>(L"TerrainContainer");
    CAirspaceContainer* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer");
    CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    auto cursor = [this](Layer layer) -> int& {
        return m_cursors[static_cast<std::size_t>(layer)];
    };
    const GeoRect& area = s.area;
    if (restart) {
        m_cursors.fill(-1);
        if (m_profile != nullptr) {
            if (m_profile->showMap && terrain != nullptr) {
                // The cursors count down to -1: five tiles start at 4, and an empty store gives -1
                // at once, which already means finished.
                cursor(kTerrainTiles) = terrain->GetTileCount() - 1;
                if (m_screenDistance <= m_profile->labelZoom) {
                    cursor(kTerrainLabels) = cursor(kTerrainTiles);
                }
                const double reference = m_hasPlane ? m_plane.baroAltitude : UnknownValue;
                terrain->BeginDraw(s.terrainPass, dc, m_projection, m_profile, m_screenDistance,
                                   reference);
            }
            if (m_profile->showAirspace && airspace != nullptr) {
                cursor(kAirspaces) = airspace->GetCount() - 1;
                airspace->BeginDraw(dc, m_profile, m_screenDistance);
            }
            if (m_profile->showWp && waypoints != nullptr) {
                cursor(kWaypoints) = waypoints->GetCount() - 1;
                // Labels are a layer of their own over the same waypoints, so they start at the
                // same index.
                cursor(kWaypointLabels) = cursor(kWaypoints);
                waypoints->SelectVisible(area, m_profile, m_screenDistance, m_mapRotation);
            }
        }
    }
    // A store that went away since the restart leaves nothing to draw in its layers.
    if (terrain == nullptr) {
        cursor(kTerrainTiles) = -1;
        cursor(kTerrainLabels) = -1;
    }
    if (airspace == nullptr) {
        cursor(kAirspaces) = -1;
    }
    // Without a profile of their own selection the waypoint routines return at once, leaving
    // the cursor where it was.
    if (waypoints == nullptr || m_profile == nullptr || waypoints->GetProfile() == nullptr) {
        cursor(kWaypoints) = -1;
        cursor(kWaypointLabels) = -1;
    }
    int layer = 0;
    // The first unfinished layer is the one to draw, so a layer starts only when those before it
    // are done and is painted over them.
    while (layer < kLayerCount && m_cursors[static_cast<std::size_t>(layer)] < 0) {
        ++layer;
    }
    if (layer == kLayerCount) {
        return;
    }
    // A reference, since the drawing routines move the cursor on in place and the next slice
    // resumes from there.
    int& active = m_cursors[static_cast<std::size_t>(layer)];
    switch (layer) {
    case kTerrainTiles:
        CTerrainContainer::DrawTiles(s.terrainPass, dc, area.north, area.south, area.west,
                                     area.east, m_projection, active);
        break;
    case kTerrainLabels:
        CTerrainContainer::DrawLabels(s.terrainPass, dc, area.north, area.south, area.west,
                                      area.east, m_projection, active);
        break;
    case kAirspaces:
        // This thread's pass is shared with the map window's tap test: it is made ours again
        // for each slice.
        airspace->BeginPass(m_profile, m_screenDistance);
        airspace->DrawTimed(dc, area, m_projection, active, s.airspacePoints);
        break;
    case kWaypoints:
        waypoints->DrawWaypoints(*dc, area, m_projection, active);
        break;
    default:
        waypoints->DrawLabels(*dc, area, m_projection, *m_profile, active, nullptr);
        break;
    }
    // Posting instead of looping lets stylus input and other messages in between slices. The chain
    // ends only when every cursor is negative, so each drawing routine must bring its own down.
    if (IsRendering()) {
        Post(kMsgRenderSlice, 0);
    }
}

void CObsZoneButton::EndCapture() {
    m_captured = -1;
}

void CObsZoneButton::OnStylus(std::uint32_t msg, int x, int y) {
    if (msg == plat::WM_LBUTTONDOWN) {
        // A new press ends a drag whose release was not seen. If it falls outside the zone no drag
        // begins, and the moves after it are ignored.
        EndCapture();
        if (!IsTaskPoint(m_pointIndex)) {
            return;
        }
        double lat = 0.0;
        double lon = 0.0;
        if (ScreenToPoint(m_pointIndex, x, y, lat, lon)) {
            // The widget holds the stylus from the press to the release (Qt's implicit grab).
            m_captured = m_pointIndex;
            MovePoint(m_captured, lat, lon);
        }
        return;
    }
    if (m_captured < 0) {
        return;
    }
    double lat = 0.0;
    double lon = 0.0;
    // When the stylus leaves the zone the point stays at its last position inside, and the drag
    // goes on as soon as the stylus comes back. The release is handled the same way, so its
    // position still counts before the drag ends.
    if (ScreenToPoint(m_captured, x, y, lat, lon)) {
        MovePoint(m_captured, lat, lon);
    }
    if (msg == plat::WM_LBUTTONUP) {
        EndCapture();
    }
}

plat::LResult CObsZoneButton::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                        plat::LParam lParam) {
    switch (msg) {
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            Paint(*dc);
        }
        return 0;
    case plat::WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case kMsgRenderSlice:
        RenderSlice(wParam == 1);
        // Painting at once after each slice makes the map appear step by step.
        Invalidate();
        Update();
        return 0;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_MOUSEMOVE:
    case plat::WM_LBUTTONUP:
        // The coordinates are read as signed because a drag can leave the window to the left or
        // above: a low word of 0xFFFB is -5, not 65531.
        OnStylus(msg, plat::LowWordSigned(lParam), plat::HighWordSigned(lParam));
        return 0;
    case plat::WM_DESTROY:
        EndCapture();
        // With no cursor left, a slice that still arrived would post no further one.
        m_cursors.fill(-1);
        return plat::Window::OnMessage(msg, wParam, lParam);
    default:
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
}
