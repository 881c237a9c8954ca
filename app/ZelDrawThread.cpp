/*
 * Renders the map layers into a work surface and swaps it with the finished one. Callers change
 * the size, centre or mode and leave a request, in atomics or under the lock; Process picks these
 * up after an event, predicts the position, decides whether the finished picture still fits and
 * draws without the lock. Between drawing calls DrawLayers asks HasNewerData whether to give up.
 * The lock is held for short steps only, at the set-up and at the swap, so the finished surface
 * can be copied while a render runs.
 */
#include "app/ZelDrawThread.h"

#include "app/map/MapViewLink.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/MapProjection.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/readers/ReaderThread.h"
#include "live/terrain/TerrainContainer.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/draw/DC.h"
#include "platform/os/Clock.h"

#include <mutex>

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

std::uint32_t MaskOf(std::uint64_t request) {
    return static_cast<std::uint32_t>(request & 0xFFFFFFFFu);
}

} // namespace

CZelDrawThread::CZelDrawThread(std::wstring name, const std::wstring& eventName,
                               std::uint32_t startParam, int priority)
    : CZelNMEAThread(std::move(name), eventName, startParam, priority),
      m_prediction(L"PredictionPlaneData") {}

CZelDrawThread::~CZelDrawThread() {
    // Needed here although the base destructor stops the thread too: by then the surfaces and
    // buffers that Process uses would be gone.
    Stop();
}

double CZelDrawThread::Overshoot() {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    return settings != nullptr ? settings->system.mapOvershoot : 0.0;
}

CMapViewLink* CZelDrawThread::ViewLink() {
    std::lock_guard lock(Lock());
    return m_viewLink;
}

void CZelDrawThread::SetViewLink(CMapViewLink* link) {
    std::lock_guard lock(Lock());
    m_viewLink = link;
}

void CZelDrawThread::Resize(double zoom, int width, int height) {
    m_winWidth.store(width, std::memory_order_release);
    m_winHeight.store(height, std::memory_order_release);
    std::lock_guard lock(Lock());
    // The new count makes HasNewerData stop a running render; Process compares it with its own
    // count and then recreates the work surface with the zoom kept here.
    ++m_sizeGeneration;
    m_sizeZoom = zoom;
    // "Draw" is never drawn into without the lock; the work surface may be, so the render
    // recreates it itself.
    m_draw->Resize(zoom, width, height, Overshoot());
}

void CZelDrawThread::RequestBoth(int value) {
    // The reset flag goes before the request: a render that sees the new mask then also finds the
    // flag in HasNewerData and gives up, instead of serving the request with the old view.
    m_viewReset.store(value, std::memory_order_release);
    std::uint64_t old = m_forced.load(std::memory_order_acquire);
    std::uint64_t next = 0;
    do {
        // The upper half counts up and the new mask replaces the old one: 0x0000000500000004 with
        // the value -1 becomes 0x00000006FFFFFFFF. A failed exchange reloads old, so the count is
        // worked out again.
        next = (((old >> 32) + 1) << 32) | static_cast<std::uint32_t>(value);
    } while (!m_forced.compare_exchange_weak(old, next, std::memory_order_acq_rel));
}

void CZelDrawThread::RequestRedraw(int value) {
    RequestBoth(value);
}

int CZelDrawThread::IsRedrawPending() const {
    return static_cast<int>(MaskOf(m_forced.load(std::memory_order_acquire)));
}

void CZelDrawThread::SetPlaneScreenPos(ScreenPoint point) {
    m_planeX.store(point.x, std::memory_order_release);
    m_planeY.store(point.y, std::memory_order_release);
    // Raised after both stores: a render that read the new x with the old y is followed by one
    // that reads the finished point.
    RequestBoth(-1);
}

ScreenPoint CZelDrawThread::GetPlaneScreenPos() const {
    return ScreenPoint{m_planeX.load(std::memory_order_acquire),
                       m_planeY.load(std::memory_order_acquire)};
}

