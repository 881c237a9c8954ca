#include "core/base/ZelList.h"

#include <algorithm>
#include <cstdlib>

int CZelList::Find(const void* p) const {
    auto it = std::find(m_items.begin(), m_items.end(), p);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CZelList::AddUnique(void* p) {
    if (Find(p) >= 0) {
        return false;
    }
    m_items.push_back(p);
    return true;
}

bool CZelList::Remove(const void* p) {
    const int i = Find(p);
    if (i < 0) {
        return false;
    }
    RemoveAt(i);
    return true;
}

void CZelList::Sort(Compare cmp) {
    if (m_items.size() < 2) {
        return;
    }
    std::qsort(m_items.data(), m_items.size(), sizeof(void*), cmp);
}

void CZelList::InsertAt(int i, void* p) {
    if (i < 0 || i > GetSize()) {
        return;
    }
    m_items.insert(m_items.begin() + i, p);
}

void CZelList::RemoveAt(int i, int count) {
    if (i < 0 || count < 0 || i + count > GetSize()) {
        return;
    }
    m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
}

void CZelList::SetSize(int n) {
    m_items.resize(static_cast<std::size_t>(std::max(n, 0)), nullptr);
    if (n == 0) {
        m_items.shrink_to_fit();
    }
}

// Function-local statics: constructed before first use by any global object, and
// destroyed after every object that registered during start-up.
CZelList& CSList() {
    static CZelList list(L"CSList");
    return list;
}

CZelList& EventList() {
    static CZelList list(L"EventList");
    return list;
}

CZelList& ThreadList() {
    static CZelList list(L"ThreadList");
    return list;
}

int ClearGlobalLists() {
    CSList().SetSize(0);
    EventList().SetSize(0);
    ThreadList().SetSize(0);
    return 1;
}

int GlobalListsDone() {
    return 1;
}
