/*
 * Shows the moving map by composing each picture in a back buffer, which WM_PAINT merely copies to
 * the screen. A new-data message leads to Update, which takes the plane data into m_viewData,
 * refreshes the caption and the symbols, redraws the buffer over the draw thread's finished
 * surface and invalidates the window. Start-up runs through notice 0: sizing lays out the symbols
 * and lets the threads go, then the connect message asks for the window's target. The overlays,
 * lines and tap tolerance depend on m_projection, which the surface copy sets first. Other threads
 * get the target through m_viewMx and the bearing through an atomic.
 */
#include "app/MapWnd.h"

#include "app/DrawObj.h"
#include "app/MainFrame.h"
#include "app/MapStatisticsPage.h"
#include "app/MapStatusPage.h"
#include "app/MessageDrain.h"
#include "app/ProgramMessages.h"
#include "app/SplashWnd.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/symbols/AirplaneSym.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/TaskSym.h"
#include "config/symbols/WarnSym.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/geo/DisplayMetrics.h"
#include "core/geo/Geometry.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/FltOpt.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneTexts.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"
#include "platform/os/Clock.h"
#include "platform/os/Screen.h"

#include <algorithm>

namespace {

// Looked up afresh at each call; callers have to test the result for null.
CSettings* LiveSettings() {
    return FindGlobal<CSettings>(L"Settings");
}

bool IsNavBox(int id) {
    return id >= CMapSym::kIdNavBoxFirst && id <= CMapSym::kIdNavBoxLast;
}

} // namespace

// A screen side of 0 is raised to 1 so that the surface has at least one pixel. The drawing code
// tests m_back for null, so a failed Create here does not stop the window.
CMapWnd::CMapWnd() {
    const ScreenRect screen = plat::Screen::GetRect();
    if (m_back.Create(std::max(screen.Width(), 1), std::max(screen.Height(), 1),
                      plat::Surface::DisplayFormat())) {
        plat::DC dc(m_back);
        dc.FillRect(ScreenRect{0, 0, m_back.Width(), m_back.Height()}, kBackground);
    }
}

CMapWnd::~CMapWnd() {
    // The threads must not ask a window that is going for its target.
    SetTargetThread(nullptr);
    SetDrawThread(nullptr);
    // Destroyed here rather than in the base class, so that a message sent meanwhile still finds
    // this class's OnMessage and members.
    Destroy();
}

namespace {

// The window becomes the view link of the thread it now shows; the one it showed before is
// unlinked first.
template <class Thread> void Relink(Thread*& held, Thread* thread, CMapViewLink* link) {
    // Handing in the thread already held changes nothing, so its link is not dropped and set
    // again. A null thread only unlinks the old one.
    if (held == thread) {
        return;
    }
    if (held != nullptr) {
        held->SetViewLink(nullptr);
    }
    held = thread;
    if (held != nullptr) {
        held->SetViewLink(link);
    }
}

} // namespace

// The thread is not owned here. Detach it with null before the object goes, because updates read
// through the held pointer.
void CMapWnd::SetTargetThread(CZelTargetThread* thread) {
    Relink(m_target, thread, this);
}

void CMapWnd::SetDrawThread(CZelDrawThread* thread) {
    Relink(m_draw, thread, this);
}

// Copies under the lock that TakeSourceData holds while it writes m_viewTarget, so a caller on
// another thread cannot get half of an old target and half of a new one.
bool CMapWnd::CopyViewTarget(CTargetData& out) {
    const std::lock_guard lock(m_viewMx);
    out.CopyFrom(m_viewTarget);
    return true;
}

// Read without m_viewMx, so the bearing may belong to a later target than a copy fetched just
// before it.
double CMapWnd::GetViewBearing() {
    return m_viewBearing.load(std::memory_order_acquire);
}

// ---- messages ---------------------------------------------------------------------------------

