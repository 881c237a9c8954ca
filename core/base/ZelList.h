#pragma once

#include "core/base/ZelBase.h"

#include <cstddef>
#include <vector>

// Named array of object pointers. It owns the array, never the objects: destroying the
// list deletes nothing it points to. Base of the waypoint and route containers; three
// process-wide instances register every live lock, event and worker thread. Typed lists,
// and lists that own their elements, build on it: ZelTypedList.h, ZelOwningList.h.
class CZelList : public CZelBase {
public:
    using Compare = int (*)(const void* a, const void* b);

    explicit CZelList(std::wstring name = {}) : CZelBase(std::move(name)) {}
    ~CZelList() override = default;

    // Index of the first element equal to p, -1 when absent.
    int Find(const void* p) const;
    // Appends p unless it is already held.
    bool AddUnique(void* p);
    // Removes the first element equal to p (through RemoveAt).
    bool Remove(const void* p);
    // Sorts in place; the compare function gets the addresses of two elements
    // (pointer to pointer) and the order of equal elements is not kept.
    void Sort(Compare cmp);

    // The plain array operations, for subclasses and users.
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    void* GetAt(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    int Add(void* p) {
        m_items.push_back(p);
        return GetSize() - 1;
    }
    void InsertAt(int i, void* p);
    void** GetData() { return m_items.data(); }

    // Every way an element leaves the array or is overwritten: virtual, so that a list that
    // owns its elements deletes them also when it is changed through this class.
    virtual void SetAt(int i, void* p) { m_items.at(static_cast<std::size_t>(i)) = p; }
    virtual void RemoveAt(int i, int count = 1);
    virtual void SetSize(int n);
    virtual void RemoveAll() { m_items.clear(); }

private:
    std::vector<void*> m_items;
};

// The process-wide registries: every live lock, event and worker thread.
CZelList& CSList();
CZelList& EventList();
CZelList& ThreadList();

// Empties the three registries (deleting nothing); called once at start-up.
int ClearGlobalLists();
// The shutdown counterpart; nothing is left to do.
int GlobalListsDone();
