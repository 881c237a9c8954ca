#pragma once

#include "core/base/RecordPool.h"
#include "core/base/ZelTypedList.h"
#include "navdata/routes/Rte.h"

#include <memory>
#include <string>

class CWpContainer;

// The stored routes of the loaded waypoint file (the global "RteContainer", linked with
// "WpContainer" in both directions so that the two are read and written together; the driver
// host makes more for routes exchanged with a device). Like the waypoint container it holds
// pointers into a pool of routes made once per load: a route never moves, a removed one keeps
// its place, free for the next AddNew, and a pointer to a route stays valid until the next
// Reset, AllocSlots or FreeAll. Routes enter the list only through AddNew.
//
// Threads: loaded, edited and saved on the user-interface thread while the worker threads are
// paused; no lock of its own.
class CRteContainer : public CZelTypedList<CRte> {
public:
    // Routes of a pool when there are no live settings to say how many.
    static constexpr int kDefaultSlots = 10;
    // More routes than any file holds; a larger request is taken as this many, so that a
    // mistyped setting or a hostile file cannot claim all memory.
    static constexpr int kMaxSlots = 100000;
    // String 45481.
    static constexpr unsigned kFullPoolStringId = 45481;
    static constexpr wchar_t kFullPoolText[] = L"Cannot add new route. Please restart!";

    explicit CRteContainer(std::wstring name = L"RteContainer");
    ~CRteContainer() override;

    // The pool size that the live settings ask for (RteContainerSlots; 10 without settings):
    // the spare routes a load leaves for additions.
    static int SpareSlots();

    // An empty list with a fresh pool of RteContainerSlots routes (live settings; 10
    // without); drops the link to the waypoints.
    void Reset();
    // Every route goes (with its zones and own points); the list is empty and has no pool.
    void FreeAll() { AllocSlots(0); }
    // Empties the list and replaces the pool by n new routes (none for n <= 0). A pool that
    // cannot be had leaves no pool: every AddNew then reports a full pool. growBy is kept for
    // the callers that pass it; the pool never grows.
    void AllocSlots(int n, int growBy = -1);
    void FreeSlots() { AllocSlots(0); }
    int GetPoolSize() const { return m_pool.Size(); }
    bool HasFreeSlot() const { return GetCount() < m_pool.Size(); }

    // Links the waypoint container whose records the routes point to (not owned).
    void SetWpContainer(CWpContainer* waypoints) { m_waypoints = waypoints; }
    CWpContainer* GetWpContainer() const { return m_waypoints; }

    // A route from the pool appended to the list: a freed one first, else a fresh one. It
    // keeps its name and options; the caller fills it. With the pool full the user is told
    // "Cannot add new route. Please restart!" and the result is null.
    CRte* AddNew();
    // Removes count routes from index on (ignored outside the list): each is cleared and its
    // pool place is free again.
    void RemoveAt(int index, int count = 1) override;
    void RemoveAll() override;
    // Shrinks the list as RemoveAt does; growing would let in routes from outside the pool
    // and is ignored.
    void SetSize(int n) override;

    // The index of the first route of the list, other than that very route, that the route
    // finds equal (CRte::IsEqual); -1.
    int FindEqual(const CRte& route) const;
    // The list index of the route, -1.
    int IndexOf(const CRte* route) const { return Find(route); }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

private:
    using CZelTypedList<CRte>::Add;
    using CZelTypedList<CRte>::AddUnique;
    using CZelTypedList<CRte>::InsertAt;
    using CZelList::GetData;
    // A pointer from outside never replaces a pool route: ignored.
    void SetAt(int, void*) override {}

    CWpContainer* m_waypoints = nullptr;
    bool m_modified = false;
    CRecordPool<CRte, CRte::kFreeSlot> m_pool;
};