plat::LResult CMapWnd::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case plat::WM_CREATE:
        OnCreate();
        return 0;
    case plat::WM_SIZE:
        OnSize(plat::LowWordSigned(lParam), plat::HighWordSigned(lParam));
        return 0;
    case plat::WM_ERASEBKGND:
        // The back buffer covers everything.
        return 1;
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            OnPaint(*dc, PaintRect(lParam));
        }
        return 0;
    case msg::kNewData: {
        // Update gets the parameters the drain leaves in this message, not necessarily those the
        // call came with, so that a queue of notices costs one redraw.
        plat::Message handled{Handle(), msg, wParam, lParam};
        msg::DrainNewData(Handle(), handled);
        Update(static_cast<unsigned>(handled.wParam),
               reinterpret_cast<CZelNMEAThread*>(handled.lParam));
        return 0;
    }
    case msg::kNotice:
        return OnNotice(wParam, lParam);
    case msg::kConnect:
        OnConnect();
        return 0;
    case CZelTargetThread::kMsgAltitudeBand:
        // Only noted here; the warning bar follows at the next Update.
        m_approachBand = wParam != 0;
        return 0;
    default:
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
}

// The buffer is made again only when the screen has changed since the constructor, for example
// from 480 x 800 to 800 x 480. It is filled with the background either way, so the first paint has
// something to copy.
void CMapWnd::OnCreate() {
    const ScreenRect screen = plat::Screen::GetRect();
    if (m_back.Width() != screen.Width() || m_back.Height() != screen.Height()) {
        m_back.Create(std::max(screen.Width(), 1), std::max(screen.Height(), 1),
                      plat::Surface::DisplayFormat());
    }
    if (!m_back.IsNull()) {
        plat::DC dc(m_back);
        dc.FillRect(ScreenRect{0, 0, m_back.Width(), m_back.Height()}, kBackground);
    }
}

// Without a host the window counts as started, so it can run on its own.
bool CMapWnd::IsStartupComplete() const {
    return m_host == nullptr || m_host->IsStartupComplete();
}

bool CMapWnd::AreThreadsResumed() const {
    return m_host != nullptr ? m_host->AreThreadsResumed() : m_ownResumed;
}

// With a host the whole step is the host's. Without one, the flag lets this run once, however many
// sizings follow, so a thread attached later is not resumed here.
void CMapWnd::ResumeMapThreads() {
    if (m_host != nullptr) {
        m_host->ResumeMapThreads();
        return;
    }
    if (m_ownResumed) {
        return;
    }
    m_ownResumed = true;
    if (m_target != nullptr) {
        m_target->Resume();
    }
    if (m_draw != nullptr) {
        m_draw->Resume();
    }
}

// Remembers the size in every case, because RelayoutSymbols needs it, but the layout and the
// release of the threads wait until start-up is complete and both sides are positive.
void CMapWnd::OnSize(int width, int height) {
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
    }
    if (!IsStartupComplete() || width <= 0 || height <= 0) {
        return;
    }
    CSettings* settings = LiveSettings();
    if (settings != nullptr && !m_back.IsNull()) {
        plat::DC dc(m_back);
        // Read once before the loops, as the threads are let go only at the end. On the first
        // sizing a symbol without an anchor that stands at (100, 50) thus gets its anchor from
        // that corner before it is laid out.
        const bool resumed = AreThreadsResumed();
        // Both map profiles are laid out, not just the current one, so that the other one's
        // symbols are placed for this size too.
        for (int index = 0; index < 2; ++index) {
            CMapProfile& profile = settings->GetProfile(index);
            for (int i = 0; i < profile.GetSymbolCount(); ++i) {
                CMapSym* symbol = profile.GetSymbol(i);
                if (symbol == nullptr) {
                    continue;
                }
                // A symbol placed before its anchor was known keeps where it was put.
                if (!resumed && !symbol->IsAnchorValid()) {
                    const ScreenRect& r = symbol->GetRect();
                    symbol->SetAnchorFromPosition(r.left, r.top, width, height);
                }
                symbol->Layout(dc, profile, width, height);
            }
        }
        // The draw thread renders the map around the point the aircraft symbol now has.
        CMapProfile* current = nullptr;
        settings->GetMapProfileOrFirst(current);
        ScreenPoint center;
        if (m_draw != nullptr && AirplaneCenter(current, center)) {
            m_draw->SetPlaneScreenPos(center);
        }
    }
    // Comes last, so that the threads start with the symbols laid out and the aircraft's screen
    // point already handed over.
    if (!AreThreadsResumed()) {
        ResumeMapThreads();
    }
}

