#include "live/computer/HistBuf.h"

#include "config/settings/RecoveryPath.h"
#include "core/base/Globals.h"
#include "core/codec/LittleEndian.h"
#include "core/geo/Geometry.h"
#include "core/io/BinArchive.h"
#include "live/computer/WindContainer.h"
#include "live/state/PlaneData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kRecentSeconds = 300.0; // speed made good
constexpr double kVarioSeconds = 20.0;   // average climb
constexpr double kGlideSeconds = 180.0;  // current glide ratio
constexpr double kGlideRatioLimit = 999.0;
// Each sample in the file: its 32-bit length, then its bytes.
constexpr std::uint32_t kStoredSampleBytes = 4 + CHistBuf::kSampleBytes;

bool Usable(double value) {
    return !IsUnknown(value) && std::isfinite(value);
}

bool Known(float value) {
    return value != UnknownFloat && std::isfinite(value);
}

// A measured value as a sample keeps it; what a float cannot hold is unknown.
float Narrow(double value) {
    if (!Usable(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return UnknownFloat;
    }
    return static_cast<float>(value);
}

} // namespace

bool HistSample::IsCircling() const {
    return (flags & kPlaneCircling) != 0;
}

CHistBuf::CHistBuf(std::wstring name) : CZelBase(std::move(name)) {}

// The archive goes first (it writes what it still holds), then the samples.
CHistBuf::~CHistBuf() = default;

// ---- the array ------------------------------------------------------------------------------

void CHistBuf::Free() {
    Allocate(0);
}

void CHistBuf::Allocate(std::int32_t n) {
    std::lock_guard fileLock(m_fileLock);
    ForgetAppends();
    std::unique_lock lock(m_lock);
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_count = 0;
    if (n <= 0) {
        return;
    }
    try {
        m_samples.assign(static_cast<std::size_t>(std::min(n, kMaxCapacity)), HistSample{});
    } catch (const std::bad_alloc&) {
        m_samples.clear(); // no history rather than no program
    }
}

void CHistBuf::Clear(std::int32_t from) {
    std::lock_guard fileLock(m_fileLock);
    ForgetAppends();
    std::unique_lock lock(m_lock);
    ClearLocked(from);
}

void CHistBuf::ClearLocked(std::int32_t from) {
    const std::size_t begin = static_cast<std::size_t>(std::max(from, 0));
    for (std::size_t i = begin; i < m_samples.size(); ++i) {
        m_samples[i] = HistSample{};
    }
    m_count = 0;
}

// The file holds samples that the array no longer holds (or not at those places): the next
// saved sample rewrites it whole instead of appending to them, and the samples still held
// for the next append are dropped.
void CHistBuf::ForgetAppends() {
    m_appendPath.clear();
    if (m_archive) {
        m_archive->Rewind();
        m_archive->Reset();
    }
}

std::int32_t CHistBuf::GetCapacity() const {
    std::shared_lock lock(m_lock);
    return static_cast<std::int32_t>(m_samples.size());
}

std::int32_t CHistBuf::GetCount() const {
    std::shared_lock lock(m_lock);
    return m_count;
}

std::optional<HistSample> CHistBuf::GetLast() const {
    std::shared_lock lock(m_lock);
    if (m_count <= 0) {
        return std::nullopt;
    }
    return m_samples[m_count - 1];
}

bool CHistBuf::GetSample(std::int32_t index, HistSample& out) const {
    std::shared_lock lock(m_lock);
    if (index < 0 || index >= m_count) {
        return false;
    }
    out = m_samples[index];
    return true;
}

bool CHistBuf::CopySamples(std::int32_t first, std::int32_t last,
                           std::vector<HistSample>& out) const {
    out.clear();
    std::shared_lock lock(m_lock);
    if (first < 0 || first > last || last >= m_count) {
        return false;
    }
    out.assign(m_samples.begin() + first, m_samples.begin() + last + 1);
    return true;
}

// Every second sample of the older part goes, the newest ten stay: a full array of 20 keeps
// 0, 2, ..., 12 and 13 to 19.
void CHistBuf::Thin() {
    const auto capacity = static_cast<std::int32_t>(m_samples.size());
    std::int32_t kept = 0;
    std::int32_t step = 2;
    for (std::int32_t s = 0; s < capacity; s += step) {
        m_samples[kept++] = m_samples[s];
        if (s > capacity - 10) {
            step = 1;
        }
    }
    // Below eleven samples the rule above keeps them all, and the history would stop at the
    // first fixes of the flight: the oldest then gives way.
    if (kept >= capacity && capacity > 0) {
        std::move(m_samples.begin() + 1, m_samples.end(), m_samples.begin());
        kept = capacity - 1;
    }
    for (std::int32_t i = kept; i < capacity; ++i) {
        m_samples[i] = HistSample{};
    }
    m_count = kept;
}

