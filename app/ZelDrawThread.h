#pragma once

#include "app/DrawObj.h"
#include "app/ZelNMEAThread.h"
#include "core/types/ScreenRect.h"
#include "live/computer/HistBuf.h"
#include "live/state/PlaneData.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CMapProfile;
class CMapViewLink;
namespace plat {
class DC;
}

// The draw thread "DrawThread" (event "DrawEvent", priority 4): renders the heavy map layers
// (terrain, task, airspace, waypoints, trail) off the user-interface thread into the surface in
// the "WorkDraw" role, centred on where the aircraft is predicted to be when the render ends,
// and swaps it with the finished surface "Draw" under its lock. A render is skipped while
// "Draw" still fits the aircraft, and abandoned between drawing calls as soon as newer data
// make it useless; an abandoned render leaves "Draw" as it was.
//
// Locks and sharing: the thread's lock ("CS") guards the roles of the two surfaces, the view
// values of "Draw", "PredictionPlaneData" and the size; the map window holds it while it
// copies "Draw" (LockSurface). The surface in the "WorkDraw" role is drawn into without the
// lock, by this thread alone: a Resize meanwhile recreates "Draw" at once and leaves the work
// surface to the next render (the running one is abandoned and never swapped in). "TaskCS" is
// taken only around the task layer, never together with the lock. The requests, the aircraft
// screen point, the pan flag and the orientation are atomics written by the user-interface
// thread.
//
// The forced-render request carries the settings-change mask that caused it together with a
// sequence number: a render clears exactly the request it saw at its start (compare-exchange),
// so a request raised while it runs, even one with the same mask, is honoured by the next.
class CZelDrawThread : public CZelNMEAThread {
public:
    static constexpr wchar_t kName[] = L"DrawThread";
    static constexpr wchar_t kEventName[] = L"DrawEvent";
    static constexpr int kPriority = 4;
    // The mark bit of the trail's simplification (a bit the aircraft state's flags leave free).
    static constexpr std::uint16_t kTrailMark = 0x0800;

    CZelDrawThread(std::wstring name = kName, const std::wstring& eventName = kEventName,
                   std::uint32_t startParam = 0, int priority = kPriority);
    // Stops the thread before the surfaces go.
    ~CZelDrawThread() override;

    // The render (the consumer's work, after every event).
    void Process() override;

    // Stores the window size; under the lock both surfaces are recreated at the new size and
    // zoom (the one being rendered into when the running render has let go of it).
    void Resize(double zoom, int width, int height);
    // Both requests := value (a settings-change mask; -1 for everything).
    void RequestRedraw(int value);
    // The aircraft's point on the screen; both requests := -1.
    void SetPlaneScreenPos(ScreenPoint point);
    ScreenPoint GetPlaneScreenPos() const;
    // Under the lock the prediction's position becomes the given one; both requests := -1.
    void SetPanCenter(double lat, double lon);
    // A mode of 0 or more switches pan mode (on above 0). In pan mode known coordinates become
    // the prediction's position (track 0) and the aircraft point the centre of the visible
    // area. Then, under the lock, with the current (or first) map profile: the orientation,
    // the zoom of "Draw", which becomes invalid and is centred on the prediction. The view is
    // also reset for the next render, so the work surface takes the pan margin.
    void SetPanMode(int mode, double lat, double lon);
    bool IsPanMode() const { return m_pan.load(std::memory_order_acquire); }
    // The rotation of "Draw", under the lock.
    double GetRotation();
    // The mask of the pending forced render; 0 when none.
    int IsRedrawPending() const;
    // Takes the lock and gives the finished surface; UnlockSurface lets go.
    void LockSurface(CDrawObj*& surface);
    void UnlockSurface();
    // The map window for the goal-up rotation (under "CS"; null: none).
    void SetViewLink(CMapViewLink* link);
    // A copy of "PredictionPlaneData" under the lock.
    void GetPrediction(CPlaneData& out);
    // Milliseconds the last completed render took.
    std::uint32_t GetLastRenderDuration() const {
        return m_lastRenderMs.load(std::memory_order_acquire);
    }

    // Diagnostics: renders begun (step of centring the work surface), completed (swapped in)
    // and skipped because "Draw" still fitted.
    std::uint64_t GetRenderStarts() const { return m_starts.load(std::memory_order_acquire); }
    std::uint64_t GetRenderCount() const { return m_renders.load(std::memory_order_acquire); }
    std::uint64_t GetSkipCount() const { return m_skips.load(std::memory_order_acquire); }

    // True when the running render should stop.
    bool HasNewerData();

protected:
    // Called on the draw thread after a finished render was swapped in, before the request it
    // served is cleared; nothing here.
    virtual void OnRendered() {}

private:
    // Step 7: false when the render was abandoned.
    bool DrawLayers(plat::DC& dc, const CMapProfile& profile, const CMapProjection& projection,
                    double altitude);
    void RequestBoth(int value);
    static double Overshoot();
    CMapViewLink* ViewLink();

    CPlaneData m_prediction; // "PredictionPlaneData", under the lock
    CDrawObj m_drawA{L"WorkDraw"};
    CDrawObj m_drawB{L"Draw"};
    CDrawObj* m_work = &m_drawA;        // written under the lock by this thread only
    CDrawObj* m_draw = &m_drawB;        // under the lock
    CMapViewLink* m_viewLink = nullptr; // under the lock
    // The size (under the lock): every Resize counts up; the work surface is recreated when
    // its own count lags behind.
    std::uint64_t m_sizeGeneration = 0;
    std::uint64_t m_workGeneration = 0;
    double m_sizeZoom = 1000.0;
    std::atomic<int> m_winWidth{0};
    std::atomic<int> m_winHeight{0};
    std::atomic<int> m_planeX{0};
    std::atomic<int> m_planeY{0};
    std::atomic<int> m_viewReset{0};
    std::atomic<std::uint64_t> m_forced{0}; // sequence << 32 | mask
    std::atomic<int> m_orientation{1};
    std::atomic<bool> m_pan{false};
    std::atomic<std::uint32_t> m_lastRenderMs{0};
    std::atomic<std::uint64_t> m_starts{0};
    std::atomic<std::uint64_t> m_renders{0};
    std::atomic<std::uint64_t> m_skips{0};
    // The render's own buffers.
    std::vector<ScreenPoint> m_points;
    HistTrackBuffer m_trail;
};