void CMapWnd::OnPaint(plat::DC& dc, const ScreenRect* area) {
    if (m_back.IsNull()) {
        return;
    }
    // No area means the whole client area. The rectangle is clipped to the buffer: columns 470 to
    // 500 of a 480 pixel wide buffer shrink to 470 to 480, and an area wholly outside copies
    // nothing.
    ScreenRect r = area != nullptr ? *area : GetClientRect();
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, m_back.Width());
    r.bottom = std::min(r.bottom, m_back.Height());
    if (r.right > r.left && r.bottom > r.top) {
        dc.BitBlt(r.left, r.top, r.Width(), r.Height(), m_back, r.left, r.top);
    }
}

plat::LResult CMapWnd::OnNotice(plat::WParam code, plat::LParam /*parameter*/) {
    if (code != 0) {
        return 0;
    }
    // The program is ready, or its data were reloaded: the drawing surfaces take the screen's
    // size and the profile's scale, everything is laid out again, and the connect sequence
    // runs.
    CSettings* settings = LiveSettings();
    if (m_draw != nullptr && settings != nullptr) {
        CMapProfile* profile = nullptr;
        settings->GetMapProfileOrFirst(profile);
        const ScreenRect screen = plat::Screen::GetRect();
        m_draw->Resize(profile->screenDist, screen.Width(), screen.Height());
    }
    const ScreenRect client = GetClientRect();
    m_width = client.Width() + 1;
    OnSize(client.Width(), client.Height());
    // Posted rather than called, so the connect sequence runs as a message of its own after this
    // notice has returned.
    Post(msg::kConnect);
    return 0;
}

void CMapWnd::OnConnect() {
    if (!AreThreadsResumed()) {
        // The first sizing has not let the threads go yet: look again later.
        Post(msg::kConnect);
        return;
    }
    // The window's own target goes to the target thread with the next fix.
    if (m_target != nullptr) {
        // The queue is emptied between the hold and the request. An older notice with a zero low
        // byte in its flags would make TakeSourceData overwrite m_viewTarget with the thread's
        // present target before the window's own had been asked for.
        m_target->Hold();
        msg::RemoveQueuedNewData(Handle());
        m_target->RequestTarget();
    }
    CloseAppSplash();
    // Until the first fix the map shows what exists.
    Update(1, nullptr);
}

// Lays out the current profile's symbols again after a settings change, for the size OnSize
// stored. Nothing happens before a first sizing with an area.
void CMapWnd::RelayoutSymbols(std::uint32_t mask) {
    CSettings* settings = LiveSettings();
    if (settings == nullptr || m_back.IsNull() || m_width <= 0 || m_height <= 0) {
        return;
    }
    CMapProfile* profile = nullptr;
    settings->GetMapProfileOrFirst(profile);
    // With the map profile bit set the layout is skipped and only the aircraft is moved.
    if ((mask & SettingsChange::kMapProfile) == 0) {
        plat::DC dc(m_back);
        for (int i = 0; i < profile->GetSymbolCount(); ++i) {
            if (CMapSym* symbol = profile->GetSymbol(i)) {
                symbol->Layout(dc, *profile, m_width, m_height);
            }
        }
    }
    // Here the symbol follows the draw thread's point, the reverse of OnSize: the layout may have
    // moved the aircraft away from the point the map is rendered around.
    if (m_draw != nullptr) {
        MoveAirplaneTo(*profile, m_draw->GetPlaneScreenPos());
    }
}

// ---- update -----------------------------------------------------------------------------------

void CMapWnd::Update(unsigned flags, CZelNMEAThread* source) {
    // Only the threads this window was given are read: a notice naming any other (one queued
    // before its thread went) is an update without new data.
    if (source != nullptr && source != m_target && source != m_draw) {
        source = nullptr;
    }
    // An update without new data still rebuilds the whole picture, from m_viewData and
    // m_viewTarget as they stand.
    if (source != nullptr) {
        TakeSourceData(flags, *source);
    }
    UpdateCaption();

    CSettings* settings = LiveSettings();
    int page = 0;
    CMapProfile* profile = nullptr;
    if (settings != nullptr && settings->GetPageAndMapProfile(page, profile)) {
        UpdateSymbols(*profile, page);
    }
    // Both symbols are settled before UpdateMap draws them into the buffer. An airspace found by
    // its overlays can still raise the bar in the same picture, since the symbols are drawn last.
    RefreshTaskSymbol();
    RefreshWarningSymbol();
    UpdateMap();
    Invalidate();

    // Fix notices that came in meanwhile are older than what was just shown.
    msg::RemoveQueuedNewData(Handle());
    // Taken after UpdateMap, which may have set a new projection. At 5 metres per pixel and a
    // scaled tap size of 20 pixels the tolerance is 100 metres.
    m_tapTolerance = m_projection.GetMetresPerPixel() * ScaleX(kTapPixels);
}

