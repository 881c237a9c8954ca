#include "live/airspace/AirspaceContainer.h"

#include "config/settings/Settings.h"
#include "core/geo/Geometry.h"
#include "platform/os/CodePage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Pass ids are never reused, so a thread's pass over a closed file can never be taken for one
// over the next.
std::atomic<std::uint64_t> g_nextPassId{1};

std::uint64_t NewPassId() {
    return g_nextPassId.fetch_add(1, std::memory_order_relaxed);
}

// The stored (little-endian) form of a word and back; nothing to do on a little-endian host.
std::int32_t FromStored(std::int32_t raw) {
    return codec::FromLeBytes<std::int32_t>(std::bit_cast<std::array<std::uint8_t, 4>>(raw));
}
std::int32_t ToStored(std::int32_t value) {
    return std::bit_cast<std::int32_t>(codec::LeBytes(value));
}

bool IsAligned(const std::uint8_t* word) {
    return reinterpret_cast<std::uintptr_t>(word) % alignof(std::int32_t) == 0;
}

std::atomic_ref<std::int32_t> AtomicWord(const std::uint8_t* word) {
    // The mapping is writable; the record pointers the callers hold are const only because
    // the rest of the record is read-only to them.
    return std::atomic_ref<std::int32_t>(
        *reinterpret_cast<std::int32_t*>(const_cast<std::uint8_t*>(word)));
}

// The style index of the types that have one of their own, -1 for the others.
int TypeIndex(int type) {
    switch (type) {
    case kAirspaceCtr:
        return 6;
    case kAirspaceRestricted:
        return 7;
    case kAirspaceProhibited:
        return 8;
    case kAirspaceDanger:
        return 9;
    case kAirspaceGlider:
        return 10;
    case kAirspaceAirway:
        return 11;
    case kAirspaceTmz:
        return 12;
    case kAirspaceMilitary:
        return 13;
    default:
        return -1;
    }
}

constexpr int kOtherIndex = 14;
constexpr double kFarAway = 1e20; // radians: the distance of an outline without edges

// The smallest AngularDistance from one position to many points (the nearest points of an
// outline's edges): the same value as the minimum of AngularDistance over all of them, made
// cheap. The spherical branch of AngularDistance (beyond 100 km) costs four trigonometric
// functions, which would dominate a sweep over a large file; so each point first gets a tight
// lower bound of what AngularDistance would answer, the point with the smallest bound is
// measured, and then only those whose bound is below that measure.
class NearestPoint {
public:
    NearestPoint(double lat, double lon)
        : m_here{lat, lon}, m_cosLat(std::cos(lat)), m_candidates(Scratch()) {
        m_boundable = std::isfinite(lat) && std::isfinite(lon) && m_cosLat > 0.0;
        m_candidates.clear();
    }

    void Offer(double lat, double lon) {
        // Two neighbouring edges are often nearest at the vertex they share: once is enough.
        if (!m_candidates.empty() && m_candidates.back().lat == lat &&
            m_candidates.back().lon == lon) {
            return;
        }
        m_candidates.push_back(Candidate{lat, lon, m_boundable ? LowerBound(lat, lon) : 0.0});
    }

    double Best() const {
        double best = kFarAway;
        const auto first = std::min_element(
            m_candidates.begin(), m_candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.bound < b.bound; });
        if (first == m_candidates.end()) {
            return best;
        }
        best = Measure(*first);
        for (auto it = m_candidates.begin(); it != m_candidates.end(); ++it) {
            // A bound that is not below the best so far cannot give a smaller distance (a NaN
            // bound is measured).
            if (it != first && !(it->bound * kSafety >= best)) {
                best = std::min(best, Measure(*it));
            }
        }
        return best;
    }

