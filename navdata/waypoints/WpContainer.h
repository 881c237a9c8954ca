#pragma once

#include "core/base/RecordPool.h"
#include "core/base/ZelTypedList.h"
#include "core/types/GeoPoint.h"
#include "navdata/target/GlideFigures.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TargetFix.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpGrid.h"
#include "navdata/waypoints/WpNameRules.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CMapProfile;
class CMapProjection;
class CRteContainer;
class CStrBuffer;
class CWriteBuffer;
namespace plat {
class DC;
}

// The waypoints of the loaded waypoint file (the global "WpContainer"; the driver host makes
// more for waypoints exchanged with a device). The list holds pointers into a pool of records
// made once per load, so that no record moves or dies while the map, the lists and the target
// thread point at it: a pointer to a waypoint stays valid until the next Reset, AllocSlots or
// FreeAll. A removed record keeps its place in the pool, free for the next AddNew. Records
// enter the list only through AddNew.
//
// The container finds waypoints by name and by proximity, sorts them, recomputes their
// navigation values in time slices and draws their symbols and labels on the map (the drawing
// half, navdata/waypoints/gui).
//
// Threads: the user-interface thread loads, edits and saves the container while the worker
// threads are paused. The target thread runs UpdateNavValuesSliced, the draw thread
// SelectVisible, SortByDistance and the drawing; the navigation values they share are read
// whole through each record's sequence lock (CWp), the rest stays put while they run.
//
// The map finds the waypoints of its view through a grid of their positions (CWpGrid), so that
// its work follows what is on the screen, not the size of the file. Every edit of the list
// counts as a change (AddNew, RemoveAt, RemoveAll, SetSize, the sorts, a read, AllocSlots);
// an edit of a record in place is told by SetModified(true), as every editor does. The first
// reader after a change makes the grid again.
class CWpContainer : public CZelTypedList<CWp> {
public:
    // Records of a pool when there are no live settings to say how many.
    static constexpr int kDefaultSlots = 50;
    // More records than any waypoint file holds; a larger pool is taken as this many, so that
    // a mistyped setting or a hostile file cannot claim all memory.
    static constexpr int kMaxSlots = 1000000;
    // The sliced navigation update stops after this much time (ms) and resumes where it stopped.
    static constexpr std::uint32_t kNavSliceMs = 549;
    // The map drawing stops after this much time (ms) and resumes where it stopped.
    static constexpr std::uint32_t kDrawSliceMs = 51;
    // The map scale before the first SelectVisible (metres across the screen).
    static constexpr double kDefaultLabelScale = 200000.0;
    // String 45480.
    static constexpr unsigned kFullPoolStringId = 45480;
    static constexpr wchar_t kFullPoolText[] = L"Cannot add new waypoint. Please restart!";

    // String-table ids of the file errors (their texts: FileErrorText).
    static constexpr int kErrorOpen = 45301;         // cannot be read or created
    static constexpr int kErrorScan = 45302;         // no header line
    static constexpr int kErrorEmpty = 45303;        // no waypoint line
    static constexpr int kErrorParse = 45304;        // the parsed lines cannot be walked
    static constexpr int kErrorMissing = 45305;      // no such file
    static constexpr int kErrorNotSupported = 45315; // neither .zmp nor .xml
    static constexpr int kErrorSave = 45316;         // written, but not stored whole

    explicit CWpContainer(std::wstring name = L"WpContainer");
    ~CWpContainer() override;

    // The pool size that the live settings ask for (WpContainerSlots; 50 without settings):
    // the spare records a load leaves for additions.
    static int SpareSlots();
    // "Failed to open file "<path>" (45301)!" and the others, by id, in the active language.
    static std::wstring FileErrorText(int error, std::wstring_view path);

    // An empty list with a fresh pool of WpContainerSlots records (live settings; 50 without);
    // drops the string block, the route link and the drawing state.
    void Reset();
    // Every record and the string block go; the list is empty and has no pool.
    void FreeAll();
    // Links the route container read and written together with these waypoints (not owned).
    void SetRteContainer(CRteContainer* routes) { m_routes = routes; }
    CRteContainer* GetRteContainer() const { return m_routes; }
    // Takes over the string block that the records' shared texts lie in.
    void SetStrings(std::unique_ptr<CStrBuffer> strings);
    CStrBuffer* GetStrings() const { return m_strings.get(); }

    // Empties the list and replaces the pool by n new records (none for n <= 0). A pool that
    // cannot be had leaves no pool: every AddNew then reports a full pool. growBy is kept for
    // the callers that pass it; the pool never grows.
    void AllocSlots(int n, int growBy = -1);
    void FreeSlots() { AllocSlots(0); }
    int GetPoolSize() const { return m_pool.Size(); }
    bool HasFreeSlot() const { return GetCount() < m_pool.Size(); }

