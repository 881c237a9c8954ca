/*
 * Detects when a flight begins, remembers where and when it took off, and turns two history
 * samples and a distance into the figures of the statistics text. Update takes the fixes: those on
 * the ground refine the site and the last ground time, flying ones derive the take-off time and
 * the start from them. Writers change m_state under m_writeLock and then publish a copy, which the
 * statistics read without that lock. GetFlightValues and GetRecentValues choose samples and
 * distance differently, but both end in ComputeValues. The recovery calls carry the same state to
 * and from a file.
 */
#include "live/computer/FlightStat.h"

#include "config/settings/RecoveryPath.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/io/BinArchive.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/state/PlaneData.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Refuses NaN and the infinities as well as the unknown marker, so a value that passes can go into
// the arithmetic below.
bool Known(double value) {
    return !IsUnknown(value) && std::isfinite(value);
}

// Turns a NaN or infinite time into the marker before it is stored. HasStarted is !(startTime <
// 0), so a NaN kept there would count as a started flight.
double Time(double time) {
    return Known(time) ? time : UnknownValue;
}

int OptLegs() {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    return settings ? settings->system.optLegs : CFlightStat::kDefaultOptLegs;
}

int StatTime() {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    return settings ? settings->system.statTime : CFlightStat::kDefaultStatTime;
}

// The history sample for a time: the one FindByTime gives; none for an unknown time or an
// empty history.
bool SampleAt(const CHistBuf& history, double time, std::int32_t& index, HistSample& out) {
    if (!Known(time)) {
        return false;
    }
    index = history.FindByTime(time);
    return index >= 0 && history.GetSample(index, out);
}

} // namespace

CFlightStat::CFlightStat(std::wstring name) : CZelBase(std::move(name)) {
    // No lock is taken here, as no other thread can hold the object yet; elsewhere the Locked
    // methods expect m_writeLock to be held by the caller.
    ResetReferenceLocked();
    ResetLocked();
    Publish();
}

// Defined here because the header only declares CBinArchive, and destroying the unique_ptr to it
// needs the complete type.
CFlightStat::~CFlightStat() = default;

// ---- writing --------------------------------------------------------------------------------

void CFlightStat::Reset() {
    std::lock_guard lock(m_writeLock);
    ResetLocked();
    Publish();
}

void CFlightStat::ResetLocked() {
    m_state.startTime = -1.0;
    // Makes the next valid ground fix replace the old site outright; blending would drag the new
    // site slowly away from the previous one.
    m_state.firstFix = true;
}

void CFlightStat::ResetReference() {
    std::lock_guard lock(m_writeLock);
    ResetReferenceLocked();
    Publish();
}

void CFlightStat::ResetReferenceLocked() {
    m_state.lastGroundTime = UnknownValue;
    m_state.takeOffTime = UnknownValue;
    m_state.lastFlyingTime = UnknownValue;
    m_state.referenceAltitude = UnknownValue;
    m_state.referenceLatitude = UnknownValue;
    m_state.referenceLongitude = UnknownValue;
}