std::int32_t CHistBuf::AddSample(const CPlaneData& state, bool save) {
    if (!Usable(state.time) || !Usable(state.latitude) || !Usable(state.longitude)) {
        return GetCount();
    }
    std::lock_guard fileLock(m_fileLock);
    bool thinned = false;
    std::int32_t index = -1;
    std::int32_t count = 0;
    {
        std::unique_lock lock(m_lock);
        const auto capacity = static_cast<std::int32_t>(m_samples.size());
        if (capacity < 1) {
            return m_count;
        }
        if (m_count >= capacity) {
            Thin();
            thinned = true;
        }
        HistSample& sample = m_samples[m_count];
        sample = HistSample{};
        sample.flags = state.flags;
        sample.time = state.time;
        sample.latitude = Narrow(state.latitude);
        sample.longitude = Narrow(state.longitude);
        sample.groundSpeed = Narrow(state.groundSpeed);
        sample.track = Narrow(state.track);
        sample.altitude = Narrow(state.baroAltitude);
        sample.energyAltitude = Narrow(state.energyAltitude);
        sample.vario = Narrow(state.vario[0]);
        if ((state.flags & kPlaneCircling) != 0) {
            if (Usable(state.stepTime)) {
                sample.circlingTime = Narrow(state.stepTime);
            }
            if (Usable(state.altitudeChange)) {
                sample.circlingGain = Narrow(state.altitudeChange);
            }
        }
        if (m_count > 0) {
            sample.circlingTime += m_samples[m_count - 1].circlingTime;
            sample.circlingGain += m_samples[m_count - 1].circlingGain;
        }
        index = m_count;
        count = ++m_count;
    }
    if (save) {
        // A thinned array is written whole; otherwise the sample is appended, and when that
        // cannot be done the file is written whole. A file that cannot be written now is
        // tried again with the next sample.
        if (thinned || !AppendRecoveryLocked(index)) {
            (void)SaveRecoveryLocked();
        }
    }
    return count;
}

// ---- queries --------------------------------------------------------------------------------

std::int32_t CHistBuf::FindByTime(double time) const {
    std::shared_lock lock(m_lock);
    return FindByTimeLocked(time);
}

std::int32_t CHistBuf::FindByTimeLocked(double time) const {
    const std::int32_t n = m_count;
    if (n <= 0) {
        return -1;
    }
    std::int32_t lo = 0;
    std::int32_t hi = n - 1;
    std::int32_t mid = hi / 2;
    while (mid > lo) {
        if (m_samples[mid].time > time) {
            hi = mid;
        } else {
            lo = mid;
        }
        mid = (lo + hi) / 2;
    }
    return mid;
}

double CHistBuf::GetDistanceFlown(std::int32_t start, std::int32_t end) const {
    std::shared_lock lock(m_lock);
    return DistanceFlownLocked(start, end);
}

double CHistBuf::DistanceFlownLocked(std::int32_t start, std::int32_t end) const {
    if (start < 0 || end >= m_count || start >= end) {
        return UnknownValue;
    }
    const GeoPoint a = m_samples[start].Position();
    const GeoPoint b = m_samples[end].Position();
    const double k = CosMeanLat(a.lat, b.lat);
    double best = -1.0;
    for (std::int32_t s = start; s <= end; ++s) {
        const GeoPoint p = m_samples[s].Position();
        const double d = AngularDistance(p, a, k) + AngularDistance(p, b, k);
        if (d > best) {
            best = d;
        }
    }
    return best >= 0.0 ? best * EarthRadius : UnknownValue;
}

double CHistBuf::GetAverageVario() const {
    std::shared_lock lock(m_lock);
    if (m_count <= 0) {
        return UnknownValue;
    }
    const double newest = m_samples[m_count - 1].time;
    const std::int32_t first = FindByTimeLocked(newest - kVarioSeconds / kSecondsPerDay);
    double sum = 0.0;
    int n = 0;
    for (std::int32_t i = first; i < m_count; ++i) {
        if (Known(m_samples[i].vario)) {
            sum += m_samples[i].vario;
            ++n;
        }
    }
    return n > 0 ? sum / n : UnknownValue;
}