private:
    struct Candidate {
        double lat;
        double lon;
        double bound;
    };

    // The bounds hold with room far beyond the rounding of either side.
    static constexpr double kSafety = 1.0 - 1e-9;

    // One list per thread, kept between calls so that a sweep does not allocate.
    static std::vector<Candidate>& Scratch() {
        thread_local std::vector<Candidate> candidates;
        return candidates;
    }

    double Measure(const Candidate& c) const {
        return AngularDistance(GeoPoint{c.lat, c.lon}, m_here, m_cosLat);
    }

    // A value AngularDistance cannot go below for this point: the smaller of its flat distance
    // (computed as it computes it) and a lower bound of the distance on the sphere.
    double LowerBound(double lat, double lon) const {
        const double dLat = m_here.lat - lat;
        const double dLon = m_here.lon - lon;
        const double x = dLon * m_cosLat;
        const double flat = std::sqrt(x * x + dLat * dLat);
        return std::min(flat, SphereLowerBound(lat, dLat, dLon));
    }

    // From the haversine form sin^2(d / 2) = sin^2(dLat / 2) + cos lat1 cos lat2 sin^2(dLon / 2)
    // with sin t >= t - t^3 / 6 (t >= 0), cos t >= 1 - t^2 / 2 + t^4 / 24 - t^6 / 720 and
    // asin t >= t + t^3 / 6 (t >= 0): within a hundred-millionth of the distance, so that
    // hardly any point but the nearest is measured. Outside the range where those hold, 0 (no
    // bound).
    double SphereLowerBound(double lat, double dLat, double dLon) const {
        constexpr double kHalfPi = 1.5707963267948966;
        if (!(std::fabs(lat) <= kHalfPi) || !(std::fabs(dLon) <= 2.0 * kHalfPi)) {
            return 0.0;
        }
        const double a = std::fabs(dLat) * 0.5;
        const double b = std::fabs(dLon) * 0.5;
        const double sinA = std::max(0.0, a - a * a * a / 6.0);
        const double sinB = std::max(0.0, b - b * b * b / 6.0);
        const double l2 = lat * lat;
        const double cosLat = std::max(0.0, 1.0 - l2 / 2.0 + l2 * l2 / 24.0 - l2 * l2 * l2 / 720.0);
        const double t = std::sqrt(sinA * sinA + m_cosLat * cosLat * sinB * sinB);
        return 2.0 * (t + t * t * t / 6.0);
    }

    GeoPoint m_here;
    double m_cosLat;
    bool m_boundable = false;
    std::vector<Candidate>& m_candidates;
};

} // namespace

std::wstring AirspaceInfo::Name() const {
    return plat::AnsiToWide(std::string_view(name, strnlen(name, kNameSize)));
}

CAirspaceContainer::CAirspaceContainer(std::wstring name)
    : CZelBase(name), m_passId(NewPassId()), m_predicted(name + L"PlaneData") {}

CAirspaceContainer::~CAirspaceContainer() {
    Close();
}

// ---- file ----

void CAirspaceContainer::ResetFields() {
    m_header = AirspaceFileHeader{};
    m_grid.Clear();
    m_attention.reset();
    m_attentionWords = 0;
    m_table = nullptr;
    m_stream = AirspaceStream{};
    m_scale = 0.0;
    m_reciprocalScale = 0.0;
    m_markedCount.store(0);
    m_nearest.Store(Nearest{});
    m_band.Store(WarnBand{});
    m_scanPosition.store(0);
    m_passId.store(NewPassId());
}

void CAirspaceContainer::Close() {
    m_map.Close();
    ResetFields();
}