// The plane data come from whichever thread sent the notice; the target is read from m_target
// alone.
void CMapWnd::TakeSourceData(unsigned flags, CZelNMEAThread& source) {
    ++m_updates;
    // The kind of position source: serial readers count fixes for the clock and the popup.
    int kind = -1;
    if (CReaderThread* reader = source.GetSource()) {
        kind = reader->GetMode();
    }
    // The counters start again only when the kind of reader changes, not with each fix. No reader
    // at all is kind -1 and switches them off like other non-serial kinds.
    if (kind != m_readerKind) {
        m_readerKind = kind;
        const bool serial = kind == CReaderThread::kModeSerial;
        m_autoPopupCount = serial ? 0 : kCounterOff;
        m_clockCount = serial ? 0 : kCounterOff;
    }

    source.GetPlaneData(m_viewData);
    const int status = m_viewData.fixStatus;
    // A status below 2 counts as no fix and one above 2 as a 3-D fix. Exactly 2 clears this
    // counter but lets m_no3DCount run on.
    m_noFixCount = status < 2 ? m_noFixCount + 1 : 0;
    // UpdateSymbols blinks the aircraft by whether this count is odd or even, so it has to change
    // by one per update; its size does not matter there and it may wrap.
    if (status > 2) {
        m_no3DCount = 0;
    } else if (++m_no3DCount > kNo3DWrap) {
        m_no3DCount = 0;
    }
    // The count runs from 0 to 9: the tenth update in a row without a fix takes it to 10 and back
    // to 0.
    if (m_noFixCount > 9) {
        m_noFixCount = 0;
    }

    // A 3-D fix is where the simulator starts next time.
    CSettings* settings = LiveSettings();
    if (status > 2 && settings != nullptr) {
        // An unknown value leaves the setting alone, so a fix without a track still renews the
        // position and keeps the last known track.
        auto keep = [](double& setting, double value) {
            if (!IsUnknown(value)) {
                setting = value;
            }
        };
        keep(settings->simReader.lat, m_viewData.latitude);
        keep(settings->simReader.lon, m_viewData.longitude);
        keep(settings->simReader.alt, m_viewData.baroAltitude);
        keep(settings->simReader.trk, m_viewData.track);
        keep(settings->simReader.speed, m_viewData.groundSpeed);
    }

    // Unless the target thread holds or has yet to take the window's target, its figures are
    // the ones to show.
    if ((flags & 0xFF) == 0 && m_target != nullptr) {
        CTargetData target;
        m_target->GetTargetData(target);
        // Locked only after the thread has delivered its target, so m_viewMx is not held while
        // calling into the thread and CopyViewTarget waits no longer than one copy.
        const std::lock_guard lock(m_viewMx);
        m_viewTarget.CopyFrom(target);
        m_viewBearing.store(target.bearing, std::memory_order_release);
    }
}

// Works only with a CMainFrame as the direct parent; under another parent the window runs without
// a caption.
void CMapWnd::UpdateCaption() {
    auto* frame = dynamic_cast<CMainFrame*>(Parent());
    if (frame == nullptr) {
        return;
    }
    const std::wstring status = FormatGpsStatusShort(m_viewData, m_readerKind);
    const std::wstring format = LoadStr(45267, L"%s  To: %s");
    // With the format text given above, a status of "3D" and a target named "Home" make "3D  To:
    // Home".
    frame->SetCaption(StrPrintf(format, status, m_viewTarget.name));
}

