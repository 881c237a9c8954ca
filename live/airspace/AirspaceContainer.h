#pragma once

#include "core/base/SeqLock.h"
#include "core/base/ZelBase.h"
#include "core/geo/BoxGrid.h"
#include "core/types/GeoPoint.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"
#include "live/airspace/AirspaceFileHeader.h"
#include "live/airspace/AirspaceRecord.h"
#include "live/state/PlaneData.h"
#include "platform/os/SharedFileMap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CMapProfile;
class CMapProjection;
class CSettings;
namespace plat {
class DC;
}

// What QueryRecord tells of one airspace (FindNear gives one per hit).
struct AirspaceInfo {
    static constexpr int kNameSize = 64; // 63 characters and the terminating zero

    const AirspaceRecord* record = nullptr;
    std::int32_t lowerKind = 0;
    std::int32_t upperKind = 0;
    std::int32_t lower = 0; // metres
    std::int32_t upper = 0;
    std::uint8_t typeByte = 0; // bits 0-3 type, 4-6 class
    char name[kNameSize] = {}; // 8-bit characters of the device's ANSI code page
    std::int32_t deactivation = 0;
    // Horizontal distance to the outline in metres, 0 inside; vertical distance in metres,
    // negative below the lower limit, positive above the upper one, 0 inside. Both unknown
    // (-16384) without an aircraft state, or when the state or a limit does not tell.
    double horizontalDistance = UnknownValue;
    double verticalDistance = UnknownValue;

    // The name as text (through the system code page).
    std::wstring Name() const;
};

// The program's airspace: one airspace file (zmb) mapped into memory for reading and writing,
// the geometric questions about its records (is a position inside, how far is the outline,
// which airspaces touch a map area), their drawing, and the per-record deactivation word that
// is kept directly in the file. The file comes from other tools; the program never creates one
// and writes only the deactivation words, in place. One instance exists, the named global
// "AirspaceContainer".
//
// Threads. The user-interface thread opens and closes the file while the worker threads are
// paused, so the mapping, the table and the header values never change under a reader. While
// a file is open, all bytes of it are read-only except the deactivation words, which the
// user-interface thread (SetDeactivation, ClearDeactivations) and the target thread's warning
// scan (MarkRecord, UnmarkRecord, CompareExchangeDeactivation) write while the draw thread and
// the others read them. Each word is accessed as one atomic 32-bit value in the mapping
// (std::atomic_ref). The record size of the file may leave a word unaligned: such words are
// read and written with a 4-byte memcpy under a small lock of their own, so they are free of
// races too (and a reader never sees half a word). The marked count is an atomic kept in step
// with every change of a word from or to a negative value.
//
// The drawing pass (the profile and map scale given to BeginDraw) belongs to the thread that
// began it: the draw thread draws and the user-interface thread finds airspaces near a tap,
// each with its own profile and scale, without disturbing the other. Open and Close end every
// thread's pass. The warning scan (CheckWarnings) runs on the target thread alone: the nearest
// record and distance of its sweep and the altitude band are written by it and read by any
// thread whole (SeqLock); its scan position (atomic) is read by any thread for what it is, a
// moment's value. The predicted state is the target thread's own. The scan changes words only
// by compare-exchange, so a deactivation the user makes while a sweep is under way is never
// overwritten by a mark, an unmark or the end of an expired deactivation.
//
// Record indexes and counts are 32-bit: files with more than 65535 records are fully usable.
// An open file may have no records at all (a header with a record count of 0, or an empty
// file): every loop and division here allows for that, and so must a caller that takes a
// position modulo GetCount().
class CAirspaceContainer : public CZelBase {
public:
    static constexpr double kClosedMapScale = 200000.0;
    // Milliseconds one DrawTimed call may draw before it returns to its caller.
    static constexpr std::uint32_t kDrawBudgetMs = 549;
    static constexpr int kStyleCount = 15; // airspace style indexes 0-14
    // Result bits of HitTest.
    static constexpr int kHitInside = 1;
    static constexpr int kHitCrossed = 2;

    explicit CAirspaceContainer(std::wstring name = L"AirspaceContainer");
    ~CAirspaceContainer() override;