bool CAirspaceContainer::Open(const std::filesystem::path& path, int& errorId) {
    Close();
    errorId = 0;
    const auto fail = [&](int id) {
        Close();
        errorId = id;
        return false;
    };
    if (!m_map.Open(path)) {
        return fail(kAirspaceErrorOpen);
    }
    const std::int64_t size = m_map.FileSize();
    if (size < 0) {
        return fail(kAirspaceErrorMap);
    }
    if (size == 0) {
        return true; // open, with no airspace
    }
    if (!m_map.Map()) {
        return fail(kAirspaceErrorView);
    }
    AirspaceFileHeader header;
    if (const int error = AirspaceFileHeader::Validate(m_map.Data(), m_map.Size(), header)) {
        return fail(error);
    }
    m_header = header;
    m_table = m_map.Data() + header.tableOffset;
    m_stream = header.Stream(m_map.Data());
    if (header.recordCount > 0) {
        m_scale = header.scale; // finite and positive, or Validate had refused the file
        m_reciprocalScale = 1.0 / m_scale;
    }
    // Marks are kept in the file and survive a restart: count them.
    std::int32_t marked = 0;
    for (int i = 0; i < GetCount(); ++i) {
        marked += GetDeactivation(GetRecord(i)) < 0 ? 1 : 0;
    }
    m_markedCount.store(marked);
    m_attentionWords = (static_cast<std::size_t>(GetCount()) + 63) / 64;
    m_attention = std::make_unique<std::atomic<std::uint64_t>[]>(m_attentionWords);
    for (int i = 0; i < GetCount(); ++i) {
        if (NeedsAttention(GetDeactivation(GetRecord(i)))) {
            m_attention[static_cast<std::size_t>(i) / 64].fetch_or(std::uint64_t{1} << (i % 64));
        }
    }
    std::vector<GeoRect> boxes;
    boxes.reserve(static_cast<std::size_t>(GetCount()));
    for (int i = 0; i < GetCount(); ++i) {
        boxes.push_back(GetRecord(i)->Box());
    }
    m_grid.Build(boxes);
    m_passId.store(NewPassId());
    return true;
}

void CAirspaceContainer::FlagAttention(const AirspaceRecord* record) {
    const int index = GetIndex(record);
    if (index >= 0) {
        m_attention[static_cast<std::size_t>(index) / 64].fetch_or(std::uint64_t{1}
                                                                   << (index % 64));
    }
}

void CAirspaceContainer::SettleAttention(int index) {
    const AirspaceRecord* record = GetRecord(index);
    if (record == nullptr) {
        return;
    }
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    m_attention[static_cast<std::size_t>(index) / 64].fetch_and(~bit);
    if (NeedsAttention(GetDeactivation(record))) {
        m_attention[static_cast<std::size_t>(index) / 64].fetch_or(bit);
    }
}

void CAirspaceContainer::FindBoxCandidates(const GeoRect& area, CBoxGrid::Candidates& out) const {
    if (m_useGrid.load(std::memory_order_relaxed)) {
        m_grid.Query(area, out);
    } else {
        m_grid.All(out);
    }
}

const AirspaceRecord* CAirspaceContainer::GetRecord(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return reinterpret_cast<const AirspaceRecord*>(m_table + static_cast<std::size_t>(index) *
                                                                 m_header.recordSize);
}