// The position lasts only in pan mode, where Process leaves the prediction alone; otherwise the
// next event overwrites it.
void CZelDrawThread::SetPanCenter(double lat, double lon) {
    {
        std::lock_guard lock(Lock());
        m_prediction.latitude = lat;
        m_prediction.longitude = lon;
    }
    RequestBoth(-1);
}

// A negative mode keeps the pan flag as it is and only refreshes the view. Unknown coordinates
// keep the last predicted position as the centre.
void CZelDrawThread::SetPanMode(int mode, double lat, double lon) {
    if (mode >= 0) {
        m_pan.store(mode > 0, std::memory_order_release);
    }
    const bool pan = IsPanMode();
    CSettings* settings = FindGlobal<CSettings>(L"Settings");
    CMapProfile* profile = nullptr;
    if (settings != nullptr) {
        settings->GetMapProfileOrFirst(profile);
    }
    // Fetched before the lock is taken below, since ViewLink takes the same lock itself.
    CMapViewLink* view = ViewLink();
    std::lock_guard lock(Lock());
    if (pan) {
        if (!IsUnknown(lat) && !IsUnknown(lon)) {
            m_prediction.latitude = lat;
            m_prediction.longitude = lon;
            m_prediction.track = 0.0;
        }
        m_planeX.store(m_draw->width / 2, std::memory_order_release);
        m_planeY.store(m_draw->height / 2, std::memory_order_release);
    }
    if (profile != nullptr) {
        m_orientation.store(pan ? 1 : profile->mapOrientation, std::memory_order_release);
        m_draw->SetZoom(profile->screenDist, pan, Overshoot());
    }
    // No forced request is raised here: the cleared flag alone keeps Process from skipping the
    // next render.
    m_draw->valid = false;
    m_draw->trailEndTime = UnknownValue;
    m_draw->SetCenter(m_prediction, m_orientation.load(std::memory_order_acquire),
                      GetPlaneScreenPos(), view);
    // The work surface takes the zoom and margin of the new mode at the next render.
    m_viewReset.store(-1, std::memory_order_release);
}

double CZelDrawThread::GetRotation() {
    std::lock_guard lock(Lock());
    return m_draw->rotation;
}

// The pointer holds only until UnlockSurface, because the next swap gives the surface the other
// role. Each call needs its UnlockSurface, or the render blocks at its next locked step.
void CZelDrawThread::LockSurface(CDrawObj*& surface) {
    Lock().Lock();
    surface = m_draw;
}

void CZelDrawThread::UnlockSurface() {
    Lock().Unlock();
}

void CZelDrawThread::GetPrediction(CPlaneData& out) {
    std::lock_guard lock(Lock());
    out.CopyFrom(m_prediction);
}

// Belongs on the draw thread, as it reads the work surface without the lock. Call it with the lock
// released: it takes the lock itself and then asks the reader for data.
bool CZelDrawThread::HasNewerData() {
    if (IsPaused() || !IsRunning() || m_viewReset.load(std::memory_order_acquire) != 0) {
        return true;
    }
    CReaderThread* source = nullptr;
    {
        std::lock_guard lock(Lock());
        if (m_workGeneration != m_sizeGeneration) {
            return true; // resized meanwhile: this render can never be shown
        }
        // With no valid picture to show, a slightly late render is better than none, so newer
        // positions do not stop it.
        if (!m_draw->valid) {
            return false;
        }
    }
    source = GetSource();
    // A forced render runs to its end even if the aircraft moves on; otherwise steady movement
    // could put the request off again and again. In pan mode the centre does not follow the
    // aircraft.
    if (source == nullptr || IsRedrawPending() != 0 || IsPanMode() ||
        m_orientation.load(std::memory_order_acquire) == 5) {
        return false;
    }
    CPlaneData ahead(L"AheadPlaneData");
    // Looks ahead by the length of the last render: after one of 300 ms, the work surface must
    // still fit the position expected 300 ms from now.
    source->GetPlaneDataPredicted(GetLastRenderDuration(), ahead);
    return !m_work->IsStillValid(ahead, ViewLink());
}