void CFlightStat::Update(const CPlaneData& plane, bool save) {
    std::lock_guard lock(m_writeLock);
    FlightStatState& s = m_state;
    const double altitude = plane.baroAltitude;
    if ((plane.flags & kPlaneFlying) != 0) {
        // Repeated on each flying fix, but lastGroundTime stands still in the air, so the take-off
        // time does too until the next landing. If no ground fix came first, it is unknown.
        s.takeOffTime = s.lastGroundTime;
        s.lastFlyingTime = Time(plane.time);
        if (!s.HasStarted()) {
            const double vario = plane.vario[0];
            // Circling or clear sink tells free flight from a launch, where the glider climbs
            // straight. The height test below keeps out turns and sink close to the ground.
            const bool candidate =
                (plane.flags & kPlaneCircling) != 0 || (Known(vario) && vario < kStartSink);
            // Both limits are strict: over a site at 300 m, a fix at 351 m with a vario of -1.0
            // starts the flight, while 350 m or a vario of -0.9 without circling does not. With no
            // known site the flight cannot start.
            if (candidate && Known(s.referenceAltitude) && Known(altitude) &&
                altitude > s.referenceAltitude + kStartHeight) {
                // A fix without a usable time stores the negative marker, so the flight still
                // counts as not started and the next fix tries again.
                s.startTime = Time(plane.time);
            }
        }
    } else {
        s.lastGroundTime = Time(plane.time);
        // Landing withdraws the start, so a further flight has to meet the start conditions anew.
        s.startTime = UnknownValue;
        if (plane.fixStatus > kFixBad && Known(altitude) && Known(plane.latitude) &&
            Known(plane.longitude)) {
            // A site not yet known is taken as it is: blending into the unknown marker would
            // put the site thousands of metres below the ground.
            const bool unknownSite = !Known(s.referenceAltitude) || !Known(s.referenceLatitude) ||
                                     !Known(s.referenceLongitude);
            if (s.firstFix || unknownSite) {
                s.referenceAltitude = altitude;
                s.referenceLatitude = plane.latitude;
                s.referenceLongitude = plane.longitude;
            } else if (Known(plane.groundSpeed) && plane.groundSpeed < kStandingSpeed) {
                // The weights 20/21 and 1/21 add up to one, so a steady position is kept. A site
                // at 300 m and a fix at 321 m give (6000 + 321) / 21 = 301 m.
                const auto blend = [](double old, double now) {
                    return (20.0 * old + now) * kReferenceWeight;
                };
                s.referenceAltitude = blend(s.referenceAltitude, altitude);
                s.referenceLatitude = blend(s.referenceLatitude, plane.latitude);
                s.referenceLongitude = blend(s.referenceLongitude, plane.longitude);
            }
            // Reached only with a valid position, so a bad fix leaves the flag set for the next
            // one.
            s.firstFix = false;
        }
    }
    // Published before the file is written, so readers need not wait for the disk to see this fix.
    Publish();
    if (save) {
        // A file that cannot be written now is written again with the next fix.
        (void)SaveLocked();
    }
}

// ---- statistics -----------------------------------------------------------------------------

FlightStatValues CFlightStat::ComputeValues(const HistSample& q, const HistSample& r,
                                            double distance) {
    // All figures start unknown and are filled in only when their inputs are known. The order
    // matters: the average vario needs the circling time, and the XC speed needs both averages.
    FlightStatValues v;
    v.distance = Known(distance) ? distance : UnknownValue;
    if (Known(q.time) && Known(r.time)) {
        v.duration = r.time - q.time;
    }
    const double qCircling = SampleValue(q.circlingTime);
    const double rCircling = SampleValue(r.circlingTime);
    if (Known(qCircling) && Known(rCircling)) {
        v.circlingTime = rCircling - qCircling;
    }
    const double qGain = SampleValue(q.circlingGain);
    const double rGain = SampleValue(r.circlingGain);
    // Without circling between the samples the divisor is zero, and the climb stays unknown
    // instead of becoming infinite.
    if (Known(qGain) && Known(rGain) && Known(v.circlingTime) && v.circlingTime > 0.0) {
        v.averageVario = (rGain - qGain) / v.circlingTime;
    }
    // Samples that coincide or run backwards give a zero or negative duration, from which no speed
    // is computed.
    const bool timed = Known(v.duration) && v.duration > 0.0;
    if (Known(v.distance) && timed) {
        v.averageSpeed = v.distance / (v.duration * kSecondsPerDay);
    }
    const double qEnergy = SampleValue(q.energyAltitude);
    const double rEnergy = SampleValue(r.energyAltitude);
    if (Known(v.averageSpeed) && Known(v.averageVario) && v.averageVario != 0.0 && Known(qEnergy) &&
        Known(rEnergy)) {
        // The time the height difference is worth at the average climb: a loss is time still
        // to be spent climbing it back, a gain earns nothing.
        const double x = (rEnergy - qEnergy) / v.averageVario;
        const double seconds = v.duration * kSecondsPerDay;
        const double t = x < 0.0 ? seconds - x : seconds;
        if (t > 0.0) {
            v.xcSpeed = v.distance / t;
        }
    }
    // Nothing a file could hold may show as a number that no flight gives.
    for (double* value :
         {&v.averageVario, &v.circlingTime, &v.averageSpeed, &v.xcSpeed, &v.duration}) {
        // The difference of two finite values can still overflow to infinity. The distance is left
        // out of the list because it was checked on entry.
        if (!Known(*value)) {
            *value = UnknownValue;
        }
    }
    return v;
}