int CAirspaceContainer::GetIndex(const AirspaceRecord* record) const {
    if (record == nullptr || m_table == nullptr) {
        return -1;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(record);
    const auto table = reinterpret_cast<std::uintptr_t>(m_table);
    if (at < table) {
        return -1;
    }
    const std::uintptr_t offset = at - table;
    if (offset % m_header.recordSize != 0 || offset / m_header.recordSize >= m_header.recordCount) {
        return -1;
    }
    return static_cast<int>(offset / m_header.recordSize);
}

// ---- deactivation words ----

std::uint8_t* CAirspaceContainer::WordOf(const AirspaceRecord* record) const {
    if (GetIndex(record) < 0) {
        return nullptr;
    }
    // The table lies inside the writable mapping (Validate).
    return const_cast<std::uint8_t*>(record->bytes) + AirspaceRecord::kDeactivationAt;
}

std::int32_t CAirspaceContainer::LoadWord(const std::uint8_t* word) const {
    if (IsAligned(word)) {
        return FromStored(AtomicWord(word).load());
    }
    std::int32_t raw = 0;
    const std::lock_guard<std::mutex> lock(m_unalignedLock);
    std::memcpy(&raw, word, sizeof raw);
    return FromStored(raw);
}

std::int32_t CAirspaceContainer::ExchangeWord(std::uint8_t* word, std::int32_t value) {
    if (IsAligned(word)) {
        return FromStored(AtomicWord(word).exchange(ToStored(value)));
    }
    std::int32_t raw = 0;
    const std::int32_t stored = ToStored(value);
    const std::lock_guard<std::mutex> lock(m_unalignedLock);
    std::memcpy(&raw, word, sizeof raw);
    std::memcpy(word, &stored, sizeof stored);
    return FromStored(raw);
}

bool CAirspaceContainer::CompareExchangeWord(std::uint8_t* word, std::int32_t& expected,
                                             std::int32_t desired) {
    if (IsAligned(word)) {
        std::int32_t raw = ToStored(expected);
        const bool done = AtomicWord(word).compare_exchange_strong(raw, ToStored(desired));
        expected = FromStored(raw);
        return done;
    }
    std::int32_t raw = 0;
    const std::lock_guard<std::mutex> lock(m_unalignedLock);
    std::memcpy(&raw, word, sizeof raw);
    if (FromStored(raw) != expected) {
        expected = FromStored(raw);
        return false;
    }
    const std::int32_t stored = ToStored(desired);
    std::memcpy(word, &stored, sizeof stored);
    return true;
}

void CAirspaceContainer::NoteWordChange(std::int32_t before, std::int32_t after) {
    // Each change of a word is counted exactly once, by the thread that made it. The count is
    // not held at 0 here: a mark counted just after another thread has already counted its
    // removal would otherwise leave one too many (GetMarkedCount hides the moment below 0).
    if (before >= 0 && after < 0) {
        m_markedCount.fetch_add(1);
    } else if (before < 0 && after >= 0) {
        m_markedCount.fetch_sub(1);
    }
}

void CAirspaceContainer::SyncWord(const std::uint8_t* word) {
    // A failed write-back leaves the change in the mapping, from where the kernel writes it
    // later: nothing the caller could do better.
    (void)m_map.Sync(static_cast<std::uint64_t>(word - m_map.Data()), sizeof(std::int32_t));
}

std::int32_t CAirspaceContainer::GetDeactivation(const AirspaceRecord* record) const {
    const std::uint8_t* word = WordOf(record);
    return word != nullptr ? LoadWord(word) : 0;
}

std::int32_t CAirspaceContainer::AirspaceClock(double oleDate) {
    const double seconds = oleDate * 86400.0;
    if (!std::isfinite(seconds)) {
        return 0;
    }
    // The rounding of a huge remainder could reach the modulus itself: the clock stays below
    // the two codes of "today" and "always".
    const double clock = std::clamp(ModFloor(seconds, 2147483646.0), 0.0, 2147483645.0);
    return static_cast<std::int32_t>(clock);
}

void CAirspaceContainer::SetDeactivation(const AirspaceRecord* record, std::int32_t value,
                                         double now) {
    std::uint8_t* word = WordOf(record);
    if (word == nullptr) {
        return;
    }
    std::int32_t result = value;
    if (value < kDeactivatedToday) {
        // A duration: until the clock of now plus it. Kept inside the timed range so that a
        // long duration late in the clock's cycle cannot overflow into the codes or the marks.
        const std::int64_t until = std::int64_t{AirspaceClock(now)} + value;
        result =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(until, 1, kDeactivatedUntilMax));
    }
    NoteWordChange(ExchangeWord(word, result), result);
    if (NeedsAttention(result)) {
        FlagAttention(record);
    }
    SyncWord(word);
}

void CAirspaceContainer::ClearDeactivations(bool all) {
    bool changed = false;
    for (int i = 0; i < GetCount(); ++i) {
        std::uint8_t* word = WordOf(GetRecord(i));
        std::int32_t current = LoadWord(word);
        while (current != 0 && (all || current != kDeactivatedAlways)) {
            const std::int32_t before = current;
            if (CompareExchangeWord(word, current, 0)) {
                NoteWordChange(before, 0);
                changed = true;
                break;
            }
        }
    }
    if (changed) {
        (void)m_map.Sync(m_header.tableOffset,
                         std::uint64_t{m_header.recordCount} * m_header.recordSize);
    }
}

bool CAirspaceContainer::CompareExchangeDeactivation(const AirspaceRecord* record,
                                                     std::int32_t& expected, std::int32_t desired) {
    std::uint8_t* word = WordOf(record);
    if (word == nullptr) {
        expected = 0;
        return false;
    }
    const std::int32_t before = expected;
    if (!CompareExchangeWord(word, expected, desired)) {
        return false;
    }
    NoteWordChange(before, desired);
    if (NeedsAttention(desired)) {
        FlagAttention(record);
    }
    return true;
}