void CZelDrawThread::Process() {
    // 1. Only on a map page or in pan mode (Process runs only while not paused).
    CSettings* settings = FindGlobal<CSettings>(L"Settings");
    if (settings == nullptr) {
        return;
    }
    int page = 0;
    CMapProfile* profile = nullptr;
    settings->GetPageAndMapProfile(page, profile);
    const bool pan = IsPanMode();
    if (page < 0 && !pan) {
        return;
    }
    // Pan mode goes on without a map page, so the profile may have to be the first one.
    settings->GetMapProfileOrFirst(profile);
    if (profile == nullptr) {
        return;
    }
    const double overshoot = settings->system.mapOvershoot;
    CMapViewLink* view = ViewLink();

    // 2. View reset.
    if (m_viewReset.exchange(0, std::memory_order_acq_rel) != 0) {
        m_orientation.store(pan ? 1 : profile->mapOrientation, std::memory_order_release);
        std::lock_guard lock(Lock());
        m_work->SetZoom(profile->screenDist, pan, overshoot);
    }

    // 3. The prediction.
    if (!pan) {
        CPlaneData predicted(L"PredictedPlaneData");
        // Worked out into a local object first, so that the lock is held only for the copy.
        WorkingData().Predict(GetLastRenderDuration(), predicted);
        std::lock_guard lock(Lock());
        m_prediction.CopyFrom(predicted);
    }

    CMapProjection projection;
    double altitude = UnknownValue;
    std::uint64_t forced = 0;
    std::uint32_t start = 0;
    bool rendering = false;
    {
        std::lock_guard lock(Lock());
        // 4. The work surface follows a Resize now that nothing draws into it.
        if (m_workGeneration != m_sizeGeneration) {
            m_work->Resize(m_sizeZoom, m_draw->width, m_draw->height, overshoot);
            m_work->CopyFrom(*m_draw);
            m_work->valid = false;
            m_workGeneration = m_sizeGeneration;
        }
        if (!m_work->HasSurface() || !m_draw->HasSurface()) {
            return;
        }
        // 5. Skip while "Draw" still fits and nothing forces a render.
        forced = m_forced.load(std::memory_order_acquire);
        if (m_draw->valid && MaskOf(forced) == 0 && m_draw->IsStillValid(m_prediction, view)) {
            m_skips.fetch_add(1, std::memory_order_acq_rel);
        } else {
            // 6. Centre the work surface on the prediction.
            start = plat::TickCount();
            // Marked invalid before it is drawn into: an abandoned render leaves a half-drawn
            // surface behind.
            m_work->valid = false;
            m_draw->trailEndTime = UnknownValue;
            m_work->SetCenter(m_prediction, m_orientation.load(std::memory_order_acquire),
                              GetPlaneScreenPos(), view);
            // The layers use this copy and the altitude beside it, so they need no lock while they
            // draw.
            projection.CopyFrom(m_work->Projection());
            altitude = m_prediction.baroAltitude;
            m_starts.fetch_add(1, std::memory_order_acq_rel);
            rendering = true;
        }
    }
    if (rendering) {
        // 7. The layers, without the lock.
        plat::DC dc(m_work->Surface());
        dc.FillRect(m_work->Extent(), kWhite);
        // Asked once more after the last layer, since DrawLayers never asks when all layers are
        // switched off.
        if (!DrawLayers(dc, *profile, projection, altitude) || HasNewerData()) {
            return; // abandoned: "Draw" stays, the request stays for the next render
        }
        // 8. Swap under the lock.
        {
            std::lock_guard lock(Lock());
            // A Resize can slip in between the last HasNewerData and this lock; the picture would
            // then have the old size.
            if (m_workGeneration != m_sizeGeneration) {
                return;
            }
            m_work->valid = true;
            // Only the pointers change places, no pixels are copied; the names are set again
            // because they belong to the roles.
            std::swap(m_work, m_draw);
            m_work->SetName(L"WorkDraw");
            m_draw->SetName(L"Draw");
            m_work->CopyFrom(*m_draw);
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x00000010 is 32 ms.
        m_lastRenderMs.store(plat::TickCount() - start, std::memory_order_release);
        m_renders.fetch_add(1, std::memory_order_acq_rel);
        OnRendered();
    }
    // 9. Exactly the request this render saw is cleared; a newer one stays.
    m_forced.compare_exchange_strong(forced, forced & ~std::uint64_t{0xFFFFFFFFu},
                                     std::memory_order_acq_rel);
}

// Later layers cover earlier ones, so the order of the blocks is the stacking order on the map. A
// layer whose container is not found is left out.
bool CZelDrawThread::DrawLayers(plat::DC& dc, const CMapProfile& profile,
                                const CMapProjection& projection, double altitude) {
    const double zoom = m_work->zoom;
    GeoRect area;
    GeoBoundsOfScreenRect(m_work->Extent(), projection, area);
    const bool pan = IsPanMode();

    // 1. Terrain.
    if (profile.showMap) {
        if (CTerrainContainer* terrain = FindGlobal<CTerrainContainer>(L"TerrainContainer")) {
            terrain->BeginDraw(&dc, projection, &profile, zoom, altitude);
            // DrawTiles itself moves the cursor down, drawing a part per call, so the render can
            // stop in between. Five tiles start it at 4 and the loop ends below 0; with no tiles
            // it starts at -1 and nothing is drawn.
            for (int cursor = terrain->GetTileCount() - 1; cursor >= 0;) {
                terrain->DrawTiles(&dc, area.north, area.south, area.west, area.east, projection,
                                   cursor);
                if (HasNewerData()) {
                    return false;
                }
            }
            // A second pass, so that no tile drawn later covers a label. The limit is inclusive:
            // with labelZoom 200, labels show at zoom 200 but not at 201.
            if (zoom <= profile.labelZoom) {
                for (int cursor = terrain->GetTileCount() - 1; cursor >= 0;) {
                    terrain->DrawLabels(&dc, area.north, area.south, area.west, area.east,
                                        projection, cursor);
                    if (HasNewerData()) {
                        return false;
                    }
                }
            }
        }
    }
    // 2. The task, under "TaskCS" alone.
    if (!pan && profile.showTask) {
        if (CTask* task = FindGlobal<CTask>(L"Task")) {
            {
                // The inner block releases the task lock before HasNewerData takes the thread's
                // lock.
                CTaskLock taskLock;
                task->Draw(dc, projection, &profile, m_points, -1);
            }
            if (HasNewerData()) {
                return false;
            }
        }
    }
    // 3. Airspace.
    if (profile.showAirspace) {
        if (CAirspaceContainer* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer")) {
            airspace->BeginDraw(&dc, &profile, zoom);
            for (int cursor = airspace->GetCount() - 1; cursor >= 0;) {
                airspace->DrawTimed(&dc, area, projection, cursor, m_points);
                if (HasNewerData()) {
                    return false;
                }
            }
        }
    }
    // 4. Waypoints.
    if (profile.showWp) {
        if (CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer")) {
            waypoints->SelectVisible(area, &profile, zoom, m_work->rotation);
            for (int index = waypoints->GetSize() - 1; index >= 0;) {
                waypoints->DrawWaypoints(dc, area, projection, index);
                if (HasNewerData()) {
                    return false;
                }
            }
        }
    }
    // 5. The trail.
    if (!pan && profile.fltTrack && profile.fltLen > 0) {
        if (CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf")) {
            if (const std::optional<HistSample> last = history->GetLast()) {
                const double newest = last->time;
                // Times are in days and fltLen in seconds: 3600 gives 3600 / 86400 = 1/24 day, the
                // last hour. The span ends at the newest sample, not at the present time.
                history->DrawTrack(dc, projection, profile, kTrailMark, m_trail,
                                   newest - profile.fltLen / 86400.0, newest, false);
                m_work->trailEndTime = newest;
                if (HasNewerData()) {
                    return false;
                }
            }
        }
    }
    return true;
}