double CHistBuf::GetCurrentLD() const {
    std::shared_lock lock(m_lock);
    if (m_count <= 0 || (m_samples[m_count - 1].flags & kPlaneFlightStarted) == 0) {
        return UnknownValue;
    }
    // The glide's last sample, then back to its first within 180 s.
    std::int32_t e = m_count - 1;
    while (e > 0 && m_samples[e].IsCircling()) {
        --e;
    }
    const double limit = m_samples[e].time - kGlideSeconds / kSecondsPerDay;
    std::int32_t b = e;
    while (b > 0) {
        const HistSample& s = m_samples[b];
        if (s.time < limit || s.IsCircling() || (s.flags & kPlaneFlightStarted) == 0) {
            break;
        }
        --b;
    }
    const double distance = DistanceFlownLocked(b, e);
    const float from = m_samples[b].energyAltitude;
    const float to = m_samples[e].energyAltitude;
    if (IsUnknown(distance) || !Known(from) || !Known(to)) {
        return UnknownValue;
    }
    const double dh = static_cast<double>(from) - static_cast<double>(to);
    if (dh == 0.0) {
        return kGlideRatioLimit;
    }
    const double ratio = std::clamp(distance / dh, -kGlideRatioLimit, kGlideRatioLimit);
    return std::isfinite(ratio) ? ratio : UnknownValue;
}

double CHistBuf::GetRecentSpeed() const {
    HistSample a;
    HistSample u;
    HistSample z;
    {
        std::shared_lock lock(m_lock);
        if (m_count <= 0) {
            return UnknownValue;
        }
        const std::int32_t zi = m_count - 1;
        z = m_samples[zi];
        const std::int32_t ai = FindByTimeLocked(z.time - kRecentSeconds / kSecondsPerDay);
        a = m_samples[ai];
        const double k = CosMeanLat(a.latitude, z.latitude);
        // The turning point of the longest two-leg path a -> u -> z.
        std::int32_t best = -1;
        double bestSum = 0.0;
        for (std::int32_t i = ai; i <= zi; ++i) {
            const GeoPoint p = m_samples[i].Position();
            const double sum =
                AngularDistance(p, a.Position(), k) + AngularDistance(p, z.Position(), k);
            if (sum > bestSum) {
                bestSum = sum;
                best = i;
            }
        }
        if (best < 0) {
            return UnknownValue;
        }
        u = m_samples[best];
    }

    const CWindContainer* wind = FindGlobal<CWindContainer>(L"WindContainer");
    double distance = 0.0;
    double seconds = 0.0;
    for (const auto& [p, q] : {std::pair{a, u}, std::pair{u, z}}) {
        const double t = (q.time - p.time) * kSecondsPerDay;
        double length = 0.0;
        double bearing = 0.0;
        if (!(t > 0.0) || !DistanceBearing(length, bearing, p.Position(), q.Position())) {
            continue;
        }
        // The head-wind component along the leg (the wind's direction is where it comes
        // from): the air covered more than the ground against the wind, less with it.
        double headWind = 0.0;
        if (wind) {
            double direction = UnknownValue;
            double speed = UnknownValue;
            wind->GetWindBetween(p.altitude, q.altitude, direction, speed);
            if (speed > 0.0 && !IsUnknown(bearing) && !IsUnknown(direction)) {
                headWind = std::cos(AngleDiff(bearing, direction)) * speed;
            }
        }
        distance += length + headWind * t;
        seconds += t;
    }
    return seconds != 0.0 ? distance / seconds : UnknownValue;
}

// ---- simplification -------------------------------------------------------------------------

int CHistBuf::Simplify(std::int32_t start, std::int32_t end, double tolerance1, double tolerance2,
                       std::uint16_t mark, HistTrackBuffer& buffer) const {
    if (mark == 0) {
        return -1;
    }
    {
        std::shared_lock lock(m_lock);
        if (start < 0 || end >= m_count || start >= end) {
            return -1;
        }
        buffer.samples.assign(m_samples.begin() + start, m_samples.begin() + end + 1);
        buffer.first = start;
    }
    return SimplifySamples(buffer.samples, tolerance1, tolerance2, mark);
}