bool CAirspaceContainer::MarkRecord(const AirspaceRecord* record, std::int32_t now) {
    std::int32_t expected = 0;
    return CompareExchangeDeactivation(record, expected, now > 0 ? -now : -1);
}

bool CAirspaceContainer::UnmarkRecord(const AirspaceRecord* record) {
    std::int32_t current = GetDeactivation(record);
    while (current < 0) {
        if (CompareExchangeDeactivation(record, current, 0)) {
            return true;
        }
    }
    return false;
}

// ---- drawing passes ----

CAirspaceContainer::DrawPass& CAirspaceContainer::ThreadPass() {
    thread_local DrawPass pass;
    return pass;
}

const CAirspaceContainer::DrawPass* CAirspaceContainer::CurrentPass() const {
    const DrawPass& pass = ThreadPass();
    return pass.owner == m_passId.load(std::memory_order_relaxed) ? &pass : nullptr;
}

void CAirspaceContainer::BeginPass(const CMapProfile* profile, double mapScale) {
    DrawPass& pass = ThreadPass();
    pass.owner = m_passId.load(std::memory_order_relaxed);
    pass.profile = profile;
    pass.mapScale = mapScale < 0.0 && profile != nullptr ? profile->screenDist : mapScale;
}

double CAirspaceContainer::GetMapScale() const {
    const DrawPass* pass = CurrentPass();
    return pass != nullptr ? pass->mapScale : kClosedMapScale;
}

const CMapProfile* CAirspaceContainer::GetDrawProfile() const {
    const DrawPass* pass = CurrentPass();
    return pass != nullptr ? pass->profile : nullptr;
}

// ---- style indexes and visibility ----

int CAirspaceContainer::DrawStyleIndex(std::uint8_t typeByte) {
    const int type = TypeIndex(typeByte & 0x0F);
    if (type >= 0) {
        return type;
    }
    const int cls = (typeByte >> 4) & 0x07;
    return cls >= 1 && cls <= 6 ? cls - 1 : kOtherIndex;
}

int CAirspaceContainer::VisibilityIndex(std::uint8_t typeByte) {
    const int cls = (typeByte >> 4) & 0x07;
    if (cls >= 1 && cls <= 6) {
        return cls - 1;
    }
    const int type = TypeIndex(typeByte & 0x0F);
    if (type >= 0) {
        return type;
    }
    return cls == 7 ? -1 : kOtherIndex;
}

int CAirspaceContainer::WarningIndex(std::uint8_t typeByte) {
    const int index = VisibilityIndex(typeByte);
    return index >= 0 ? index : kOtherIndex;
}

bool CAirspaceContainer::IsVisible(const AirspaceRecord* record) const {
    return IsVisible(record, CurrentPass());
}

bool CAirspaceContainer::IsVisible(const AirspaceRecord* record, const DrawPass* pass) const {
    if (pass == nullptr || pass->profile == nullptr) {
        return true;
    }
    if (pass->profile->hideOffAirspace) {
        const std::int32_t word = GetDeactivation(record);
        if (word == kDeactivatedToday || word == kDeactivatedAlways) {
            return false;
        }
    }
    const int index = VisibilityIndex(record->TypeByte());
    return index >= 0 &&
           pass->profile->airspaceSettings[static_cast<std::size_t>(index)].zoom >= pass->mapScale;
}

// ---- geometry ----

