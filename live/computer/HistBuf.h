#pragma once

#include "core/base/ZelBase.h"
#include "core/io/RecoverySchedule.h"
#include "core/types/GeoPoint.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CBinArchive;
class CMapProfile;
class CMapProjection;
class CPlaneData;
namespace plat {
class DC;
}

// One sample of the flown track, 56 bytes, as the recovery file stores it (little-endian;
// the unused bytes are written as zeros).
struct HistSample {
    std::uint16_t flags = 0; // the aircraft state's flag word at this fix
    std::uint8_t unused1[6] = {};
    double time = UnknownValue;          // OLE date-time, UTC
    float latitude = UnknownFloat;       // radians
    float longitude = UnknownFloat;      // radians
    float groundSpeed = UnknownFloat;    // m/s
    float track = UnknownFloat;          // radians
    float altitude = UnknownFloat;       // metres
    float energyAltitude = UnknownFloat; // metres
    float vario = UnknownFloat;          // m/s (vario 0)
    float circlingTime = 0.0F;           // s spent circling from the first sample up to this
    float circlingGain = 0.0F;           // m of altitude changed while circling, likewise
    std::uint8_t unused2[4] = {};

    GeoPoint Position() const { return GeoPoint{latitude, longitude}; }
    bool IsCircling() const;
};
static_assert(sizeof(HistSample) == 56, "a history sample is 56 bytes");

// A float of a history sample (which may come from a recovery file) as a double: unknown when
// unknown or not finite.
inline double SampleValue(float value) {
    return value == UnknownFloat || !std::isfinite(value) ? UnknownValue
                                                          : static_cast<double>(value);
}

// The caller's working copy of a stretch of the history, for the track simplification and
// the drawing: the samples are copies, so the keep marks are set in them and never in the
// history, and the points are the screen buffer of the drawing. Each thread that draws keeps
// its own; it takes room for the whole history on first use and is reused from call to call.
struct HistTrackBuffer {
    std::vector<HistSample> samples;
    int first = 0; // the history index of samples[0] when it was copied
    std::vector<ScreenPoint> points;
};

// The flown track: one sample per published fix, oldest first, in an array of fixed capacity
// (the setting HistSize) that is thinned when full: every second sample of the older part is
// dropped, the newest ten are kept. It supplies the previous fix of the per-fix update, the
// values that look back in time (speed made good, average climb, glide ratio, distance
// flown) and the track the map draws, and survives a restart through the recovery file
// "mzm_histbuf.rcv" (in the settings' RecoverFolder): the capacity, then one 56-byte block per
// sample, later samples appended together once every few seconds (CRecoverySchedule).
//
// GetRecentSpeed corrects the speed made good by the wind of the live wind store, which it
// finds by its name "WindContainer" (none: no correction).
//
// Threads: AddSample runs on the reader thread, the queries and the drawing on the target and
// draw threads and the user interface. The samples are guarded by a reader/writer lock:
// the writers (AddSample, Allocate, Clear, Free, a successful LoadRecovery) hold it alone for
// the short time they change the array, thinning included; readers share it and copy what
// they need. Simplify and DrawTrack work on such a copy in the caller's HistTrackBuffer, so
// the draw thread neither writes into the history nor holds its lock while it draws. The
// recovery file has a lock of its own, taken before the samples' lock where both are held.
class CHistBuf : public CZelBase {
public:
    static constexpr std::int32_t kDefaultCapacity = 21600;
    // The largest capacity taken from the settings or from a recovery file: a damaged value
    // never asks for gigabytes.
    static constexpr std::int32_t kMaxCapacity = 10 * kDefaultCapacity;
    static constexpr std::uint32_t kSampleBytes = 56;
    static constexpr std::wstring_view kRecoveryFile = L"mzm_histbuf.rcv";

    explicit CHistBuf(std::wstring name = L"HistBuf");
    ~CHistBuf() override;

    // No samples, capacity 0.
    void Free();
    // A fresh array of n empty samples (none for n <= 0; at most kMaxCapacity; none when the
    // memory cannot be had); count 0.
    void Allocate(std::int32_t n);
    // Samples from index `from` on become empty; count 0.
    void Clear(std::int32_t from);

    std::int32_t GetCapacity() const;
    std::int32_t GetCount() const;
    // A copy of the newest sample; none when the history is empty.
    std::optional<HistSample> GetLast() const;
    // A copy of sample i; false outside 0 .. count - 1.
    bool GetSample(std::int32_t index, HistSample& out) const;
    // Copies of samples first .. last (inclusive) into out, which is emptied first; false,
    // out empty, unless 0 <= first <= last < count.
    bool CopySamples(std::int32_t first, std::int32_t last, std::vector<HistSample>& out) const;

    // Appends the state as a sample (thinning a full array first); with save the sample goes
    // to the recovery file as well. Nothing unless the state's time, latitude and longitude
    // are known. Returns the count.
    std::int32_t AddSample(const CPlaneData& state, bool save);