void CMapWnd::UpdateSymbols(CMapProfile& profile, int /*page*/) {
    // Without a 3-D fix the aircraft blinks from update to update.
    if (auto* plane = dynamic_cast<CAirplaneSym*>(profile.FindSymbol(CMapSym::kIdAirplane))) {
        // A 3-D fix holds the count at 0, so the flag stays true. Without one the counts 1, 2, 3
        // give false, true, false.
        plane->SetBlink(m_no3DCount % 2 == 0);
    }
    if (m_draw == nullptr) {
        return;
    }
    const double rotation = m_draw->GetRotation();
    const TargetFix fix = TargetFixOf(m_viewData);
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        CMapSym* symbol = profile.GetSymbol(i);
        // Skipped symbols keep their old contents, so one that is switched on shows current
        // figures only after the next update.
        if (symbol == nullptr || !symbol->IsVisible()) {
            continue;
        }
        if (IsNavBox(symbol->GetId()) && !profile.showNavBoxes) {
            continue;
        }
        symbol->Update(fix, m_viewTarget, rotation);
    }
}

// Redraws the whole buffer from the bottom up: background, map surface, overlays, lines, page
// number, symbols. The order decides what covers what. Without settings only the background is
// left.
void CMapWnd::UpdateMap() {
    if (m_back.IsNull()) {
        return;
    }
    plat::DC dc(m_back);
    const int w = m_back.Width();
    const int h = m_back.Height();
    dc.FillRect(ScreenRect{0, 0, w, h}, kBackground);

    CSettings* settings = LiveSettings();
    int page = 0;
    CMapProfile* profile = nullptr;
    if (settings == nullptr) {
        return;
    }
    if (!settings->GetPageAndMapProfile(page, profile)) {
        // The statistics and info pages show instead of the map.
        const ScreenRect all{0, 0, w, h};
        if (page == kInfoPage) {
            FillStatusBox(dc, all);
        } else {
            FillStatisticsBox(dc, all);
        }
        return;
    }
    const MapSurfaceView view = CopyFinishedSurface(dc, profile);
    // Overlays and lines are placed with m_projection, which is renewed only when a surface is
    // present. Without one, the page number and the symbols are still drawn.
    if (view.present) {
        DrawOverlays(dc, *profile, view);
        DrawLines(dc, *profile);
    }

    dc.SetTextColor(kPageNumberColor);
    dc.SetBkMode(plat::BkMode::Transparent);
    // Pages count from 0, so page 0 shows as "1".
    dc.TextOut(2, 2, StrPrintf(L"%d", page + 1));

    DrawSymbols(dc, *profile, nullptr);
}

void CMapWnd::FillStatisticsBox(plat::DC& dc, const ScreenRect& rect) {
    CMapStatisticsPage::Fill(dc, rect);
}

void CMapWnd::FillStatusBox(plat::DC& dc, const ScreenRect& rect) {
    CMapStatusPage::Fill(dc, rect, m_viewData);
}

