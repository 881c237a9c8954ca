#pragma once

#include "core/base/ZelList.h"

#include <algorithm>
#include <string>

// A CZelList whose elements are T pointers: the element operations take and give T*, so no
// caller casts. Like the list below it, it owns nothing (CZelOwningList does). The void*
// operations stay reachable through CZelList for code that handles any list.
template <class T> class CZelTypedList : public CZelList {
public:
    // Negative when a comes before b, 0 when either may come first, positive otherwise.
    using Compare = int (*)(const T* a, const T* b);

    explicit CZelTypedList(std::wstring name = {}) : CZelList(std::move(name)) {}

    T* At(int i) const { return static_cast<T*>(CZelList::GetAt(i)); }
    T* GetAt(int i) const { return At(i); }
    int Find(const T* p) const { return CZelList::Find(p); }
    bool Remove(const T* p) { return CZelList::Remove(p); }

    int Add(T* p) { return CZelList::Add(p); }
    bool AddUnique(T* p) { return CZelList::AddUnique(p); }
    void InsertAt(int i, T* p) { CZelList::InsertAt(i, p); }
    void SetAt(int i, T* p) { List().SetAt(i, p); }

    // Sorts in place by cmp; unlike CZelList::Sort, equal elements keep their order.
    template <class Cmp> void Sort(Cmp cmp) {
        void** first = GetData();
        std::stable_sort(first, first + GetSize(), [&cmp](const void* a, const void* b) {
            return cmp(static_cast<const T*>(a), static_cast<const T*>(b)) < 0;
        });
    }

private:
    // The void* form stays reachable through CZelList only.
    using CZelList::SetAt;

protected:
    // The list as its base, so that the typed SetAt reaches a derived list's version of the
    // virtual one (an owning list deletes the element it replaces).
    CZelList& List() { return *this; }
};
