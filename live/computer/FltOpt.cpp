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
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// History samples copied per look at the history.
constexpr std::int32_t kChunk = 64;

// The series of 2 asin(x) / (2 x) in x2 = x * x (see ArcOfChord).
constexpr double kSeries1 = 1.0 / 6.0;
constexpr double kSeries2 = 3.0 / 40.0;
constexpr double kSeries3 = 5.0 / 112.0;
constexpr double kSeries4 = 35.0 / 1152.0;
constexpr double kSeries5 = 63.0 / 2816.0;
constexpr double kSeries6 = 231.0 / 13312.0;
// Half chords above this take the library's arc sine.
constexpr double kSeriesLimit = 0.25;

// The great-circle arc (radians) of a chord of the unit sphere: 2 asin(chord / 2), by its
// series up to arcs of about 3000 km (the error stays below a millimetre), which is several
// times faster than the library's arc sine that the longer ones take.
double ArcOfChord(double chord) {
    const double x = chord * 0.5;
    if (x > kSeriesLimit) {
        return 2.0 * std::asin(std::fmin(x, 1.0));
    }
    const double x2 = x * x;
    const double series =
        1.0 + x2 * (kSeries1 +
                    x2 * (kSeries2 +
                          x2 * (kSeries3 + x2 * (kSeries4 + x2 * (kSeries5 + x2 * kSeries6)))));
    return 2.0 * x * series;
}

// Whole metres of an angular distance (the tables count in them).
std::int32_t Metres(double radians) {
    return static_cast<std::int32_t>(radians * EarthRadius);
}

// Whole metres between the place of unit vector p and each of `count` places (unit vectors
// by axis in xs, ys, zs) into out: the arcs of ArcOfChord, two at a time where the processor
// allows. Each step is the same rounded operation as in ArcOfChord, so every distance is
// the very one the single computation gives.
void ArcMetres(const double* xs, const double* ys, const double* zs, std::int32_t count, double px,
               double py, double pz, std::int32_t* out) {
    const auto one = [&](std::int32_t k) {
        const double dx = xs[k] - px;
        const double dy = ys[k] - py;
        const double dz = zs[k] - pz;
        out[k] = Metres(ArcOfChord(std::sqrt(dx * dx + dy * dy + dz * dz)));
    };
    std::int32_t k = 0;
#if defined(__SSE2__)
    const __m128d vx = _mm_set1_pd(px);
    const __m128d vy = _mm_set1_pd(py);
    const __m128d vz = _mm_set1_pd(pz);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d limit = _mm_set1_pd(kSeriesLimit);
    const __m128d unit = _mm_set1_pd(1.0);
    const __m128d two = _mm_set1_pd(2.0);
    const __m128d radius = _mm_set1_pd(EarthRadius);
    const __m128d c1 = _mm_set1_pd(kSeries1);
    const __m128d c2 = _mm_set1_pd(kSeries2);
    const __m128d c3 = _mm_set1_pd(kSeries3);
    const __m128d c4 = _mm_set1_pd(kSeries4);
    const __m128d c5 = _mm_set1_pd(kSeries5);
    const __m128d c6 = _mm_set1_pd(kSeries6);
    for (; k + 2 <= count; k += 2) {
        const __m128d dx = _mm_sub_pd(_mm_loadu_pd(xs + k), vx);
        const __m128d dy = _mm_sub_pd(_mm_loadu_pd(ys + k), vy);
        const __m128d dz = _mm_sub_pd(_mm_loadu_pd(zs + k), vz);
        const __m128d square =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
        const __m128d x = _mm_mul_pd(_mm_sqrt_pd(square), half);
        if (_mm_movemask_pd(_mm_cmpgt_pd(x, limit)) != 0) {
            one(k); // a long arc: the arc sine
            one(k + 1);
            continue;
        }
        const __m128d x2 = _mm_mul_pd(x, x);
        __m128d series = _mm_add_pd(c5, _mm_mul_pd(x2, c6));
        series = _mm_add_pd(c4, _mm_mul_pd(x2, series));
        series = _mm_add_pd(c3, _mm_mul_pd(x2, series));
        series = _mm_add_pd(c2, _mm_mul_pd(x2, series));
        series = _mm_add_pd(c1, _mm_mul_pd(x2, series));
        series = _mm_add_pd(unit, _mm_mul_pd(x2, series));
        const __m128d arc = _mm_mul_pd(_mm_mul_pd(two, x), series);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k),
                         _mm_cvttpd_epi32(_mm_mul_pd(arc, radius)));
    }
#endif
    for (; k < count; ++k) {
        one(k);
    }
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