int CHistBuf::SimplifySamples(std::span<HistSample> samples, double tolerance1, double tolerance2,
                              std::uint16_t mark) {
    if (mark == 0 || samples.size() < 2) {
        return -1;
    }
    const auto last = static_cast<std::int32_t>(samples.size() - 1);
    const double k = CosMeanLat(samples[0].latitude, samples[last].latitude);
    for (HistSample& s : samples) {
        s.flags = static_cast<std::uint16_t>(s.flags & ~mark);
    }
    const double offLine = tolerance1 * EarthRadiusInv;
    const double nearEnds = tolerance2 * EarthRadiusInv;

    // The stretches still to split; each split stretch leaves its first half here and goes on
    // with its second.
    std::vector<std::pair<std::int32_t, std::int32_t>> work{{0, last}};
    while (!work.empty()) {
        auto [s, e] = work.back();
        work.pop_back();
        while (s < e) {
            const HistSample& p = samples[s];
            const HistSample& q = samples[e];
            const GeoPoint pp = p.Position();
            const GeoPoint qp = q.Position();
            const double c = AngularDistance(pp, qp, k);
            std::int32_t chosen = -1;
            double value = 0.0;
            for (std::int32_t i = s + 1; i < e; ++i) {
                const GeoPoint sp = samples[i].Position();
                double v = 0.0;
                if (c > 0.0) {
                    v = std::fabs((pp.lat - sp.lat) * (qp.lon - sp.lon) -
                                  (qp.lat - sp.lat) * (pp.lon - sp.lon));
                } else {
                    v = AngularDistance(sp, pp, k);
                }
                if (v > value) {
                    value = v;
                    chosen = i;
                }
            }
            if (chosen < 0) {
                break;
            }
            const double deviation = c > 0.0 ? k / c * value : value;
            const GeoPoint cp = samples[chosen].Position();
            if (deviation < offLine ||
                (AngularDistance(cp, pp, k) < nearEnds && AngularDistance(cp, qp, k) < nearEnds)) {
                break;
            }
            samples[chosen].flags |= mark;
            work.emplace_back(s, chosen);
            s = chosen;
        }
    }
    samples[0].flags |= mark;
    samples[last].flags |= mark;
    return static_cast<int>(
        std::count_if(samples.begin(), samples.end(),
                      [mark](const HistSample& s) { return (s.flags & mark) != 0; }));
}

bool CHistBuf::CopyTimeRange(double fromTime, double toTime, HistTrackBuffer& buffer) const {
    buffer.samples.clear();
    std::shared_lock lock(m_lock);
    ClaimTrackRoom(buffer);
    const std::int32_t n = m_count;
    if (n <= 0) {
        return false;
    }
    const std::int32_t first = IsUnknown(fromTime) ? 0 : FindByTimeLocked(fromTime);
    const std::int32_t last = IsUnknown(toTime) ? n - 1 : FindByTimeLocked(toTime);
    if (first < 0 || first >= n || last < 0 || last >= n || first > last) {
        return false;
    }
    buffer.samples.assign(m_samples.begin() + first, m_samples.begin() + last + 1);
    buffer.first = first;
    return true;
}

void CHistBuf::ClaimTrackRoom(HistTrackBuffer& buffer) const {
    // The buffer takes room for the whole history at once, and keeps it: grown with the
    // flight, the trail would claim more memory every few minutes until the history is full
    // (half an hour and more at 10 fixes a second), and the program's memory would not show
    // whether anything else grows.
    const std::size_t capacity = m_samples.size();
    if (buffer.samples.capacity() < capacity) {
        buffer.samples.resize(capacity);
        buffer.samples.clear();
    }
    if (buffer.points.capacity() < capacity) {
        buffer.points.resize(capacity);
        buffer.points.clear();
    }
}

// ---- recovery file --------------------------------------------------------------------------

void CHistBuf::EncodeSample(const HistSample& sample, std::span<std::uint8_t, kSampleBytes> out) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    std::uint8_t* p = out.data();
    codec::PutLe(p, sample.flags);
    codec::PutLe(p + 8, sample.time);
    std::size_t offset = 16;
    for (float v :
         {sample.latitude, sample.longitude, sample.groundSpeed, sample.track, sample.altitude,
          sample.energyAltitude, sample.vario, sample.circlingTime, sample.circlingGain}) {
        codec::PutLe(p + offset, v);
        offset += sizeof(float);
    }
}

HistSample CHistBuf::DecodeSample(std::span<const std::uint8_t, kSampleBytes> in) {
    HistSample sample;
    const std::uint8_t* p = in.data();
    sample.flags = codec::GetLe<std::uint16_t>(p);
    sample.time = codec::GetLe<double>(p + 8);
    std::size_t offset = 16;
    for (float* v :
         {&sample.latitude, &sample.longitude, &sample.groundSpeed, &sample.track, &sample.altitude,
          &sample.energyAltitude, &sample.vario, &sample.circlingTime, &sample.circlingGain}) {
        *v = codec::GetLe<float>(p + offset);
        offset += sizeof(float);
    }
    return sample;
}