// Copies the draw thread's surface into the buffer and sets m_projection to match. In the result,
// present means that a surface gave its projection, shown that pixels were copied as well.
MapSurfaceView CMapWnd::CopyFinishedSurface(plat::DC& dc, CMapProfile* profile) {
    MapSurfaceView view;
    if (m_draw == nullptr) {
        return view;
    }
    CDrawObj* surface = nullptr;
    // The surface stays locked until UnlockSurface at the end. Code added in between must not
    // return early, or the lock would be left held.
    m_draw->LockSurface(surface);
    if (surface != nullptr && surface->HasSurface()) {
        view.present = true;
        int px = 0;
        int py = 0;
        surface->Projection().ToScreen(m_viewData.longitude, m_viewData.latitude, px, py);
        // The middle of the surface serves when there is no aircraft symbol, because
        // AirplaneCenter then leaves s as it is.
        ScreenPoint s{surface->width / 2, surface->height / 2};
        AirplaneCenter(profile, s);
        // Between two renders the map moves under a fixed aircraft symbol.
        m_projection.CopyFrom(surface->Projection());
        // If the aircraft projects to (250, 390) while its symbol stands at (240, 400), dx is -10
        // and dy is 10. Projection and picture are shifted by the same amounts, so the overlays
        // stay in register with the map.
        const int dx = s.x - px;
        const int dy = s.y - py;
        m_projection.Offset(dx, dy);
        m_surfaceZoom = surface->zoom;
        view.zoom = surface->zoom;
        view.trailEndTime = surface->trailEndTime;
        // A surface that is not valid still gives its projection for the lines and overlays, but
        // no pixels.
        if (surface->valid) {
            // Surface pixel (u, v) lands on (u + dx, v + dy), clipped to both pictures.
            const int left = std::max(0, dx);
            const int top = std::max(0, dy);
            const int right = std::min(m_back.Width(), surface->extentX + dx);
            const int bottom = std::min(m_back.Height(), surface->extentY + dy);
            if (right > left && bottom > top) {
                // With dx -10, dy 10 and both pictures 480 x 800, a block of 470 x 790 goes from
                // (10, 0) on the surface to (0, 10). The strips left free keep the background.
                dc.BitBlt(left, top, right - left, bottom - top, surface->Surface(), left - dx,
                          top - dy);
                view.shown = true;
            }
        }
        // Automatic zoom: the target is kept inside the window. A pending render is awaited
        // first, so that the zoom is computed on the map it asked for.
        CSettings* settings = LiveSettings();
        const CTargetData& target = m_viewTarget;
        if (profile != nullptr && settings != nullptr && profile->zoomKind != 0 &&
            m_draw->IsRedrawPending() == 0 && !IsUnknown(m_viewData.latitude) &&
            !IsUnknown(m_viewData.longitude) && !IsUnknown(target.lat) && !IsUnknown(target.lon)) {
            ScreenPoint a;
            ScreenPoint t;
            m_projection.ToScreen(m_viewData.longitude, m_viewData.latitude, a.x, a.y);
            m_projection.ToScreen(target.lon, target.lat, t.x, t.y);
            const double zoom =
                CMapOverlays::AutoZoom(a, t, m_back.Width(), m_back.Height(), surface->zoom,
                                       settings->system.autoZoomMin, settings->system.autoZoomMax);
            // The profile takes the new zoom each time, but a render is requested only if
            // NeedsRender asks for one. Until that is finished, the old surface is shown at its
            // own zoom.
            profile->screenDist = zoom;
            if (CMapOverlays::NeedsRender(zoom, surface->zoom)) {
                m_draw->RequestRedraw(static_cast<int>(SettingsChange::kZoom));
            }
        }
    }
    m_draw->UnlockSurface();
    return view;
}

void CMapWnd::DrawOverlays(plat::DC& dc, const CMapProfile& profile, const MapSurfaceView& view) {
    // Bounds of what the buffer shows under the shifted projection, not of what the surface was
    // rendered for.
    GeoRect area;
    GeoBoundsOfScreenRect(ScreenRect{0, 0, m_back.Width(), m_back.Height()}, m_projection, area);

    // Warned airspaces; the last of them names itself on the warning bar unless the altitude
    // band has the bar.
    if (CAirspaceContainer* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer")) {
        AirspaceWarningTexts texts;
        m_overlays.DrawWarnedAirspaces(dc, *airspace, area, m_projection, m_viewData,
                                       m_approachBand ? nullptr : &texts);
        // Only an index of 0 or more names a record. ShowWarning keeps it in m_warnedAirspace,
        // which RefreshWarningSymbol checks at the next update.
        if (texts.index >= 0) {
            ShowWarning(texts.first, texts.second, texts.index);
        }
    }
    if (profile.showOpt) {
        if (const CFltOpt* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
            opt->Draw(dc, m_projection, profile);
        }
    }
    // Labels go only over a map picture that was copied this time; the trail's tip needs no more
    // than the projection.
    if (view.shown && profile.showWp) {
        m_overlays.DrawWaypointLabels(dc, area, m_projection, profile);
    }
    if (profile.fltTrack && profile.fltLen > 0) {
        m_overlays.DrawTrailTip(dc, m_projection, profile, view.trailEndTime);
    }
}

