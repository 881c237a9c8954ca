#pragma once

#include "core/base/SeqLock.h"
#include "core/base/ZelBase.h"
#include "core/types/GeoPoint.h"
#include "live/computer/HistBuf.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CMapProfile;
class CMapProjection;
namespace plat {
class DC;
}

// One point of the optimised route: a place of the flown track and the time it was flown.
struct FltOptPoint {
    GeoPoint position; // radians
    double time = 0.0; // OLE date of the history sample
};

// What the optimisation has found, as one value: for each leg count (index a: a + 1 legs, up
// to six) the best weighted length and the route that gives it.
struct FltOptResult {
    static constexpr int kRoutes = 6;
    static constexpr int kRouteSlots = 7;

    // Best weighted length in whole metres of the routes of 1 .. 6 legs; 0: none yet.
    std::array<std::int32_t, kRoutes> totals{};
    // Route a holds a + 2 points in flight order, its last the point where it ended; the
    // slots after them are zero.
    std::array<std::array<FltOptPoint, kRouteSlots>, kRoutes> routes{};

    // How far the work has come: the last history sample taken (-1: none), the slots of the
    // last committed and of the newest point, and the simplification's limits in metres.
    double lastTime = -1.0;
    std::int32_t committed = 0;
    std::int32_t newest = 0;
    std::int32_t budget = 0;
    double tolerance = 0.0;
    double chordLimit = 0.0;

    // The plain (unweighted) length of route a in metres: the sum of its a + 1 legs; 0 when
    // there is no route for a, or a is outside 0 .. 5.
    double PlainLength(int legsIndex) const;
};

// The optimised distance of the flight, the named global object "FltOpt": while the glider
// flies it finds the route of up to six legs (five turn points) through points of the flown
// track, in time order and ending at a point of it, whose legs give the largest sum, the fifth
// leg counting 0.8 and the sixth 0.6 (the free distance of the online contest). It is shown
// as the optimised distance in the navigation boxes and the statistics and drawn on the map.
//
// The track is reduced as it comes in to at most 500 points by a chord-deviation
// simplification: the points since the last committed one stay "raw" until one of them lies
// farther than the tolerance from the chord to the newest point (it is committed, and the
// raw points after it are looked at again against the new chord) or the chord grows longer
// than the chord limit (the newest point is committed). A new sample within 50 m of the
// previous one takes its place. The tolerances begin fine (50 m, chord limit 500 m), so that
// a local flight of 40 km keeps its corners; when the committed points outgrow the point
// budget (250, growing towards 500 as 333, 388, 425, ...), the tolerances double and the whole
// track is simplified again with them, so a long flight ends with one even tolerance along all
// of it instead of a fine beginning and a coarse end. Checked against the exact optimum over
// every fix of real flights of 22 to 816 km, the reduced track costs about half a percent at
// most (a few hundredths of one on the long ones).
//
// Over the points, a dynamic programme keeps for each point and leg count the best weighted
// length of a route ending there, computed afresh whenever a point takes a slot (a slot never
// keeps values of a point it held before, so every value is that of a route of real points);
// each new sample is the end of a route once, and the best of every leg count found so far is
// kept with its route. Distances are great-circle distances on the earth sphere of the
// program, in whole metres; each is computed once, when the later of its two points comes
// in, and kept while both stay in the track (a table of 500 x 500 allocated with the object),
// so a new sample costs one distance to each point kept and one pass of the programme over
// them, and the tables computed again after a commit or a coarsening cost no distance at all.
//
// It keeps no state of its own beyond the flight: it reads the flight history ("HistBuf") in
// time order from where it stopped, and after a reset begins again at the history's first
// sample, so that a restarted program rebuilds the route from the restored history. It also
// begins again by itself when the history's first sample is no longer the one it began with:
// the history was started afresh for a new flight (which may happen just after a reset of
// this object, on another thread), and no point of the last flight may stay in the route. Its
// recovery file "mzm_fltopt.rcv" is never written or read; it is only deleted.
//
// Threads: the target thread runs Update after each fix; the reader thread (a new flight),
// the user interface (a restart of the optimisation) call Reset; the map and the statistics
// read the result on the draw and user-interface threads. The working tables belong to the
// thread inside Update, under a lock that only Update, Reset and GetCommittedPoints take; Reset
// asks a running Update to stop after the sample in hand, so it never waits longer than one
// step of the programme. The result is published through a sequence lock
// (core/base/SeqLock.h) after every call that took samples: readers get every route whole and
// never wait.
class CFltOpt : public CZelBase {
public:
    static constexpr int kSlots = 500;
    // The last slot the simplification commits; beyond it the table is full.
    static constexpr int kLastCommit = 498;
    static constexpr int kLegCounts = FltOptResult::kRoutes;
    static constexpr std::uint32_t kBudgetMs = 100;
    static constexpr std::int32_t kStartBudget = 250;
    static constexpr double kStartChordLimit = 500.0; // metres
    static constexpr double kStartTolerance = 50.0;   // metres
    // A new sample closer than this to the previous one replaces it.
    static constexpr double kMinStep = 50.0; // metres
    static constexpr std::array<double, kLegCounts> kLegWeights{1.0, 1.0, 1.0, 1.0, 0.8, 0.6};
    static constexpr std::wstring_view kRecoveryFile = L"mzm_fltopt.rcv";

    explicit CFltOpt(std::wstring name = L"FltOpt");
    ~CFltOpt() override;