int CAirspaceContainer::HitTest(const AirspaceRecord* record, double x, double y, double dx,
                                double dy, double* distance) const {
    if (distance != nullptr) {
        *distance = kFarAway * EarthRadius;
    }
    if (GetIndex(record) < 0) {
        return 0;
    }
    // Everything in units of the point stream, in double precision.
    const double k = m_reciprocalScale;
    const double px = x * k;
    const double py = y * k;
    const double vx = dx * k;
    const double vy = dy * k;
    const bool withPath = vx != 0.0 || vy != 0.0;
    double ox = static_cast<double>(record->West()) * k;
    double oy = static_cast<double>(record->South()) * k;
    std::optional<NearestPoint> nearest;
    if (distance != nullptr) {
        nearest.emplace(y, x);
    }

    bool inside = false;
    bool crossed = false;
    bool first = true;
    double qx = 0.0;
    double qy = 0.0;
    CAirspacePointWalk walk(m_stream, record->PointOffset());
    std::int32_t ex = 0;
    std::int32_t ey = 0;
    for (CAirspacePointWalk::Step step = walk.Next(ex, ey); step != CAirspacePointWalk::Step::End;
         step = walk.Next(ex, ey)) {
        if (step == CAirspacePointWalk::Step::Move) {
            ox += ex;
            oy += ey;
            continue;
        }
        const double pX = ox + ex;
        const double pY = oy + ey;
        if (first) {
            first = false;
            qx = pX;
            qy = pY;
            continue;
        }
        // Crossing test of the point, half-open in latitude (a horizontal edge never counts).
        if ((pY <= py && py < qy) || (qy <= py && py < pY)) {
            const double edgeX = qx + (py - qy) * (qx - pX) / (qy - pY);
            if (px < edgeX) {
                inside = !inside;
            }
        }
        if (distance != nullptr) {
            const double edx = qx - pX;
            const double edy = qy - pY;
            const double length2 = edx * edx + edy * edy;
            double nx = qx;
            double ny = qy;
            if (length2 > 0.0) { // a repeated point is an edge of no length: its nearest is Q
                const double t = ((qx - px) * edx + (qy - py) * edy) / length2;
                if (t >= 1.0) {
                    nx = pX;
                    ny = pY;
                } else if (t > 0.0) {
                    nx = qx - t * edx;
                    ny = qy - t * edy;
                }
            }
            nearest->Offer(ny * m_scale, nx * m_scale);
        }
        if (withPath && !crossed) {
            double sx = qx - pX;
            double sy = qy - pY;
            double baseX = qx;
            double baseY = qy;
            double denominator = sy * vx - sx * vy;
            if (denominator < 0.0) {
                sx = -sx;
                sy = -sy;
                denominator = -denominator;
                baseX = pX;
                baseY = pY;
            }
            const double bx = baseX - px;
            const double by = baseY - py;
            const double s = bx * sy - by * sx;
            const double u = by * vx - bx * vy;
            crossed = s > 0.0 && s < denominator && u > 0.0 && u < denominator;
        }
        qx = pX;
        qy = pY;
    }
    if (distance != nullptr) {
        *distance = nearest->Best() * EarthRadius;
    }
    return (inside ? kHitInside : 0) | (crossed ? kHitCrossed : 0);
}

bool CAirspaceContainer::Touches(const AirspaceRecord* record, const GeoRect& area) const {
    // A corner inside, or the side that leaves it crossing the outline...
    const double width = area.east - area.west;
    const double height = area.north - area.south;
    if (HitTest(record, area.west, area.north, width, 0.0, nullptr) != 0 ||
        HitTest(record, area.east, area.north, 0.0, -height, nullptr) != 0 ||
        HitTest(record, area.east, area.south, -width, 0.0, nullptr) != 0 ||
        HitTest(record, area.west, area.south, 0.0, height, nullptr) != 0) {
        return true;
    }
    // ...or the whole airspace inside the area.
    return record->West() > area.west && record->North() < area.north &&
           record->East() < area.east && record->South() > area.south;
}