    // The bisection's lower bound: the last sample not later than t found by halving, 0 when
    // every sample is later, never count - 1 when count > 1; -1 when empty.
    std::int32_t FindByTime(double time) const;
    // Speed made good through the air over the last 5 minutes (m/s): each of the two legs
    // through the sample farthest off the straight line is lengthened by the head wind along
    // it (shortened by a tail wind); unknown when it cannot be computed.
    double GetRecentSpeed() const;
    // Mean of the known varios of the last 20 seconds (m/s); unknown when none.
    double GetAverageVario() const;
    // Glide ratio of the current straight glide (at most the last 180 s), -999 .. 999; unknown
    // when not flying a started flight or when it cannot be computed.
    double GetCurrentLD() const;
    // The longest path start -> s -> end through one sample s between them (metres); unknown
    // unless 0 <= start < end < count.
    double GetDistanceFlown(std::int32_t start, std::int32_t end) const;

    // The track simplification of samples start .. end: copies them into buffer (buffer.first
    // = start) and sets the mark bit in the copies that a line through the marked ones needs
    // (SimplifySamples). Returns the number of marked copies; -1 for a mark of 0 or unless
    // 0 <= start < end < count.
    int Simplify(std::int32_t start, std::int32_t end, double tolerance1, double tolerance2,
                 std::uint16_t mark, HistTrackBuffer& buffer) const;
    // The simplification itself, on samples the caller owns (all of them, first to last):
    // clears the mark bit in each, marks the first and the last, and then, between two marked
    // samples, the one farthest from the line through them, on both sides of it in turn,
    // until the farthest lies less than tolerance1 metres off the line or within tolerance2
    // metres of both its ends. Returns the number marked; -1 for a mark of 0 or fewer than
    // two samples. Works without recursion, so a long history cannot exhaust the stack.
    static int SimplifySamples(std::span<HistSample> samples, double tolerance1, double tolerance2,
                               std::uint16_t mark);
    // Copies, under one look at the history, the samples between two times (unknown: from
    // the first, to the newest) into buffer: from FindByTime(from) to FindByTime(to). False,
    // buffer.samples empty, when there is nothing in that range.
    bool CopyTimeRange(double fromTime, double toTime, HistTrackBuffer& buffer) const;
    // Draws the track between the two times (unknown: all of it), from the sample at the from
    // time on, with the profile's track pen through the samples the simplification keeps at 7
    // pixels; then with selectFill selects the settings' first drawing fill, and with the
    // profile's FltVario draws a small square at every kept climbing sample in its climb
    // colour. Drawing half: live/computer/gui.
    void DrawTrack(plat::DC& dc, const CMapProjection& projection, const CMapProfile& profile,
                   std::uint16_t mark, HistTrackBuffer& buffer, double fromTime, double toTime,
                   bool selectFill) const;

    // The recovery file. All are false without live settings. Load: false, with an empty
    // history (the capacity unchanged), for a file that is missing, damaged, states a
    // capacity outside 1 .. kMaxCapacity or holds more samples than it. Append: writes sample
    // `index` to memory and, when the schedule says so (CRecoverySchedule: the first sample
    // after each interval), every sample held to the end of the file; false when that
    // failed or the file is not set up for appending (the caller then saves the whole file).
    [[nodiscard]] bool LoadRecovery();
    [[nodiscard]] bool SaveRecovery();
    [[nodiscard]] bool AppendRecovery(std::int32_t index);
    bool DeleteRecovery();

    // A sample as the file stores it, and back.
    static void EncodeSample(const HistSample& sample, std::span<std::uint8_t, kSampleBytes> out);
    static HistSample DecodeSample(std::span<const std::uint8_t, kSampleBytes> in);

private:
    // With m_lock held (shared or alone).
    std::int32_t FindByTimeLocked(double time) const;
    double DistanceFlownLocked(std::int32_t start, std::int32_t end) const;
    // With m_lock held alone.
    void ClearLocked(std::int32_t from);
    void Thin();
    // With m_lock held (shared or alone): the buffer's room for a copy of every sample and
    // its points, claimed once and kept.
    void ClaimTrackRoom(HistTrackBuffer& buffer) const;
    // With m_fileLock held.
    void ForgetAppends();
    bool SaveRecoveryLocked();
    bool AppendRecoveryLocked(std::int32_t index);

    mutable std::shared_mutex m_lock;
    std::vector<HistSample> m_samples; // capacity = its size
    std::int32_t m_count = 0;

    std::mutex m_fileLock;
    std::unique_ptr<CBinArchive> m_archive;
    // The file the archive appends to, set by a successful full save: appends go only to a
    // file that holds the samples before them.
    std::filesystem::path m_appendPath;
    // When the samples held go to the file.
    CRecoverySchedule m_appendSchedule;
};