// The largest sum of each row of the programme over points 0 .. count - 1: row j adds the
// leg lengths legs[j] to the best lengths before[j] of the row before it (none for row 0).
// All rows in one pass, four points at a time where the processor allows; -1 for no point.
using LegRows = std::array<const std::int32_t*, FltOptResult::kRoutes>;
void LargestSums(const LegRows& legs, const LegRows& before, std::int32_t count,
                 std::array<std::int32_t, FltOptResult::kRoutes>& largest) {
    constexpr int kRows = FltOptResult::kRoutes;
    largest.fill(-1);
    std::int32_t k = 0;
#if defined(__SSE2__)
    // One register of four running maxima per row (a plain array: the vector type carries
    // attributes that a template argument would drop).
    __m128i top[kRows]; // NOLINT(cppcoreguidelines-avoid-c-arrays)
    for (__m128i& t : top) {
        t = _mm_set1_epi32(-1);
    }
    for (; k + 4 <= count; k += 4) {
        for (int j = 0; j < kRows; ++j) {
            const auto r = static_cast<std::size_t>(j);
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(legs[r] + k));
            if (j > 0) {
                v = _mm_add_epi32(v,
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(before[r] + k)));
            }
            const __m128i greater = _mm_cmpgt_epi32(v, top[j]);
            top[j] = _mm_or_si128(_mm_and_si128(greater, v), _mm_andnot_si128(greater, top[j]));
        }
    }
    for (int j = 0; j < kRows; ++j) {
        std::array<std::int32_t, 4> lanes{};
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.data()), top[j]);
        largest[static_cast<std::size_t>(j)] =
            std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    }
#endif
    for (; k < count; ++k) {
        for (int j = 0; j < kRows; ++j) {
            const auto r = static_cast<std::size_t>(j);
            const std::int32_t d = legs[r][k] + (j > 0 ? before[r][k] : 0);
            largest[r] = std::max(largest[r], d);
        }
    }
}

// The first point of 0 .. count - 1 whose sum leg + before (none: leg alone) is `value`; -1
// when none is.
std::int32_t FirstSum(const std::int32_t* leg, const std::int32_t* before, std::int32_t count,
                      std::int32_t value) {
    std::int32_t k = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(value);
    for (; k + 4 <= count; k += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leg + k));
        if (before != nullptr) {
            v = _mm_add_epi32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + k)));
        }
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi32(v, wanted));
        if (mask != 0) {
            return k + std::countr_zero(static_cast<unsigned>(mask)) / 4;
        }
    }
#endif
    for (; k < count; ++k) {
        if (leg[k] + (before != nullptr ? before[k] : 0) == value) {
            return k;
        }
    }
    return -1;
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
    m_work.known.assign(static_cast<std::size_t>(kSlots) * kSlots, 0);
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
    w.ux.fill(0.0);
    w.uy.fill(0.0);
    w.uz.fill(0.0);
    w.occupied = 0;
    w.ids.fill(0);
    // Rows are taken from the front: the first point gets row 0.
    w.freeCount = kSlots;
    for (std::int32_t i = 0; i < kSlots; ++i) {
        w.freeIds[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(kSlots - 1 - i);
    }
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
    if (w.occupied <= slot) {
        // A new slot takes a free row; the newest point's row goes to the one replacing it.
        w.ids[i] = w.freeIds[static_cast<std::size_t>(--w.freeCount)];
        w.occupied = slot + 1;
    }
    w.points[i] = point;
    const double c = std::cos(point.position.lat);
    w.ux[i] = c * std::cos(point.position.lon);
    w.uy[i] = c * std::sin(point.position.lon);
    w.uz[i] = std::sin(point.position.lat);

    // Its distances to every point before it (the distance row of the programme that runs
    // next for it), kept in its row by their rows.
    std::int32_t* row = &w.known[static_cast<std::size_t>(w.ids[i]) * kSlots];
    ArcMetres(w.ux.data(), w.uy.data(), w.uz.data(), slot, w.ux[i], w.uy[i], w.uz[i],
              w.distance.data());
    for (std::int32_t k = 0; k < slot; ++k) {
        row[w.ids[static_cast<std::size_t>(k)]] = w.distance[static_cast<std::size_t>(k)];
    }
    w.distance[i] = 0;
}

void CFltOpt::MoveSlots(std::int32_t from, std::int32_t to, std::int32_t into) {
    Work& w = m_work;
    for (std::int32_t k = from; k <= to; ++k) {
        const auto src = static_cast<std::size_t>(k);
        const auto dst = static_cast<std::size_t>(into + (k - from));
        w.points[dst] = w.points[src];
        w.ux[dst] = w.ux[src];
        w.uy[dst] = w.uy[src];
        w.uz[dst] = w.uz[src];
        w.ids[dst] = w.ids[src];
    }
}