void CAirspaceContainer::FillInfo(const AirspaceRecord* record, AirspaceInfo& info,
                                  const CPlaneData* plane) const {
    info = AirspaceInfo{};
    info.record = record;
    info.lowerKind = record->LowerKind();
    info.upperKind = record->UpperKind();
    info.lower = record->LowerValue();
    info.upper = record->UpperValue();
    info.typeByte = record->TypeByte();
    info.deactivation = GetDeactivation(record);

    CAirspacePointWalk walk(m_stream, record->PointOffset());
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    while (walk.Next(dx, dy) != CAirspacePointWalk::Step::End) {
    }
    const std::string_view name = walk.Name();
    const std::size_t length = std::min<std::size_t>(name.size(), AirspaceInfo::kNameSize - 1);
    std::memcpy(info.name, name.data(), length);
    info.name[length] = '\0';

    if (plane == nullptr) {
        return;
    }
    if (!IsUnknown(plane->longitude) && !IsUnknown(plane->latitude)) {
        double distance = 0.0;
        const int hit = HitTest(record, plane->longitude, plane->latitude, 0.0, 0.0, &distance);
        info.horizontalDistance = (hit & kHitInside) != 0 ? 0.0 : distance;
    }
    const double qnh = GetQnhCorrection();
    double lower = 0.0;
    bool lowerKnown = true;
    switch (info.lowerKind) {
    case kLimitGround:
        lowerKnown = info.lower == 0; // a height above ground, with no ground to add it to
        break;
    case kLimitMsl:
        lower = info.lower;
        break;
    case kLimitFl:
        lower = info.lower + qnh;
        break;
    default:
        lowerKnown = false;
        break;
    }
    double upper = kFarAway;
    bool upperKnown = false;
    switch (info.upperKind) {
    case kLimitMsl:
        upper = info.upper;
        upperKnown = true;
        break;
    case kLimitFl:
        upper = info.upper + qnh;
        upperKnown = true;
        break;
    case kLimitUnlimited:
        upperKnown = true; // no top: below it for certain
        break;
    default:
        break;
    }
    const double altitude = plane->baroAltitude;
    if (IsUnknown(altitude)) {
        return; // no altitude, no vertical distance
    }
    if (altitude < lower) {
        info.verticalDistance = altitude - lower;
    } else if (altitude > upper) {
        info.verticalDistance = altitude - upper;
    } else {
        info.verticalDistance = lowerKnown && upperKnown ? 0.0 : UnknownValue;
    }
}

bool CAirspaceContainer::QueryRecord(const AirspaceRecord* record, AirspaceInfo* info,
                                     const GeoRect* area, const CPlaneData* plane) const {
    if ((info == nullptr && area == nullptr) || GetIndex(record) < 0) {
        return false;
    }
    const bool touching = area == nullptr || Touches(record, *area);
    if (info == nullptr || !touching) {
        return touching;
    }
    FillInfo(record, *info, plane);
    return true;
}

template <class F> void CAirspaceContainer::VisitNear(const GeoRect* area, F&& visit) const {
    const DrawPass* pass = CurrentPass();
    if (area == nullptr) {
        for (int i = 0; i < GetCount(); ++i) {
            const AirspaceRecord* record = GetRecord(i);
            if (IsVisible(record, pass)) {
                visit(record);
            }
        }
        return;
    }
    thread_local CBoxGrid::Candidates near;
    FindBoxCandidates(*area, near);
    for (int i = near.Next(0); i >= 0; i = near.Next(i + 1)) {
        const AirspaceRecord* record = GetRecord(i);
        if (GeoRectsOverlap(record->Box(), *area) && IsVisible(record, pass) &&
            Touches(record, *area)) {
            visit(record);
        }
    }
}

int CAirspaceContainer::FindNear(std::span<AirspaceInfo> infos, const GeoRect* area,
                                 const CPlaneData* plane) const {
    std::size_t hits = 0;
    VisitNear(area, [&](const AirspaceRecord* record) {
        if (hits < infos.size()) {
            FillInfo(record, infos[hits], plane);
        }
        ++hits;
    });
    return static_cast<int>(hits);
}

std::vector<AirspaceInfo> CAirspaceContainer::FindNear(const GeoRect* area,
                                                       const CPlaneData* plane) const {
    std::vector<AirspaceInfo> infos;
    VisitNear(area,
              [&](const AirspaceRecord* record) { FillInfo(record, infos.emplace_back(), plane); });
    return infos;
}

// ---- settings ----

const CSettings* CAirspaceContainer::GetSettings() {
    return GetAppSettings();
}

double CAirspaceContainer::GetQnhCorrection() {
    const CSettings* settings = GetSettings();
    return settings != nullptr ? settings->qnhCorrection : 0.0;
}
