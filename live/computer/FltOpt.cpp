#include "live/computer/FltOpt.h"

#include "config/settings/RecoveryPath.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "live/computer/HistBuf.h"
#include "live/computer/SoaringBegin.h"
#include "live/state/PlaneData.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// History samples copied per look at the history.
constexpr std::int32_t kChunk = 64;

// The great-circle arc (radians) of a chord of the unit sphere: 2 asin(chord / 2), by its
// series up to arcs of about 3000 km (the error stays below a millimetre), which is several
// times faster than the library's arc sine that the longer ones take.
double ArcOfChord(double chord) {
    const double x = chord * 0.5;
    if (x > 0.25) {
        return 2.0 * std::asin(std::fmin(x, 1.0));
    }
    const double x2 = x * x;
    const double series =
        1.0 +
        x2 * (1.0 / 6.0 +
              x2 * (3.0 / 40.0 +
                    x2 * (5.0 / 112.0 +
                          x2 * (35.0 / 1152.0 + x2 * (63.0 / 2816.0 + x2 * (231.0 / 13312.0))))));
    return 2.0 * x * series;
}

// The great-circle arc (radians) between two places.
double GreatCircle(const GeoPoint& p, const GeoPoint& q) {
    const double cp = std::cos(p.lat);
    const double cq = std::cos(q.lat);
    const double dx = cp * std::cos(p.lon) - cq * std::cos(q.lon);
    const double dy = cp * std::sin(p.lon) - cq * std::sin(q.lon);
    const double dz = std::sin(p.lat) - std::sin(q.lat);
    return ArcOfChord(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Whole metres of an angular distance (the tables count in them).
std::int32_t Metres(double radians) {
    return static_cast<std::int32_t>(radians * EarthRadius);
}

// A restored history is outside input: a position that is not on the globe is no point of
// the track (and would poison every distance after it).
bool OnTheGlobe(const HistSample& s) {
    constexpr double kHalfPi = 1.5707963267948966;
    constexpr double kTwoPi = 6.283185307179586;
    return std::isfinite(s.latitude) && std::isfinite(s.longitude) &&
           std::fabs(s.latitude) <= kHalfPi && std::fabs(s.longitude) <= kTwoPi;
}

// Two sample times that are the same, a time that is not a number included.
bool SameTime(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

double FltOptResult::PlainLength(int legsIndex) const {
    if (legsIndex < 0 || legsIndex >= kRoutes || totals[legsIndex] <= 0) {
        return 0.0;
    }
    const auto& route = routes[legsIndex];
    double sum = 0.0;
    for (int i = 0; i <= legsIndex; ++i) {
        sum += GreatCircle(route[i].position, route[i + 1].position);
    }
    return sum * EarthRadius;
}

CFltOpt::CFltOpt(std::wstring name) : CZelBase(std::move(name)) {
    ResetWork();
    Publish();
}

void CFltOpt::Publish() {
    Work& w = m_work;
    FltOptResult& r = w.result;
    r.lastTime = w.lastTime;
    r.committed = w.m;
    r.newest = w.n;
    r.budget = w.budget;
    r.tolerance = w.tolerance * EarthRadius;
    r.chordLimit = w.chordLimit * EarthRadius;
    m_published.Store(r);
}

std::vector<FltOptPoint> CFltOpt::GetCommittedPoints() const {
    std::lock_guard lock(m_updateLock);
    return {m_work.points.begin(), m_work.points.begin() + m_work.m + 1};
}

CFltOpt::~CFltOpt() = default;

std::int32_t CFltOpt::GetWeightedDistance(int legsIndex) const {
    if (legsIndex < 0 || legsIndex >= kLegCounts) {
        return 0;
    }
    return Snapshot().totals[legsIndex];
}

void CFltOpt::Reset() {
    // A running Update sees the request after the sample in hand and leaves.
    m_resetPending.store(true, std::memory_order_release);
    std::lock_guard lock(m_updateLock);
    ResetWork();
    Publish();
    m_resetPending.store(false, std::memory_order_release);
}

void CFltOpt::ResetWork() {
    Work& w = m_work;
    w.lastTime = -1.0;
    w.firstTime = -1.0;
    w.budget = kStartBudget;
    w.chordLimit = kStartChordLimit * EarthRadiusInv;
    w.tolerance = kStartTolerance * EarthRadiusInv;
    w.distance.fill(0);
    for (auto& row : w.best) {
        row.fill(0);
    }
    for (auto& row : w.back) {
        row.fill(0);
    }
    w.n = 0;
    w.m = 0;
    w.points.fill(FltOptPoint{});
    w.units.fill(Unit{});
    w.result = FltOptResult{};
}

int CFltOpt::Update(bool save) {
    const CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf");
    return history ? Update(*history, save) : 0;
}

int CFltOpt::Update(const CHistBuf& history, bool save) {
    (void)save; // there is no recovery file to write
    std::lock_guard lock(m_updateLock);
    Work& w = m_work;
    const std::uint32_t started = plat::TickCount();
    bool restarted = false;
    int taken = 0;

    // Where the next look at the history begins; -1: after the last sample taken, found by
    // its time, so that a history thinned in the meantime is followed.
    std::int32_t from = -1;
    while (!m_resetPending.load(std::memory_order_acquire)) {
        if (from < 0) {
            from = 0;
            if (w.lastTime >= 0.0) {
                // A history whose first sample is not the one the tables began with was
                // started again (a new flight): the route is rebuilt from it.
                HistSample first;
                if (!history.GetSample(0, first) || !SameTime(first.time, w.firstTime)) {
                    if (restarted) {
                        break; // changing under our eyes: the next call takes it up
                    }
                    ResetWork();
                    restarted = true;
                    continue;
                }
                from = history.FindByTime(w.lastTime) + 1;
            }
        }
        const std::int32_t count = history.GetCount();
        if (from >= count ||
            !history.CopySamples(from, std::min(from + kChunk, count) - 1, w.chunk)) {
            break;
        }
        if (w.lastTime < 0.0 && from == 0) {
            w.firstTime = w.chunk.front().time;
        }
        bool budgetSpent = false;
        bool tookAny = false;
        // Soaring counts from the time the pilot set: the tow or the engine climb before it
        // is no part of the optimised route.
        const double soaringBegin = HasSoaringBegin() ? GetSoaringBegin() : 0.0;
        for (const HistSample& s : w.chunk) {
            // The bisection may answer the sample before the last one taken, and a receiver
            // whose clock jumped back gives samples earlier than it; a restored history may
            // hold times that are no dates at all.
            if (!(s.time >= 0.0) || !std::isfinite(s.time) ||
                (w.lastTime >= 0.0 && s.time <= w.lastTime)) {
                continue;
            }
            if (taken > 0 && MsSince(started) > kBudgetMs) {
                budgetSpent = true;
                break;
            }
            if (m_resetPending.load(std::memory_order_acquire)) {
                break;
            }
            w.lastTime = s.time;
            ++taken;
            tookAny = true;
            if ((s.flags & kPlaneFlightStarted) == 0 || (s.flags & kPlaneNoValidFix) != 0 ||
                !OnTheGlobe(s) || s.time < soaringBegin) {
                continue;
            }
            TakePoint(FltOptPoint{GeoPoint{s.latitude, s.longitude}, s.time});
        }
        if (budgetSpent) {
            break;
        }
        // After samples taken the next look finds its place by time again; a look that found
        // none to take goes on to the samples after it.
        from = tookAny ? -1 : from + static_cast<std::int32_t>(w.chunk.size());
    }

    if (restarted || taken > 0) {
        Publish();
    }
    return taken;
}

void CFltOpt::SetSlot(std::int32_t slot, const FltOptPoint& point) {
    Work& w = m_work;
    const auto i = static_cast<std::size_t>(slot);
    w.points[i] = point;
    const double c = std::cos(point.position.lat);
    w.units[i] = Unit{c * std::cos(point.position.lon), c * std::sin(point.position.lon),
                      std::sin(point.position.lat)};
}

void CFltOpt::MoveSlots(std::int32_t from, std::int32_t to, std::int32_t into) {
    Work& w = m_work;
    for (std::int32_t k = from; k <= to; ++k) {
        const auto src = static_cast<std::size_t>(k);
        const auto dst = static_cast<std::size_t>(into + (k - from));
        w.points[dst] = w.points[src];
        w.units[dst] = w.units[src];
    }
}

double CFltOpt::Arc(std::int32_t a, std::int32_t b) const {
    const Unit& p = m_work.units[static_cast<std::size_t>(a)];
    const Unit& q = m_work.units[static_cast<std::size_t>(b)];
    return ArcOfChord(std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                (p.z - q.z) * (p.z - q.z)));
}

void CFltOpt::TakePoint(const FltOptPoint& point) {
    Work& w = m_work;
    SetSlot(w.n, point);
    Optimize(w.n);
    // A full table is no longer simplified: only its newest point changes.
    if (w.m >= kLastCommit) {
        return;
    }
    if (w.n == 0 || w.distance[static_cast<std::size_t>(w.n - 1)] > kMinStep) {
        Simplify();
    }
    // Otherwise the next sample takes the place of this one.
}

void CFltOpt::Simplify() {
    Work& w = m_work;
    std::int32_t changed = -1; // the first slot whose predecessors changed
    for (;;) {
        const Unit& um = w.units[static_cast<std::size_t>(w.m)];
        const Unit& un = w.units[static_cast<std::size_t>(w.n)];
        // The normal of the great circle through m and n: a point's distance from that
        // circle is the sine of its angular distance.
        const Unit normal{um.y * un.z - um.z * un.y, um.z * un.x - um.x * un.z,
                          um.x * un.y - um.y * un.x};
        std::int32_t farthest = -1;
        double largest = 0.0;
        for (std::int32_t k = w.m + 1; k < w.n; ++k) {
            const Unit& u = w.units[static_cast<std::size_t>(k)];
            const double v = std::fabs(u.x * normal.x + u.y * normal.y + u.z * normal.z);
            if (farthest < 0 || v > largest) {
                largest = v;
                farthest = k;
            }
        }
        const double length =
            std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        const double deviation = farthest >= 0 && length > 0.0 ? largest / length : 0.0;
        if (deviation > w.tolerance) {
            // The farthest point is committed; the raw points after it stay raw behind it,
            // and are looked at again against the new chord.
            const std::int32_t count = w.n - farthest + 1;
            MoveSlots(farthest, w.n, w.m + 1);
            ++w.m;
            w.n = w.m + count - 1;
            changed = changed < 0 ? w.m : std::min(changed, w.m);
            continue;
        }
        if (w.n > w.m && Arc(w.m, w.n) > w.chordLimit) {
            // A long straight stretch: the newest point is committed.
            MoveSlots(w.n, w.n, w.m + 1);
            ++w.m;
            w.n = w.m;
            changed = changed < 0 ? w.m : std::min(changed, w.m);
        }
        break;
    }
    if (changed >= 0) {
        if (w.m > w.budget) {
            Coarsen();
        } else {
            // Points whose predecessors changed have their tables computed again.
            for (std::int32_t s = changed; s <= w.n; ++s) {
                Optimize(s);
            }
        }
    }
    if (w.n < kLastCommit) {
        ++w.n;
    }
}

void CFltOpt::Coarsen() {
    Work& w = m_work;
    // Doubled tolerances until the committed points take no more than two thirds of the
    // budget (once is the rule; a track that shrinks too little is coarsened again).
    std::int32_t kept = 0;
    std::array<std::int32_t, kSlots> keep{};
    do {
        w.tolerance *= 2.0;
        w.chordLimit *= 2.0;
        w.budget = (2 * (w.budget + kStartBudget)) / 3;
        // The same chord-deviation rule as on the way in, over the committed points.
        kept = 0;
        keep[static_cast<std::size_t>(kept++)] = 0;
        std::int32_t anchor = 0;
        for (std::int32_t e = 1; e <= w.m; ++e) {
            const Unit& ua = w.units[static_cast<std::size_t>(anchor)];
            const Unit& ue = w.units[static_cast<std::size_t>(e)];
            const Unit normal{ua.y * ue.z - ua.z * ue.y, ua.z * ue.x - ua.x * ue.z,
                              ua.x * ue.y - ua.y * ue.x};
            const double length =
                std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
            std::int32_t farthest = -1;
            double largest = 0.0;
            for (std::int32_t k = anchor + 1; k < e; ++k) {
                const Unit& u = w.units[static_cast<std::size_t>(k)];
                const double v = std::fabs(u.x * normal.x + u.y * normal.y + u.z * normal.z);
                if (farthest < 0 || v > largest) {
                    largest = v;
                    farthest = k;
                }
            }
            if (farthest >= 0 && length > 0.0 && largest / length > w.tolerance) {
                anchor = farthest;
                keep[static_cast<std::size_t>(kept++)] = anchor;
                e = anchor; // the points after it are looked at again
            } else if (e < w.m && Arc(anchor, e) > w.chordLimit) {
                anchor = e;
                keep[static_cast<std::size_t>(kept++)] = anchor;
            }
        }
        // The last committed point stays: the raw points go on from it.
        if (keep[static_cast<std::size_t>(kept - 1)] != w.m) {
            keep[static_cast<std::size_t>(kept++)] = w.m;
        }
    } while (kept - 1 > (2 * w.budget) / 3 && w.tolerance < 1.0);

    // The kept points, then the raw points after the last of them, close up.
    for (std::int32_t i = 0; i < kept; ++i) {
        MoveSlots(keep[static_cast<std::size_t>(i)], keep[static_cast<std::size_t>(i)], i);
    }
    const std::int32_t raw = w.n - w.m;
    MoveSlots(w.m + 1, w.n, kept);
    w.m = kept - 1;
    w.n = w.m + raw;
    for (std::int32_t s = 0; s <= w.n; ++s) {
        Optimize(s);
    }
}

void CFltOpt::Optimize(std::int32_t s) {
    Work& w = m_work;
    const auto slot = static_cast<std::size_t>(s);
    for (std::int32_t k = 0; k <= s; ++k) {
        w.distance[static_cast<std::size_t>(k)] = Metres(Arc(k, s));
    }
    for (int j = 0; j < kLegCounts; ++j) {
        const double weight = kLegWeights[static_cast<std::size_t>(j)];
        auto& best = w.best[static_cast<std::size_t>(j)];
        const std::int32_t* before =
            j > 0 ? w.best[static_cast<std::size_t>(j - 1)].data() : nullptr;
        // Each slot's entries are its own point's: a point that took the place of another
        // inherits nothing of it.
        std::int32_t top = -1;
        std::int32_t topK = 0;
        for (std::int32_t k = 0; k <= s; ++k) {
            const auto i = static_cast<std::size_t>(k);
            std::int32_t d = static_cast<std::int32_t>(w.distance[i] * weight);
            if (before != nullptr) {
                d += before[i];
            }
            if (d > top) {
                top = d;
                topK = k;
            }
        }
        best[slot] = top;
        w.back[static_cast<std::size_t>(j)][slot] = static_cast<std::int16_t>(topK);

        auto& total = w.result.totals[static_cast<std::size_t>(j)];
        if (top > total) {
            total = top;
            // The route back from s through the back tables, in flight order.
            auto& route = w.result.routes[static_cast<std::size_t>(j)];
            route.fill(FltOptPoint{});
            std::int32_t p = s;
            route[static_cast<std::size_t>(j + 1)] = w.points[slot];
            for (int row = j; row >= 0; --row) {
                p = w.back[static_cast<std::size_t>(row)][static_cast<std::size_t>(p)];
                route[static_cast<std::size_t>(row)] = w.points[static_cast<std::size_t>(p)];
            }
        }
    }
}

bool CFltOpt::DeleteRecovery() {
    (void)RemoveRecoveryFile(kRecoveryFile); // without a recovery folder there is no file
    return true;
}