// Draws nothing while the position is unknown, since the lines start at the aircraft.
void CMapWnd::DrawLines(plat::DC& dc, const CMapProfile& profile) {
    if (IsUnknown(m_viewData.latitude) || IsUnknown(m_viewData.longitude)) {
        return;
    }
    const GeoPoint plane{m_viewData.latitude, m_viewData.longitude};
    int ax = 0;
    int ay = 0;
    m_projection.ToScreen(plane.lon, plane.lat, ax, ay);
    // Keeps the context's state over this function, because lineTo leaves the style's pen
    // selected.
    const plat::DCState keep(dc);
    // A line from the aircraft to a position in the style's pen; its end on the screen.
    auto lineTo = [&](const CFillDesc& style, double lat, double lon) {
        ScreenPoint end;
        m_projection.ToScreen(lon, lat, end.x, end.y);
        style.Pen().Select(&dc);
        dc.MoveTo(ax, ay);
        dc.LineTo(end.x, end.y);
        return end;
    };
    // The track line: where the aircraft goes within one map width.
    if (profile.showCurTrk && !IsUnknown(m_viewData.track)) {
        // The end is a position on the earth that is projected afterwards, so the line keeps its
        // true direction on a rotated map.
        const GeoPoint end = DestinationPoint(plane, m_surfaceZoom, m_viewData.track);
        lineTo(profile.curTrkColor, end.lat, end.lon);
    }
    // The target line with a small marker at the target in the line's colour, then the
    // markers of the terrain and of the glide's reach.
    const CTargetData& target = m_viewTarget;
    if (profile.showTarget && !IsUnknown(target.lat) && !IsUnknown(target.lon)) {
        const ScreenPoint t = lineTo(profile.targetColor, target.lat, target.lon);
        const int tx = t.x;
        const int ty = t.y;
        // The pen of the target line is still selected here and gives the marker its colour, so
        // this has to follow lineTo directly.
        dc.SelectBrush(plat::Brush::Solid(dc.GetPen().color));
        const int r = std::max(ScaleX(kTargetMarkerRadius), 1);
        // The extra 1 puts the target in the middle pixel: radius 3 around (100, 100) gives a
        // rectangle from 97 to 104, 7 pixels wide.
        dc.Ellipse(ScreenRect{tx - r, ty - r, tx + r + 1, ty + r + 1});
        m_overlays.DrawTargetMarkers(dc, m_projection, m_viewData, target,
                                     FindGlobal<CTask>(L"Task"));
    }
}

void CMapWnd::DrawSymbols(plat::DC& dc, CMapProfile& profile, const ScreenRect* clip) {
    // The first entry of the drawing order ends on top.
    for (auto it = profile.symOrder.rbegin(); it != profile.symOrder.rend(); ++it) {
        // The order holds symbol indices, so {2, 0, 1} draws symbol 1, then 0, then 2. An index
        // without a symbol is passed over.
        CMapSym* symbol = profile.GetSymbol(*it);
        if (symbol == nullptr || !symbol->IsVisible()) {
            continue;
        }
        const int id = symbol->GetId();
        if (id == CMapSym::kIdSimArrow || id == CMapSym::kIdDrag) {
            continue;
        }
        if (IsNavBox(id) && !profile.showNavBoxes) {
            continue;
        }
        // With a clip, symbols that do not touch it are left out; UpdateMap passes null and draws
        // them all.
        if (clip != nullptr && ScreenRect::Intersect(*clip, symbol->GetRect()).IsEmpty()) {
            continue;
        }
        // Laid out again before each drawing, because the automatic zoom may have changed the
        // profile's screenDist just before. The other symbols keep the layout they have.
        if (id == CMapSym::kIdZoom) {
            symbol->Layout(dc, profile, m_width, m_height);
        }
        symbol->Draw(dc, profile);
    }
}

namespace {

// The current map profile's symbol of a class, or none.
template <class Sym> Sym* CurrentSymbol(int id) {
    CSettings* settings = LiveSettings();
    if (settings == nullptr) {
        return nullptr;
    }
    CMapProfile* profile = nullptr;
    settings->GetMapProfileOrFirst(profile);
    // A symbol with this id but of another class also gives null, because the cast fails, so
    // callers need a single test.
    return profile != nullptr ? dynamic_cast<Sym*>(profile->FindSymbol(id)) : nullptr;
}

} // namespace

void CMapWnd::RefreshTaskSymbol() {
    auto* symbol = CurrentSymbol<CTaskSym>(CMapSym::kIdTask);
    if (symbol == nullptr) {
        return;
    }
    const CTask* task = FindGlobal<CTask>(L"Task");
    int points = 0;
    double until = UnknownValue;
    std::wstring label;
    std::wstring time;
    if (task != nullptr) {
        // The lock covers just the copying into locals; the decision and the symbol's setters work
        // on the copies after it is released.
        CTaskLock lock;
        points = task->GetCount();
        until = task->noticeUntil;
        label = task->noticeCaption;
        time = task->noticeValue;
    }
    // Without a task, 0 points and an unknown notice time go through the same test.
    const bool shown = CMapOverlays::IsTaskSymbolShown(points, until, m_viewData.time,
                                                       !IsUnknown(m_viewData.track));
    // A task without a notice keeps the button's own texts.
    if (shown && !label.empty()) {
        symbol->SetTaskLabel(std::move(label));
        symbol->SetTaskTime(std::move(time));
    }
    symbol->SetVisible(shown);
}