void CFltOpt::CollectFreeRows() {
    Work& w = m_work;
    w.occupied = w.n + 1;
    std::array<bool, kSlots> used{};
    for (std::int32_t k = 0; k < w.occupied; ++k) {
        used[static_cast<std::size_t>(w.ids[static_cast<std::size_t>(k)])] = true;
    }
    w.freeCount = 0;
    for (std::int32_t id = kSlots - 1; id >= 0; --id) {
        if (!used[static_cast<std::size_t>(id)]) {
            w.freeIds[static_cast<std::size_t>(w.freeCount++)] = static_cast<std::int16_t>(id);
        }
    }
}

CFltOpt::Unit CFltOpt::UnitOf(std::int32_t slot) const {
    const auto i = static_cast<std::size_t>(slot);
    return Unit{m_work.ux[i], m_work.uy[i], m_work.uz[i]};
}

double CFltOpt::Arc(std::int32_t a, std::int32_t b) const {
    const Unit p = UnitOf(a);
    const Unit q = UnitOf(b);
    return ArcOfChord(std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                (p.z - q.z) * (p.z - q.z)));
}

void CFltOpt::TakePoint(const FltOptPoint& point) {
    Work& w = m_work;
    SetSlot(w.n, point);
    Optimize(w.n, true);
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
        const Unit um = UnitOf(w.m);
        const Unit un = UnitOf(w.n);
        // The normal of the great circle through m and n: a point's distance from that
        // circle is the sine of its angular distance.
        const Unit normal{um.y * un.z - um.z * un.y, um.z * un.x - um.x * un.z,
                          um.x * un.y - um.y * un.x};
        std::int32_t farthest = -1;
        double largest = 0.0;
        for (std::int32_t k = w.m + 1; k < w.n; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const double v =
                std::fabs(w.ux[i] * normal.x + w.uy[i] * normal.y + w.uz[i] * normal.z);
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
        CollectFreeRows();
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
            const Unit ua = UnitOf(anchor);
            const Unit ue = UnitOf(e);
            const Unit normal{ua.y * ue.z - ua.z * ue.y, ua.z * ue.x - ua.x * ue.z,
                              ua.x * ue.y - ua.y * ue.x};
            const double length =
                std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
            std::int32_t farthest = -1;
            double largest = 0.0;
            for (std::int32_t k = anchor + 1; k < e; ++k) {
                const auto i = static_cast<std::size_t>(k);
                const double v =
                    std::fabs(w.ux[i] * normal.x + w.uy[i] * normal.y + w.uz[i] * normal.z);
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
    CollectFreeRows();
    for (std::int32_t s = 0; s <= w.n; ++s) {
        Optimize(s);
    }
}

void CFltOpt::Optimize(std::int32_t s, bool fresh) {
    Work& w = m_work;
    const auto slot = static_cast<std::size_t>(s);
    if (!fresh) {
        const std::int32_t* row = &w.known[static_cast<std::size_t>(w.ids[slot]) * kSlots];
        for (std::int32_t k = 0; k < s; ++k) {
            w.distance[static_cast<std::size_t>(k)] = row[w.ids[static_cast<std::size_t>(k)]];
        }
        w.distance[slot] = 0;
    }

    // Each row's leg lengths; a whole weight leaves whole metres as they are.
    LegRows legs{};
    LegRows before{};
    for (int j = 0; j < kLegCounts; ++j) {
        const auto r = static_cast<std::size_t>(j);
        const double weight = kLegWeights[r];
        legs[r] = w.distance.data();
        if (weight != 1.0) {
            auto& weighted = w.weighted[r];
            for (std::int32_t k = 0; k <= s; ++k) {
                const auto i = static_cast<std::size_t>(k);
                weighted[i] = static_cast<std::int32_t>(w.distance[i] * weight);
            }
            legs[r] = weighted.data();
        }
        before[r] = j > 0 ? w.best[r - 1].data() : nullptr;
    }
    // The points before s first, all rows at once; point s itself then row by row, as its
    // entry in a row is the one just found in the row before.
    std::array<std::int32_t, kLegCounts> largest{};
    LargestSums(legs, before, s, largest);

    for (int j = 0; j < kLegCounts; ++j) {
        const auto r = static_cast<std::size_t>(j);
        auto& best = w.best[r];
        // Each slot's entries are its own point's: a point that took the place of another
        // inherits nothing of it. The first point that gives the largest sum is taken.
        const std::int32_t own = legs[r][slot] + (j > 0 ? before[r][slot] : 0);
        std::int32_t top = largest[r];
        std::int32_t topK = 0;
        if (own > top) {
            top = own;
            topK = s;
        } else if (top > -1) {
            topK = std::max(0, FirstSum(legs[r], before[r], s, top));
        }
        best[slot] = top;
        w.back[r][slot] = static_cast<std::int16_t>(topK);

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