    // A record from the pool appended to the list: a freed one first, else a fresh one. It
    // keeps whatever it held; the caller fills it. With the pool full the user is told
    // "Cannot add new waypoint. Please restart!" and the result is null.
    CWp* AddNew();
    // Removes count records from index on (ignored outside the list): their texts go and
    // their pool places are free again.
    void RemoveAt(int index, int count = 1) override;
    // Removes every record.
    void RemoveAll() override;
    // Shrinks the list as RemoveAt does; growing would let in records from outside the pool
    // and is ignored.
    void SetSize(int n) override;

    // The list index of the record, -1.
    int IndexOf(const CWp* wp) const { return Find(wp); }
    // The first waypoint whose name equals the text ignoring case; null.
    CWp* FindByName(std::wstring_view text) const;
    // (index + step + count) mod count; 0 for an empty list.
    int WrapIndex(int index, int step) const;
    // By name, ascending, ignoring case.
    void SortByName();
    // Sorts the list by cmp (equal elements keep their order).
    template <class Cmp> void Sort(Cmp cmp) {
        CZelTypedList<CWp>::Sort(cmp);
        Changed();
    }
    // Sorts the first count entries of order (list indexes; made 0, 1, 2 ... one per pool
    // record when it is empty or of another size) by descending distance: walked from the
    // last entry down it visits the nearest waypoints first, and those whose distance is
    // unknown last. Indexes outside the list move behind the sorted part.
    void SortByDistance(std::vector<int>& order) const;
    // The list indexes of the waypoints inside the box (edges excluded) in the order
    // SortByDistance gives them: the nearest last, those of unknown distance first. The order
    // replaces what order held.
    void SortByDistance(const GeoRect& box, std::vector<int>& order) const;
    // The list indexes of the waypoints inside the box (edges excluded), ascending.
    void IndexesInBox(const GeoRect& box, std::vector<int>& out) const;
    // The list index of the waypoint nearest to the position (radians) within radius metres,
    // only airfields with airfieldsOnly; the first of equal distances; -1 for none.
    int FindNearest(double lon, double lat, double radius, bool airfieldsOnly) const;
    // True when a waypoint lies in the box, edges included.
    bool AnyInBox(const GeoRect& box) const;

    // Recomputes the navigation values of as many waypoints as fit in 549 ms, from the last
    // list entry down, resuming where the previous call stopped; after the first entry the
    // next call starts again at the last. The polar is the live working polar, or the one
    // given.
    void UpdateNavValuesSliced(const TargetFix& fix);
    void UpdateNavValuesSliced(const TargetFix& fix, const GlidePolar& polar);
    // The list index the next sliced update starts at.
    int GetNavIndex() const { return m_navIndex; }

    // ---- map drawing (draw thread) ----
    // Stores the map profile (null: nothing is drawn), and with a profile the map scale (a
    // negative one takes the profile's), the map rotation and the number of waypoints inside
    // the box (edges excluded).
    void SelectVisible(const GeoRect& box, const CMapProfile* profile, double scale,
                       double rotation);
    int GetVisibleCount() const { return m_visibleCount; }
    const CMapProfile* GetProfile() const { return m_profile; }
    double GetLabelScale() const { return m_labelScale; }
    double GetMapRotation() const { return m_mapRotation; }
    // Symbols, and labels of the name, code and elevation kinds, of the waypoints inside the
    // box, from index down (the caller starts at count - 1 and calls again while index is not
    // negative); stops after 51 ms. Nothing without a profile from SelectVisible.
    void DrawWaypoints(plat::DC& dc, const GeoRect& box, const CMapProjection& projection,
                       int& index) const;
    // Labels of every kind, with the reachability boxes, through the order of SortByDistance
    // (nearest first) when one is given, else by list index; index runs down as above.
    void DrawLabels(plat::DC& dc, const GeoRect& box, const CMapProjection& projection,
                    const CMapProfile& profile, int& index, const std::vector<int>* order) const;

    // ---- devices ----
    CWpNameRules& NameRules() { return m_nameRules; }
    const CWpNameRules& NameRules() const { return m_nameRules; }
    // Asks whether to go on when the list exceeds the device's number of waypoints, the linked
    // routes its number of routes, or a route its number of points per route (the first such
    // route), then runs CheckDeviceName over every waypoint with one answer that starts as
    // Yes. False when the user said No or Cancel.
    bool CheckDeviceLimits();
    // Makes the record's name (code when the rules use codes) fit the rules: a change beyond
    // case is asked for while answer is Yes or No (the question dialog's answer replaces it);
    // with Yes or Yes to all the new text replaces the old one.
    void CheckDeviceName(const CWpNameRules& rules, CWp& wp, int& answer);