// Settles the bar by rank: the altitude band comes first, then an airspace still warned of, then
// the minimum showing time. Only when none of them holds is the bar cleared.
void CMapWnd::RefreshWarningSymbol() {
    CSettings* settings = LiveSettings();
    if (m_approachBand) {
        const double band = settings != nullptr ? settings->warnings.altWarnMeAlt : UnknownValue;
        // Repeated at each update, so the altitude text stays current. The -1 drops a remembered
        // airspace, and once the band ends only the time-out can hold the bar.
        ShowWarning(CMapOverlays::ApproachText(band), CMapOverlays::MyAltitudeText(m_viewData), -1);
        return;
    }
    // An airspace still marked as warned keeps the bar; the map names it again.
    if (m_warnedAirspace >= 0) {
        const auto* airspace = FindGlobal<CAirspaceContainer>(L"AirspaceContainer");
        const AirspaceRecord* record =
            airspace != nullptr ? airspace->GetRecord(m_warnedAirspace) : nullptr;
        // A record that is gone, or whose deactivation value is 0 or more, no longer holds the
        // bar; the time-out below then decides.
        if (record != nullptr && airspace->GetDeactivation(record) < 0) {
            return;
        }
    }
    // A shown bar stays at least as long as a dialog would; one never shown goes at once.
    const std::int32_t timeout = settings != nullptr ? settings->system.dialogTimeout : 0;
    // Time counts from the first showing, not from the last change of text. Shown at tick 1000
    // with a time-out of 5000, the bar can go from tick 6000 on, and a warning that lasted longer
    // goes at the first update after it ends. A negative time-out counts as 0.
    if (m_warningShown &&
        MsSince(m_warningShownTick) < static_cast<std::uint32_t>(std::max(timeout, 0))) {
        return;
    }
    if (auto* symbol = CurrentSymbol<CWarnSym>(CMapSym::kIdWarn)) {
        symbol->SetWarnLine1(std::wstring());
        symbol->SetWarnLine2(std::wstring());
        symbol->SetVisible(false);
    }
    m_warnedAirspace = -1;
    m_warningShown = false;
    m_warningShownTick = 0;
}

// Called again at each update while a warning lasts. Texts and airspace are replaced every time,
// while the tick is taken only when the bar was not yet shown. The state is kept even if the
// current profile has no warning symbol.
void CMapWnd::ShowWarning(const std::wstring& first, const std::wstring& second, int airspace) {
    m_warnedAirspace = airspace;
    if (auto* symbol = CurrentSymbol<CWarnSym>(CMapSym::kIdWarn)) {
        symbol->SetWarnLine1(first);
        symbol->SetWarnLine2(second);
        symbol->SetVisible(true);
    }
    if (!m_warningShown) {
        m_warningShown = true;
        m_warningShownTick = plat::TickCount();
    }
}

// On false the caller's point is left untouched, so a default can be set beforehand.
bool CMapWnd::AirplaneCenter(const CMapProfile* profile, ScreenPoint& center) const {
    if (profile == nullptr) {
        return false;
    }
    const CMapSym* plane = profile->FindSymbol(CMapSym::kIdAirplane);
    if (plane == nullptr) {
        return false;
    }
    plane->GetCenter(center);
    return true;
}

void CMapWnd::MoveAirplaneTo(CMapProfile& profile, ScreenPoint point) {
    CMapSym* plane = profile.FindSymbol(CMapSym::kIdAirplane);
    if (plane == nullptr) {
        return;
    }
    ScreenPoint center;
    plane->GetCenter(center);
    const ScreenRect& r = plane->GetRect();
    // MoveTo gets the top left corner, so the corner moves by the distance from the centre to the
    // wanted point: corner (90, 190), centre (100, 200) and point (120, 180) give (110, 170).
    plane->MoveTo(r.left + point.x - center.x, r.top + point.y - center.y, m_width, m_height);
}