    // ---- file ----
    // Closes whatever is open, then opens and maps the file for reading and writing. True with
    // errorId 0, or false with the string id of the open error (kAirspaceError*) and the
    // container closed. A zero-length file opens with no records.
    bool Open(const std::filesystem::path& path, int& errorId);
    // Unmaps and closes; every field returns to its closed value. Words changed since the
    // last user deactivation (the warning scan's marks) reach the file through the kernel's
    // own write-back; they are not waited for.
    void Close();
    bool IsOpen() const { return m_map.IsOpen(); }
    // Number of records, 0 when nothing is open.
    int GetCount() const { return static_cast<int>(m_header.recordCount); }
    // The record at index, null when nothing is open or the index is out of range.
    const AirspaceRecord* GetRecord(int index) const;
    // The index of a record of the open file, -1 for anything else.
    int GetIndex(const AirspaceRecord* record) const;
    // Into out, the indexes of every record whose bounding box meets area (the sides count,
    // as GeoRectsOverlap counts them) and perhaps of a few others: the records a walk over the
    // whole table would find there, without the walk. The caller tests each one it visits.
    // Out has one bit per record of the open file (none when nothing is open).
    void FindBoxCandidates(const GeoRect& area, CBoxGrid::Candidates& out) const;
    // Whether drawing, the warning scan and the searches reach the records through the index
    // of their boxes (on by default); off, every record is a candidate and they walk the whole
    // table: the reference the index is compared with.
    void UseBoxIndex(bool on) { m_useGrid.store(on, std::memory_order_relaxed); }
    // The largest number of outline points of one record: the size a point array needs.
    std::uint32_t GetLargestPointCount() const { return m_header.largestPoints; }
    const AirspaceFileHeader& GetHeader() const { return m_header; }

    // ---- drawing (drawing half, live/airspace/gui) ----
    // Starts a drawing pass of the calling thread: selects the stock black brush into dc (when
    // given), keeps the profile and the map scale (the profile's own scale when mapScale is
    // negative and a profile is given). Precedes DrawTimed, DrawMarked and FindNear.
    void BeginDraw(plat::DC* dc, const CMapProfile* profile, double mapScale);
    // BeginDraw without a device context: a pass for FindNear and IsVisible alone.
    void BeginPass(const CMapProfile* profile, double mapScale);
    // Draws the visible records that overlap area from index cursor downwards, decrementing
    // the caller's cursor after each, for at most kDrawBudgetMs per call; the cursor becomes
    // -1 when nothing can be drawn (no file, no records, no pass). A pass starts with cursor =
    // GetCount() - 1 and calls again while the cursor is not negative; a cursor beyond the
    // table (left from another file) starts at its last record.
    void DrawTimed(plat::DC* dc, const GeoRect& area, const CMapProjection& projection, int& cursor,
                   std::vector<ScreenPoint>& points);
    // Draws every marked record that overlaps area in the warning pen; returns the lowest-index
    // one, or null.
    const AirspaceRecord* DrawMarked(plat::DC* dc, const GeoRect& area,
                                     const CMapProjection& projection,
                                     std::vector<ScreenPoint>& points);
    // The calling thread's pass: its map scale (kClosedMapScale without one) and profile.
    double GetMapScale() const;
    const CMapProfile* GetDrawProfile() const;

    // ---- queries ----
    // With an area: whether the record touches it (a corner inside the outline, a side
    // crossing it, or the box inside the area); no area counts as touching. With info, and
    // when touching, the info is filled (with distances when a state is given) and the result
    // is true. With neither info nor area the result is false.
    bool QueryRecord(const AirspaceRecord* record, AirspaceInfo* info, const GeoRect* area,
                     const CPlaneData* plane) const;
    // Every visible record, in index order, whose box overlaps the area (all with no area)
    // and which touches it: fills consecutive infos as far as the span reaches and returns the
    // number of hits (which may be more than were filled). Visibility is that of the calling
    // thread's pass; without a pass every record counts as visible.
    int FindNear(std::span<AirspaceInfo> infos, const GeoRect* area, const CPlaneData* plane) const;
    std::vector<AirspaceInfo> FindNear(const GeoRect* area, const CPlaneData* plane) const;
    // The outline test at (x, y) (longitude, latitude, radians): bit kHitInside when inside
    // (even-odd over the open chain of the outline; no closing edge is added), bit kHitCrossed
    // when the segment from (x, y) along (dx, dy) crosses an edge. distance, when given,
    // receives the distance to the nearest point of the outline in metres (1e20 x the earth
    // radius for an outline of fewer than two points).
    int HitTest(const AirspaceRecord* record, double x, double y, double dx, double dy,
                double* distance) const;
    // With the calling thread's pass: hidden when the profile hides deactivated airspaces and
    // the record is deactivated for today or always; otherwise visible when the zoom of its
    // visibility style is at least the map scale. Visible without a pass.
    bool IsVisible(const AirspaceRecord* record) const;
    // Style indexes 0-14 of a type byte: for drawing the type decides first; for visibility
    // and for the warning switches the class decides first, and a record of class 7 whose
    // type has no index is invisible (-1) but has warning index 14.
    static int DrawStyleIndex(std::uint8_t typeByte);
    static int VisibilityIndex(std::uint8_t typeByte);
    static int WarningIndex(std::uint8_t typeByte);

