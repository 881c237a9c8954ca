#pragma once

#include "core/base/SeqLock.h"
#include "core/base/ZelBase.h"
#include "core/types/Unknown.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class CBinArchive;
class CPlaneData;

// One climb: energy altitudes at its entry and at its latest circling fix, its start and end
// (OLE dates) and its average climb rate.
struct ThermalEntry {
    float entryAltitude = UnknownFloat; // metres
    float exitAltitude = UnknownFloat;  // metres
    double startTime = UnknownValue;    // OLE date
    double endTime = UnknownValue;      // OLE date of the latest circling fix
    float averageClimb = UnknownFloat;  // m/s

    // Seconds from start to end.
    double Duration() const { return (endTime - startTime) * 86400.0; }
};

// The climbs of the current flight as a value: a ring of the last 100, with the slot the next
// climb goes into (head) and how many are held (count). The newest climb is in slot
// (head + 99) mod 100, the k-th newest in (head + 99 - k) mod 100. The climb logic itself
// lives here, so that a copy answers every question the store answers.
struct ThermalRing {
    static constexpr int kSize = 100;

    std::array<ThermalEntry, kSize> slots{};
    std::int32_t head = 0;  // 0..99
    std::int32_t count = 0; // 0..100

    // The k-th newest climb (0 the newest); null when fewer are held.
    const ThermalEntry* Newest(int k = 0) const;
    ThermalEntry* Newest(int k = 0);

    // Average over the newest min(n, count) climbs: the height gains of the climbs whose two
    // altitudes are known over the durations of all of them. Unknown when that duration is 0
    // (or the quotient is not finite).
    double AverageClimb(int n) const;

    // True when the ring is one this store can hold: head and count in range, no NaN or
    // infinity anywhere, and every held climb with known times that do not run backwards.
    // A recovery file that gives anything else is damaged.
    bool IsSound() const;
};

// The thermals of the flight, the named global object "Thermals": the per-fix chain opens a
// climb when circling begins (Update), extends it on every circling fix (UpdateLast) and drops
// it when circling ends too soon (EndClimb); the statistics page and the MacCready logic read
// the average climb of the newest climbs. The climbs survive a crash through the recovery file
// "mzm_thermals.rcv" in the settings' RecoverFolder.
//
// Threads: the reader thread writes the store on every fix; the target, draw and
// user-interface threads read it. The writer works on a ring of its own and publishes a copy
// of it through a sequence lock (core/base/SeqLock.h) after every change, so a reader gets a
// whole ring, never a climb half written, and never waits for the writer. Every writing call
// (the fix calls, Reset, the recovery calls) takes a writer lock that readers never take, so
// a reset from the user-interface thread cannot interleave with a fix on the reader thread.
//
// "Flight started" is not the store's business except in OnFix, which reads it from the
// aircraft state's flag 0x0008 (set by the per-fix chain while the flight statistics hold a
// start time).
class CThermals : public CZelBase {
public:
    static constexpr std::wstring_view kRecoveryFile = L"mzm_thermals.rcv";
    // A circling period that begins less than 30 s after the newest climb ended continues it.
    // Both limits lie a hair below their whole seconds, so that times a whole number of
    // seconds apart, which differ by a rounded fraction of a day, fall on the same side.
    static constexpr double kContinueDays = 0.000347222;
    // A climb shorter than 45 s is dropped when circling ends.
    static constexpr double kMinClimbDays = 0.000520833;

    explicit CThermals(std::wstring name = L"Thermals");
    ~CThermals() override;

    // Writing (one writer at a time; see above).

    // No climbs: every slot unknown, count and head 0. The recovery file stays.
    void Reset();
    // Circling began on this fix: continues the newest climb when it ended less than 30 s
    // before, otherwise opens a new one in the slot at head (overwriting the oldest of 100).
    void Update(const CPlaneData& plane);
    // A circling fix: the newest climb takes its energy altitude and time and its average
    // climb is recomputed; with save the recovery file is written afterwards. Nothing when no
    // climb is held.
    void UpdateLast(const CPlaneData& plane, bool save);
    // Circling ended: the newest climb is dropped when it lasted less than 45 s.
    void EndClimb(const CPlaneData& plane);
    // The thermals' share of the per-fix chain, for a flight that has started (flag 0x0008 of
    // plane; nothing otherwise): Update on the fix where circling begins after the previous
    // history sample (previousFlags; none without one), EndClimb where it ends, then
    // UpdateLast (save) while circling. With save the recovery file is also written when the
    // fix dropped a short climb, or when an earlier fix without save changed the climbs. Readers
    // see the result of the whole fix at once.
    void OnFix(const CPlaneData& plane, std::optional<std::uint16_t> previousFlags, bool save);

    // The recovery file. Load replaces the climbs with those of the file, or, when there is no
    // settings object, no file or the file is short, longer than its items or damaged, leaves
    // the store empty and returns false. Save writes the whole ring (atomically replacing the
    // file); false without settings or when the file cannot be written. Delete forgets the
    // archive and removes the file; always true.
    [[nodiscard]] bool LoadRecovery();
    [[nodiscard]] bool SaveRecovery();
    bool DeleteRecovery();

    // Reading (any thread).

    // A consistent copy of all climbs.
    ThermalRing Snapshot() const { return m_published.Load(); }
    // Average climb (m/s) of the newest n climbs; unknown (-16384) when there is none.
    double GetAverageClimb(int n) const { return Snapshot().AverageClimb(n); }
    int GetCount() const { return Snapshot().count; }
    // The k-th newest climb (0 the newest); none when fewer are held.
    std::optional<ThermalEntry> GetClimb(int k) const;
    // The average climb of the newest climb; unknown when there is none.
    double GetLastClimb() const;

    // Where the recovery file goes with the live settings; empty without settings or when
    // their RecoverFolder is empty.
    static std::filesystem::path RecoveryPath();

private:
    void ResetLocked();
    void UpdateLocked(const CPlaneData& plane);
    void UpdateLastLocked(const CPlaneData& plane);
    bool EndClimbLocked(); // true when it dropped the climb
    bool SaveLocked();
    // The recovery archive opened on the settings' file (its IsOk tells whether that worked);
    // null when the settings give no place for the file.
    CBinArchive* OpenArchive(bool write);
    void Publish() { m_published.Store(m_ring); }

    std::mutex m_writeLock;
    ThermalRing m_ring;                     // the writer's own, under m_writeLock
    std::unique_ptr<CBinArchive> m_archive; // made on first use, under m_writeLock
    bool m_unsaved = false; // OnFix changed the ring since the last save, under m_writeLock
    SeqLock<ThermalRing> m_published;
};