FlightStatValues CFlightStat::GetFlightValues() const {
    const CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf");
    if (history == nullptr) {
        return {};
    }
    // One snapshot serves both times, so a fix arriving in between cannot pair a take-off with the
    // last flying time of another state.
    const FlightStatState state = GetState();
    std::int32_t qi = -1;
    std::int32_t ri = -1;
    HistSample q;
    HistSample r;
    if (!SampleAt(*history, state.takeOffTime, qi, q) ||
        !SampleAt(*history, state.lastFlyingTime, ri, r)) {
        return {};
    }
    // Without the optimiser only the distance and the two speeds stay unknown; duration and
    // circling figures are still computed.
    double distance = UnknownValue;
    if (const CFltOpt* opt = FindGlobal<CFltOpt>(L"FltOpt")) {
        distance = opt->GetDistance(OptLegs());
    }
    return ComputeValues(q, r, distance);
}

FlightStatValues CFlightStat::GetRecentValues(const CStatisticsTask* task) const {
    const CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf");
    if (history == nullptr) {
        return {};
    }
    std::int32_t ri = history->GetCount() - 1;
    HistSample r;
    if (ri < 0 || !history->GetSample(ri, r)) {
        return {};
    }
    // Sample times are in days, so a StatTime of 3600 s becomes 1/24.
    const double window = StatTime() / kSecondsPerDay;
    double begin = r.time - window;
    const bool started = task != nullptr && task->IsStarted();
    if (started) {
        const double finish = task->GetFinishTime();
        if (Known(finish)) {
            // The finish sample replaces the newest one as the end, and the window is then counted
            // back from it, so time flown after the finish does not enter the figures.
            if (!SampleAt(*history, finish, ri, r)) {
                return {};
            }
            begin = r.time - window;
        }
        const double start = task->GetStartTime();
        // With a finish at 14:00, a start at 13:30 and a window of one hour, begin moves from
        // 13:00 to 13:30.
        if (Known(start) && begin < start) {
            begin = start;
        }
    }
    std::int32_t qi = -1;
    HistSample q;
    if (!SampleAt(*history, begin, qi, q)) {
        return {};
    }
    // For a started task this is the scored distance gained since q; otherwise it is the distance
    // flown between the two sample indices.
    const double distance = started ? task->GetTotalDistance() - task->GetDistanceAtSample(q)
                                    : history->GetDistanceFlown(qi, ri);
    return ComputeValues(q, r, distance);
}

// The parameters do not follow the order of the printed lines: distance comes second but is
// printed fourth. All are doubles, so the compiler will not notice swapped arguments.
std::wstring CFlightStat::FormatStatistics(double averageVario, double distance,
                                           double circlingTime, double averageSpeed, double xcSpeed,
                                           double duration) {
    std::wstring text;
    text += LoadStr(45241, L"Avg.vario") + L": " + FormatVario(L"%.1f", averageVario, true);
    text += L"\r\n";
    text += LoadStr(45242, L"Avg.speed") + L": " + FormatXcSpeed(L"%.1f", averageSpeed, true);
    text += L"\r\n";
    text += LoadStr(45507, L"XC speed") + L": " + FormatXcSpeed(L"%.1f", xcSpeed, true);
    text += L"\r\n";
    text += LoadStr(45243, L"Dis.flown") + L": " + FormatDistance(distance, true);
    text += L"\r\n";
    const bool timed = Known(duration) && duration > 0.0;
    const std::wstring circling = LoadStr(45244, L"Circling");
    if (timed && Known(circlingTime)) {
        // Circling time is in seconds and duration in days, hence the last divisor: 900 s within
        // 1/24 day gives 900 * 24 * 100 / 86400 = 25 %.
        text +=
            StrPrintf(L"%s: %.0f%%", circling, circlingTime / duration * 100.0 / kSecondsPerDay);
    } else {
        text += StrPrintf(L"%s: ---%%", circling);
    }
    text += L"\r\n";
    const std::wstring label = LoadStr(45245, L"Duration");
    if (timed) {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        int milliseconds = 0;
        TimeToHms(duration, hours, minutes, seconds, milliseconds);
        text += StrPrintf(L"%s: %2d:%02d:%02d", label, hours, minutes, seconds);
    } else {
        text += StrPrintf(L"%s: --:--:--", label);
    }
    return text;
}

// ---- recovery file --------------------------------------------------------------------------