    // ---- deactivation words ----
    // The word of a record (0 for anything that is not a record of the open file).
    std::int32_t GetDeactivation(const AirspaceRecord* record) const;
    // value: a duration in seconds (from the airspace clock of now, an OLE date), or
    // kDeactivatedToday / kDeactivatedAlways. A marked record loses its mark. The user's
    // choice is written back to the disk before the call returns (so are those of
    // ClearDeactivations); the scan's marks are not waited for.
    void SetDeactivation(const AirspaceRecord* record, std::int32_t value, double now);
    // Every word to 0, except kDeactivatedAlways unless all is set.
    void ClearDeactivations(bool all);
    // For the warning scan: replaces the word when it still holds expected (true); otherwise
    // expected receives the word (false). Keeps the marked count in step.
    bool CompareExchangeDeactivation(const AirspaceRecord* record, std::int32_t& expected,
                                     std::int32_t desired);
    // Marks an active, unmarked record (word 0) with -now (-1 when the clock reads 0, so that a
    // mark is always negative): true when it marked it.
    bool MarkRecord(const AirspaceRecord* record, std::int32_t now);
    // Clears a mark: true when the record was marked.
    bool UnmarkRecord(const AirspaceRecord* record);
    // Number of records whose word is negative (counted when the file is opened: marks
    // survive in the file).
    std::int32_t GetMarkedCount() const { return std::max(0, m_markedCount.load()); }
    // The airspace seconds clock of an OLE date: the integer part of
    // ModFloor(t x 86400, 2147483646); 0 for a date that is not a finite number.
    static std::int32_t AirspaceClock(double oleDate);

    // ---- the warning scan (AirspaceWarnings.cpp) ----
    // Milliseconds of scanning one CheckWarnings call may use (checked before each record).
    static constexpr std::uint32_t kWarnBudgetMs = 54;
    // Decides, fix by fix, which airspace the glider is about to enter. plane: the target
    // thread's copy of the current aircraft state. Predicts the state AsWarnMeTime seconds
    // ahead, builds the search box around both positions (AsWarnMeDis wide) and the altitude
    // band around both altitudes (AsWarnMeAlt high), and examines records from where the
    // previous call stopped until the table ends or kWarnBudgetMs have passed: expired timed
    // deactivations end, airspaces of switched-off kinds or outside the band lose their mark,
    // an airspace whose outline the predicted path crosses or which lies closer than
    // AsWarnMeDis (the aircraft not inside) is marked (with the warning sound, once), any other
    // loses its mark. Returns the index of an airspace whose outline the path crosses closer
    // than AsWarnMeDis (the next call examines it again first), or -1: no file, no records, no
    // settings, warnings switched off (AirspaceShowWarnings), no known position, or nothing to
    // report in this call. The sweep's nearest airspace is kept (GetNearest) and starts over
    // with each sweep.
    int CheckWarnings(const CPlaneData& plane);
    // The record's limits overlap the current altitude band and its kind (class first) is
    // switched on in AsWarnings; false without settings.
    bool IsWarnType(const AirspaceRecord* record) const;
    // The index the next CheckWarnings call examines first (taken modulo the record count).
    std::uint32_t GetScanPosition() const { return m_scanPosition.load(std::memory_order_relaxed); }

    // ---- state of the warning scan ----
    struct Nearest {
        const AirspaceRecord* record = nullptr;
        double distance = UnknownValue; // metres
    };
    Nearest GetNearest() const { return m_nearest.Load(); }
    void SetNearest(const AirspaceRecord* record, double distance) {
        m_nearest.Store(Nearest{record, distance});
    }
    // The altitude band of the last scan, metres (unknown before the first and when closed;
    // -kNoLimit .. kNoLimit when the state told no altitude at all). Any thread may read it;
    // only the target thread's scan sets it (SetWarnBand is for tests).
    double GetWarnBandBottom() const { return m_band.Load().bottom; }
    double GetWarnBandTop() const { return m_band.Load().top; }
    // Both ends of one band, read whole (the two calls above may see two scans' bands).
    void GetWarnBand(double& bottom, double& top) const {
        const WarnBand band = m_band.Load();
        bottom = band.bottom;
        top = band.top;
    }
    void SetWarnBand(double bottom, double top) { m_band.Store(WarnBand{bottom, top}); }
    static constexpr double kNoLimit = 1e20;
    // The state the last scan predicted (the target thread's own).
    CPlaneData& PredictedState() { return m_predicted; }