    // ---- files: the zmp text (WpZmpFile.cpp) and the XML file (WpXmlFile.cpp) ----
    // Every read gives the container a fresh pool (old records die: pointers into the pool go
    // stale) and, when a route container is linked, gives it a fresh pool too and fills it
    // with the file's routes. A failed read leaves empty lists with spare pools. Saves replace
    // the file as a whole (temporary file and rename): a failed save leaves the old file, and
    // the modified flags stay set until a file was stored whole. error gets a string-table id
    // (kError...) on failure.

    // Reads a ".zmp" or ".xml" file (by the extension, any case; 45315 for another, 45305 for
    // a missing file, both leaving the container as it was), then sorts the list by name.
    [[nodiscard]] bool Load(const std::wstring& path, int& error);
    // Writes the file by its extension when this container or the linked route container was
    // modified; true without writing otherwise.
    [[nodiscard]] bool Save(const std::wstring& path, int& error);
    // The zmp text of the file at path, or of the memory block when data is given.
    [[nodiscard]] bool ReadZmp(const std::wstring& path, int& error, const void* data = nullptr,
                               int length = 0);
    // The zmp text of a memory block (from a driver); false at once for no data.
    [[nodiscard]] bool LoadZmpFromBuffer(const void* data, int length, int& error);
    [[nodiscard]] bool SaveZmp(const std::wstring& path, int& error);
    // The header, the waypoint lines and the related tasks into an open buffer (a memory block
    // for a driver), then both containers count as saved. False when the buffer failed.
    bool WriteZmp(CWriteBuffer& buffer);
    [[nodiscard]] bool LoadXml(const std::wstring& path, int& error);
    [[nodiscard]] bool SaveXml(const std::wstring& path, int& error);
    // The errno of the last save that failed (ENOSPC, EACCES, EFBIG ...), 0 after a success:
    // the reason to tell the user with the message.
    int GetLastSaveErrno() const { return m_lastSaveErrno; }

    bool IsModified() const { return m_modified; }
    // true also tells that records may have moved: the map's grid is made again.
    void SetModified(bool modified) {
        m_modified = modified;
        if (modified) {
            Changed();
        }
    }
    // Counts up with every change of the list or of a position (see above).
    std::uint64_t GetChangeCount() const { return m_changes.load(std::memory_order_acquire); }

    // The target record of this container ("TargetData").
    CTargetData& Target() { return m_target; }
    const CTargetData& Target() const { return m_target; }

private:
    // Records come only from the pool: the base's ways to put a pointer in are closed.
    using CZelTypedList<CWp>::Add;
    using CZelTypedList<CWp>::AddUnique;
    using CZelTypedList<CWp>::InsertAt;
    using CZelList::GetData;
    // A pointer from outside never replaces a pool record: ignored.
    void SetAt(int, void*) override {}

    // Empties the texts of a record going back to the pool.
    static void Release(CWp& wp);
    // The record as a pool makes it: no texts, style 0, every number unknown, no flags.
    static void MakeFresh(CWp& wp);
    // The readers' start: a fresh pool of the spare size for the waypoints (the string block
    // gone) and, when linked, for the routes.
    void StartRead();
    // The readers' way in: the next never-used pool record, not in the list; null when the
    // pool is spent. Accept appends it; a record not accepted is the next one handed out.
    CWp* NextFresh();
    void Accept(CWp& wp);
    // Both containers count as saved.
    void MarkSaved();
    // The zmp text without touching the modified flags.
    void WriteZmpText(CWriteBuffer& buffer) const;
    bool Inside(const CWp& wp, const GeoRect& box) const;
    // The list or a position changed: the grid is out of date.
    void Changed() { m_changes.fetch_add(1, std::memory_order_acq_rel); }
    // The grid of the list as it is now, made here when the list changed since the last one.
    std::shared_ptr<const CWpGrid> Grid() const;

    std::unique_ptr<CStrBuffer> m_strings;
    CRteContainer* m_routes = nullptr;
    bool m_modified = false;
    CWpNameRules m_nameRules;
    CRecordPool<CWp, CWp::kFreeSlot> m_pool;
    int m_lastSaveErrno = 0;
    // Written by the draw thread's SelectVisible while the map window draws the labels on the
    // user-interface thread: each value is read whole.
    std::atomic<const CMapProfile*> m_profile{nullptr};
    std::atomic<double> m_labelScale{kDefaultLabelScale};
    std::atomic<double> m_mapRotation{0.0};
    std::atomic<int> m_visibleCount{0};
    int m_navIndex = 0;
    CTargetData m_target;
    std::atomic<std::uint64_t> m_changes{0};
    // The draw thread and the map window may both want a new grid after an edit: the first
    // makes it under this lock, the other waits for it. Otherwise the lock is held only to
    // copy the pointer; a reader keeps its copy alive for as long as it walks the grid.
    mutable std::mutex m_gridMx;
    mutable std::shared_ptr<const CWpGrid> m_grid;
    mutable std::uint64_t m_gridChanges = 0;
};
