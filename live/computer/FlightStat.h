#pragma once

#include "core/base/SeqLock.h"
#include "core/base/ZelBase.h"
#include "core/types/Unknown.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class CBinArchive;
class CPlaneData;
struct HistSample;

// The state of the flight statistics, as one value (and as the recovery file holds it).
struct FlightStatState {
    // OLE date of the first fix of the measured flight: -1 after Reset, -16384 while on the
    // ground; any negative value means the flight has not started.
    double startTime = -1.0;
    double lastGroundTime = UnknownValue; // the latest fix while not flying
    double takeOffTime = UnknownValue; // the last ground time as it stood at the latest flying fix
    double lastFlyingTime = UnknownValue; // the latest flying fix
    // The take-off site, smoothed while on the ground (metres, radians).
    double referenceAltitude = UnknownValue;
    double referenceLatitude = UnknownValue;
    double referenceLongitude = UnknownValue;
    // Set by Reset: the next valid ground fix sets the reference directly.
    bool firstFix = true;

    bool HasStarted() const { return !(startTime < 0.0); }
};

// The six figures of a statistics text; unknown values -16384.
struct FlightStatValues {
    double averageVario = UnknownValue; // m/s, the climb while circling
    double distance = UnknownValue;     // metres
    double circlingTime = UnknownValue; // seconds
    double averageSpeed = UnknownValue; // m/s
    double xcSpeed = UnknownValue;      // m/s, a net loss of height counted as time to climb it
    double duration = UnknownValue;     // days
};

// What the recent statistics need of the flown task ("Task"). The caller holds the task's
// lock ("TaskCS") for the whole call that it passes the task to.
class CStatisticsTask {
public:
    virtual ~CStatisticsTask() = default;
    // The task has points, its start was passed and its active point is beyond the start.
    virtual bool IsStarted() const = 0;
    // OLE dates at which the start (the first point) and the finish (the last point) were
    // passed; unknown when they were not.
    virtual double GetStartTime() const = 0;
    virtual double GetFinishTime() const = 0;
    // The task's total distance as it is scored (metres).
    virtual double GetTotalDistance() const = 0;
    // The scored distance at the time and place of a history sample (metres).
    virtual double GetDistanceAtSample(const HistSample& sample) const = 0;
};

// The flight statistics, the named global object "FlightStat". While the glider is on the
// ground it tracks the take-off site (a smoothed position and altitude); once it flies it
// starts the statistics at the first fix that circles or sinks faster than 0.9 m/s more than
// 50 m above that site, that is, after the launch. That start time is the program's signal
// that the flight has started: the per-fix chain sets the aircraft state's flag 0x0008 and
// feeds the thermals and the flight optimisation only while it is not negative. From the
// flight history ("HistBuf") and the optimised distance ("FltOpt") it composes the statistics
// texts of the map's statistics page. The state survives a crash through the recovery file
// "mzm_fltstat.rcv" in the settings' RecoverFolder.
//
// Threads: the reader thread updates it on every fix (and resets it at a new flight); the
// reader and target threads read the start time and the user interface builds the texts.
// The writer works on a state of its own and publishes a copy after every change through a
// sequence lock (core/base/SeqLock.h), so a reader gets the times and the reference whole and
// never waits. Every writing call (Update, the resets, the recovery calls) takes a writer lock
// that readers never take, so a reset from the user-interface thread cannot interleave with a
// fix.
class CFlightStat : public CZelBase {
public:
    static constexpr std::wstring_view kRecoveryFile = L"mzm_fltstat.rcv";
    // Height above the take-off site beyond which a circling or sinking fix starts the flight.
    static constexpr double kStartHeight = 50.0; // metres
    static constexpr double kStartSink = -0.9;   // m/s
    // Ground speed below which a ground fix refines the take-off site.
    static constexpr double kStandingSpeed = 5.0; // m/s
    // Weight of a new ground fix in the take-off site: 1/21.
    static constexpr double kReferenceWeight = 0.047619047619047616;
    // Settings defaults when there are no live settings.
    static constexpr int kDefaultOptLegs = 5;
    static constexpr int kDefaultStatTime = 3600; // seconds

    explicit CFlightStat(std::wstring name = L"FlightStat");
    ~CFlightStat() override;

    // Writing (one writer at a time; see above).

    // A new flight: start time -1, the first-fix flag set; the rest stays.
    void Reset();
    // The four times other than the start time and the take-off site unknown.
    void ResetReference();
    // One fix of the per-fix chain; with save the recovery file is written afterwards.
    void Update(const CPlaneData& plane, bool save);

    // Reading (any thread).

    FlightStatState GetState() const { return m_published.Load(); }
    double GetStartTime() const { return GetState().startTime; }
    bool HasStarted() const { return GetState().HasStarted(); }

    // The whole flight: from the history sample at the take-off time to the one at the last
    // flying time, with the optimised distance of the setting OptLegs.
    FlightStatValues GetFlightValues() const;
    std::wstring GetFlightStatistics() const { return FormatStatistics(GetFlightValues()); }
    // The last StatTime seconds, bounded by the task when one is given and started: up to
    // its finish when it was passed, not before its start.
    FlightStatValues GetRecentValues(const CStatisticsTask* task = nullptr) const;
    std::wstring GetRecentStatistics(const CStatisticsTask* task = nullptr) const {
        return FormatStatistics(GetRecentValues(task));
    }

    // The figures between two history samples q (begin) and r (end) over a distance.
    static FlightStatValues ComputeValues(const HistSample& q, const HistSample& r,
                                          double distance);
    // The six lines of the statistics page (the task statistics use them too), joined by
    // CR LF: "Avg.vario", "Avg.speed", "XC speed", "Dis.flown", "Circling" and "Duration".
    static std::wstring FormatStatistics(double averageVario, double distance, double circlingTime,
                                         double averageSpeed, double xcSpeed, double duration);
    static std::wstring FormatStatistics(const FlightStatValues& v) {
        return FormatStatistics(v.averageVario, v.distance, v.circlingTime, v.averageSpeed,
                                v.xcSpeed, v.duration);
    }

    // The recovery file: the archive header, then the take-off site, the four times and the
    // first-fix flag. Load: false without live settings (nothing changed); otherwise the
    // state is reset (ResetReference, Reset) and then replaced by the file's, unless the file
    // is missing, short, longer than its items or holds values no flight gives (false).
    // Save: false without settings or when the file could not be written. Delete: always
    // true.
    [[nodiscard]] bool LoadRecovery();
    [[nodiscard]] bool SaveRecovery();
    bool DeleteRecovery();

    // Whether a state is one this store can hold: every value finite, the site's latitude
    // and longitude unknown or on the globe, its altitude unknown or within 100 km.
    static bool IsSound(const FlightStatState& state);

private:
    void ResetLocked();
    void ResetReferenceLocked();
    bool SaveLocked();
    void Publish() { m_published.Store(m_state); }

    std::mutex m_writeLock;
    FlightStatState m_state;                // the writer's own, under m_writeLock
    std::unique_ptr<CBinArchive> m_archive; // made on first use, under m_writeLock
    SeqLock<FlightStatState> m_published;
};

// The takeoff of the flight being flown (OLE date, UTC): the takeoff time of the flight
// statistics "FlightStat", else the time of the flight history's first sample ("HistBuf");
// unknown when neither knows one. Any thread.
double GetTakeoffTime();