    // ---- texts ----
    // text: the limit as published ("Ground", "1500MSL", "FL95", "Unlimited", "Notam"), in
    // feet or metres, whichever the value is round in; altitudeText: the altitude with its
    // unit for kinds 2 and 3. Both "---" for unknown kinds.
    void FormatLimit(std::wstring& text, std::wstring& altitudeText, int kind,
                     std::int32_t value) const;
    // The type's and the class's texts; empty for unknown values.
    static void FormatType(std::wstring& typeText, std::wstring& classText, std::uint8_t typeByte);
    // "Inside" for 0, else the distance with its unit.
    static std::wstring FormatHorizontalDistance(double distance);
    // "Unknown", "Below 300", "Above 120", "Inside".
    static std::wstring FormatVerticalDistance(double distance, bool withUnit);

    // The message of an open error: its text (from the string table, with the English
    // default) formatted with the file name and the id, e.g.
    // Failed to open file "demo.zmb" (45301)!
    static std::wstring OpenErrorText(int errorId, std::wstring_view fileName);

    // The live settings ("Settings") the store reads, null when none is registered.
    static const CSettings* GetSettings();
    // The settings' QNH correction in metres (0 without settings).
    static double GetQnhCorrection();

private:
    // One thread's drawing pass over the file that owner names.
    struct DrawPass {
        std::uint64_t owner = 0;
        const CMapProfile* profile = nullptr;
        double mapScale = kClosedMapScale;
    };

    // The calling thread's pass, whichever file it was begun on.
    static DrawPass& ThreadPass();
    // The calling thread's pass when it belongs to this container's current file, else null.
    const DrawPass* CurrentPass() const;
    void DrawRecord(const AirspaceRecord* record, plat::DC* dc, const CMapProjection& projection,
                    std::vector<ScreenPoint>& points, bool highlight, const DrawPass* pass,
                    const CSettings* settings) const;
    bool Touches(const AirspaceRecord* record, const GeoRect& area) const;
    // Calls visit(record) for each record FindNear reports, in index order.
    template <class F> void VisitNear(const GeoRect* area, F&& visit) const;
    void FillInfo(const AirspaceRecord* record, AirspaceInfo& info, const CPlaneData* plane) const;
    bool IsVisible(const AirspaceRecord* record, const DrawPass* pass) const;
    // The deactivation word of a record, null for anything else.
    std::uint8_t* WordOf(const AirspaceRecord* record) const;
    std::int32_t LoadWord(const std::uint8_t* word) const;
    std::int32_t ExchangeWord(std::uint8_t* word, std::int32_t value);
    bool CompareExchangeWord(std::uint8_t* word, std::int32_t& expected, std::int32_t desired);
    void NoteWordChange(std::int32_t before, std::int32_t after);
    void SyncWord(const std::uint8_t* word);
    void ResetFields();

    struct WarnBand {
        double bottom = UnknownValue;
        double top = UnknownValue;
    };
    bool IsWarnType(const AirspaceRecord* record, const WarnBand& band, const CSettings& settings,
                    double qnhCorrection) const;

    plat::SharedFileMap m_map;
    AirspaceFileHeader m_header;
    // The records' bounding boxes, so that drawing, the warning scan and the searches reach
    // only the records near their area. Built when a file is opened, cleared when it is
    // closed (the set of records changes only then), and only read in between.
    CBoxGrid m_grid;
    std::atomic<bool> m_useGrid{true};
    // The records the warning scan must examine wherever they lie: those whose word is a mark
    // or a deactivation until a time (which may run out); an active, unmarked record outside
    // its search box it leaves alone. One bit per record. Whoever writes such a word sets the
    // bit after writing it; only the scan clears a bit, and it reads the word after clearing,
    // so that a bit is never lost. A bit whose word no longer asks for it costs one look.
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_attention;
    std::size_t m_attentionWords = 0;
    static bool NeedsAttention(std::int32_t word) {
        return word < 0 || (word > 0 && word <= kDeactivatedUntilMax);
    }
    void FlagAttention(const AirspaceRecord* record);
    bool HasAttention(int index) const {
        return ((m_attention[static_cast<std::size_t>(index) / 64].load() >> (index % 64)) & 1) !=
               0;
    }
    // Clears the record's bit, then sets it again when its word (read after the clearing) asks
    // for it; the warning scan's own.
    void SettleAttention(int index);
    const std::uint8_t* m_table = nullptr; // the record table in the view
    AirspaceStream m_stream;
    double m_reciprocalScale = 0.0;
    double m_scale = 0.0;
    // Identifies the current file for the threads' drawing passes; renewed by Open and Close.
    std::atomic<std::uint64_t> m_passId;
    std::atomic<std::int32_t> m_markedCount{0};
    mutable std::mutex m_unalignedLock; // the unaligned deactivation words
    SeqLock<Nearest> m_nearest;
    SeqLock<WarnBand> m_band;
    // 32 bits, so that every record of a file with more than 65535 of them is reached.
    std::atomic<std::uint32_t> m_scanPosition{0};
    CPlaneData m_predicted;
};