bool CHistBuf::SaveRecovery() {
    std::lock_guard fileLock(m_fileLock);
    return SaveRecoveryLocked();
}

bool CHistBuf::SaveRecoveryLocked() {
    m_appendPath.clear();
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty()) {
        return false;
    }
    if (!m_archive) {
        m_archive = std::make_unique<CBinArchive>();
    }
    CBinArchive& archive = *m_archive;
    archive.Open(path, true);
    {
        std::shared_lock lock(m_lock);
        archive.Write32(static_cast<std::int32_t>(m_samples.size()));
        std::array<std::uint8_t, kSampleBytes> bytes{};
        for (std::int32_t i = 0; i < m_count; ++i) {
            EncodeSample(m_samples[i], bytes);
            archive.WriteBlob(bytes.data(), kSampleBytes);
        }
    }
    // Close writes nothing after a failed item and says so; either way the archive is left
    // empty, in write mode on the path, for the appends that follow.
    const bool ok = archive.Close(false);
    archive.Reset();
    if (ok) {
        m_appendPath = path;
        m_appendSchedule.Written();
    }
    return ok;
}

bool CHistBuf::AppendRecovery(std::int32_t index) {
    std::lock_guard fileLock(m_fileLock);
    return AppendRecoveryLocked(index);
}

bool CHistBuf::AppendRecoveryLocked(std::int32_t index) {
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty() || !m_archive || m_appendPath.empty() || m_appendPath != path) {
        return false;
    }
    std::array<std::uint8_t, kSampleBytes> bytes{};
    {
        std::shared_lock lock(m_lock);
        if (index < 0 || index >= m_count) {
            return false;
        }
        EncodeSample(m_samples[index], bytes);
    }
    bool ok = m_archive->WriteBlob(bytes.data(), kSampleBytes);
    // The samples held in memory go to the file together, on the schedule: one sync per
    // interval rather than one per fix.
    if (ok && m_appendSchedule.Due()) {
        ok = m_archive->Close(true);
    }
    if (!ok) {
        ForgetAppends();
    }
    return ok;
}

bool CHistBuf::LoadRecovery() {
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty()) {
        return false;
    }
    std::lock_guard fileLock(m_fileLock);
    ForgetAppends();

    // Read and checked whole before anything is taken over.
    CBinArchive archive;
    std::int32_t capacity = 0;
    bool ok = archive.Open(path, false) && archive.Read32(capacity) && capacity >= 1 &&
              capacity <= kMaxCapacity;
    const std::uint32_t left = ok ? archive.BytesLeft() : 0;
    // Whole samples only, and no more than the stated capacity: a file written by the
    // history never holds more, so one that does is damaged.
    ok = ok && left % kStoredSampleBytes == 0 &&
         left / kStoredSampleBytes <= static_cast<std::uint32_t>(capacity);
    std::vector<HistSample> samples;
    const auto count = static_cast<std::int32_t>(ok ? left / kStoredSampleBytes : 0);
    if (ok) {
        try {
            samples.assign(static_cast<std::size_t>(capacity), HistSample{});
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    std::vector<std::uint8_t> block;
    for (std::int32_t i = 0; ok && i < count; ++i) {
        ok = archive.ReadBlob(block) && block.size() == kSampleBytes;
        if (ok) {
            samples[i] = DecodeSample(
                std::span<const std::uint8_t, kSampleBytes>(block.data(), kSampleBytes));
        }
    }
    ok = ok && archive.IsOk();

    std::unique_lock lock(m_lock);
    if (!ok) {
        ClearLocked(0);
        return false;
    }
    m_samples.swap(samples);
    m_count = count;
    return true;
}

bool CHistBuf::DeleteRecovery() {
    std::lock_guard fileLock(m_fileLock);
    // The archive writes what it still holds as it goes; the file goes after it: the one it
    // wrote even without settings, and the one the settings name now.
    std::filesystem::path used;
    if (m_archive) {
        used = m_archive->GetPath();
        m_archive.reset();
    }
    m_appendPath.clear();
    RemoveRecoveryFiles(used, kRecoveryFile);
    return !RecoveryFilePath(kRecoveryFile).empty();
}