namespace {

// The file's items in their order, the flag apart: one list for reading and writing.
template <class State, class F> void ForEachDouble(State& s, F&& f) {
    // This order is the file format. Swapping two entries would keep the length, so older files
    // would still load, with their values in the wrong fields.
    for (auto* v : {&s.referenceAltitude, &s.referenceLatitude, &s.referenceLongitude,
                    &s.lastGroundTime, &s.takeOffTime, &s.lastFlyingTime, &s.startTime}) {
        f(*v);
    }
}

} // namespace

bool CFlightStat::IsSound(const FlightStatState& s) {
    constexpr double kHalfPi = 1.5707963267948966;
    constexpr double kMaxAltitude = 100000.0; // metres: no take-off site lies beyond
    constexpr double kTwoPi = 6.283185307179586;
    bool finite = true;
    // For the four times this is the sole test; the range checks below cover just the site.
    ForEachDouble(s, [&finite](double v) { finite = finite && std::isfinite(v); });
    if (!finite) {
        return false;
    }
    const auto within = [](double value, double limit) {
        // The marker -16384 lies far outside the angle limits, so it has to be let through before
        // the comparison.
        return IsUnknown(value) || std::fabs(value) <= limit;
    };
    return within(s.referenceLatitude, kHalfPi) && within(s.referenceLongitude, kTwoPi) &&
           within(s.referenceAltitude, kMaxAltitude);
}

bool CFlightStat::LoadRecovery() {
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty()) {
        return false;
    }
    std::lock_guard lock(m_writeLock);
    // Done before the file is opened, so a failed load leaves a fresh state and not the one held
    // before.
    ResetReferenceLocked();
    ResetLocked();
    Publish();

    CBinArchive archive;
    // The items go into a copy, so a file that breaks off halfway cannot leave m_state partly
    // overwritten.
    FlightStatState read = m_state;
    std::uint8_t firstFix = 0;
    if (archive.Open(path, false)) {
        ForEachDouble(read, [&archive](double& v) { archive.ReadDouble(v); });
        archive.Read8(firstFix);
    }
    // Exactly the items above, as this store writes them: a longer file, a flag that is
    // neither 0 nor 1 or a value no flight gives is not a file of this store.
    read.firstFix = firstFix != 0;
    if (!archive.IsOk() || archive.BytesLeft() != 0 || firstFix > 1 || !IsSound(read)) {
        return false;
    }
    m_state = read;
    Publish();
    return true;
}

bool CFlightStat::SaveRecovery() {
    std::lock_guard lock(m_writeLock);
    return SaveLocked();
}

bool CFlightStat::SaveLocked() {
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty()) {
        return false;
    }
    if (!m_archive) {
        // Kept from one save to the next, since DeleteRecovery asks it for the path last written.
        m_archive = std::make_unique<CBinArchive>();
    }
    CBinArchive& ar = *m_archive;
    const FlightStatState& s = m_state;
    // A failed item sticks, and Close then writes nothing and reports it.
    ar.Open(path, true);
    ForEachDouble(s, [&ar](double v) { ar.WriteDouble(v); });
    ar.Write8(s.firstFix ? 1 : 0);
    return ar.Close(false);
}

bool CFlightStat::DeleteRecovery() {
    std::lock_guard lock(m_writeLock);
    std::filesystem::path used;
    if (m_archive) {
        // The path is copied before the archive is destroyed; it can differ from the current one
        // if the recovery folder has changed since the save.
        used = m_archive->GetPath();
        m_archive.reset();
    }
    RemoveRecoveryFiles(used, kRecoveryFile);
    return true;
}

double GetTakeoffTime() {
    if (const auto* stat = FindGlobal<CFlightStat>(L"FlightStat")) {
        const double takeoff = stat->GetState().takeOffTime;
        // The comparison with zero also turns away a NaN, for which it is false.
        if (IsKnown(takeoff) && takeoff > 0.0) {
            return takeoff;
        }
    }
    // Helps when the program was started in the air: no ground fix was seen, so the statistics
    // have no take-off time.
    if (const auto* history = FindGlobal<CHistBuf>(L"HistBuf")) {
        HistSample first;
        if (history->GetSample(0, first) && IsKnown(first.time) && first.time > 0.0) {
            return first.time;
        }
    }
    return UnknownValue;
}