    // Forgets the flight: every table and route empty, and the next Update starts at the
    // history's first sample. Safe from any thread; returns when the reset is done.
    void Reset();

    // Takes the history samples that came since the last call, for at most 100 ms, from the
    // flight history "HistBuf" (none: nothing). Samples of a flight that has not started
    // (without flag 0x0008) or without a valid fix (0x0010) are taken but add no point, as
    // are samples before the soaring begin time (live/computer/SoaringBegin.h) and places
    // off the globe (a restored history is outside input); samples not later than
    // the last one taken (a receiver whose clock jumped back) or without a usable time are
    // passed over. Returns the number of samples taken. The save request has no effect: there
    // is no recovery file to write.
    int Update(bool save);
    // The same on a given history.
    int Update(const CHistBuf& history, bool save);

    // The plain length (metres) of the best route of legsIndex + 1 legs; 0 when there is none
    // yet or legsIndex is outside 0 .. 5.
    double GetDistance(int legsIndex) const { return Snapshot().PlainLength(legsIndex); }
    // The weighted length (metres) that made it the best; 0 likewise.
    std::int32_t GetWeightedDistance(int legsIndex) const;
    // A consistent copy of every total and route.
    FltOptResult Snapshot() const { return m_published.Load(); }
    // The committed points of the simplified track, oldest first (for tests and tools: it
    // waits for a running Update).
    std::vector<FltOptPoint> GetCommittedPoints() const;

    // Draws the route of the setting OptLegs (its first OptLegs + 2 points) as one polyline
    // with the profile's OptColor fill; nothing when there is no such route yet. The caller
    // decides whether the route is shown. Drawing half: live/computer/gui.
    void Draw(plat::DC& dc, const CMapProjection& projection, const CMapProfile& profile) const;

    // There is no state to recover: always false, and the caller resets.
    bool LoadRecoveryStub() { return false; }
    // Removes "mzm_fltopt.rcv" from the settings' RecoverFolder; always true.
    bool DeleteRecovery();

private:
    struct Unit {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };
    // The dynamic programme and the simplification; only the thread inside Update (or Reset)
    // touches them, under m_updateLock.
    struct Work {
        double lastTime = -1.0;        // OLE date of the last history sample taken; -1: none
        double firstTime = -1.0;       // OLE date of the history's first sample when it was taken
        std::vector<HistSample> chunk; // the samples of one look at the history (reused)
        std::int32_t budget = kStartBudget;
        double chordLimit = 0.0; // radians
        double tolerance = 0.0;  // radians
        std::array<std::int32_t, kSlots> distance{};
        std::array<std::array<std::int32_t, kSlots>, kLegCounts> best{};
        std::array<std::array<std::int16_t, kSlots>, kLegCounts> back{};
        std::int32_t n = 0; // the slot of the newest (raw) point
        std::int32_t m = 0; // the slot of the last committed point
        std::array<FltOptPoint, kSlots> points{};
        // Each point's place as a unit vector, one array per axis, so that the distances from
        // a new point to all the others are computed side by side.
        std::array<double, kSlots> ux{};
        std::array<double, kSlots> uy{};
        std::array<double, kSlots> uz{};
        // The distances between the points are computed once, when a point comes in, and
        // kept while it stays in the track: a point that moves to another slot, or whose
        // predecessors changed, has its tables computed again from them without a square
        // root or an arc sine. Each point holds a row of `known` (its id) for as long as it
        // is in a slot; entry `id` of the row: whole metres to the point with that id, for
        // every point that came before it (a row freed and taken by a later point is written
        // afresh, and the points before the later one never look at it).
        std::array<std::int16_t, kSlots> ids{};
        std::array<std::int16_t, kSlots> freeIds{};
        std::int32_t freeCount = 0;
        std::int32_t occupied = 0;       // slots 0 .. occupied - 1 hold points
        std::vector<std::int32_t> known; // kSlots rows of kSlots, allocated once
        // Scratch of the programme: the weighted leg lengths of each row.
        std::array<std::array<std::int32_t, kSlots>, kLegCounts> weighted{};
        FltOptResult result;
    };

    void ResetWork();
    // Puts the point into slot `slot` (which is either the next free slot or the newest one,
    // whose point it replaces) and computes its distances to the points before it.
    void SetSlot(std::int32_t slot, const FltOptPoint& point);
    // Moves the points of slots from .. to (inclusive) to the slots from `into` on.
    void MoveSlots(std::int32_t from, std::int32_t to, std::int32_t into);
    // After points left the track: slots 0 .. n hold the points, the other rows are free.
    void CollectFreeRows();
    Unit UnitOf(std::int32_t slot) const;
    // Great-circle distance of two slots, radians.
    double Arc(std::int32_t a, std::int32_t b) const;
    // One history sample: into slot n, optimised, then simplified.
    void TakePoint(const FltOptPoint& point);
    void Simplify();
    // The simplified track is full: coarser tolerances, applied to the whole track again.
    void Coarsen();
    // The dynamic programme for the point in slot s over the points before it; fresh: its
    // distances are already in the distance row (it has just taken the slot).
    void Optimize(std::int32_t s, bool fresh = false);

    void Publish();

    mutable std::mutex m_updateLock;
    std::atomic<bool> m_resetPending{false};
    Work m_work; // under m_updateLock
    SeqLock<FltOptResult> m_published;
};
