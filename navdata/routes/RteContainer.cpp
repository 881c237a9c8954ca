/*
 * Routes are handed out from a pool of fixed size, and the list holds pointers to those in use.
 * AddNew takes a record and appends it; RemoveAt clears the record, gives it back and closes the
 * gap in the list. Only AllocSlots changes the pool's size.
 */
#include "navdata/routes/RteContainer.h"

#include "config/settings/Settings.h"
#include "core/base/Installed.h"
#include "core/text/LoadStr.h"
#include "navdata/waypoints/WpMessages.h"

#include <algorithm>
#include <new>

int CRteContainer::SpareSlots() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->system.rteContainerSlots : kDefaultSlots;
}

CRteContainer::CRteContainer(std::wstring name) : CZelTypedList<CRte>(std::move(name)) {
    Reset();
}

CRteContainer::~CRteContainer() {
    FreeAll();
}

void CRteContainer::Reset() {
    m_waypoints = nullptr;
    m_modified = false;
    AllocSlots(SpareSlots());
}

void CRteContainer::AllocSlots(int n, int /*growBy*/) {
    // The list drops its pointers before their records go. The base version is called because the
    // override here would mark the container as modified.
    CZelList::RemoveAll();
    m_pool.Reset(n, kMaxSlots);
}

CRte* CRteContainer::AddNew() {
    CRte* route = HasFreeSlot() ? m_pool.Take() : nullptr;
    if (route == nullptr) {
        Installed<WpMessages>::Get().ShowError(LoadStr(kFullPoolStringId, kFullPoolText));
        return nullptr;
    }
    CZelList::Add(route);
    m_modified = true;
    return route;
}

void CRteContainer::RemoveAt(int index, int count) {
    // Subtracting avoids overflow in index + count. A range past the end removes nothing: with 5
    // routes, index 3 and count 3 is ignored.
    if (index < 0 || count <= 0 || index >= GetCount() || count > GetCount() - index) {
        return;
    }
    for (int i = index; i < index + count; ++i) {
        if (CRte* route = At(i)) {
            route->Clear();
            m_pool.Free(*route);
        }
    }
    CZelList::RemoveAt(index, count);
    m_modified = true;
}

void CRteContainer::RemoveAll() {
    if (GetCount() > 0) {
        RemoveAt(0, GetCount());
    }
}

void CRteContainer::SetSize(int n) {
    n = std::max(n, 0);
    if (n < GetCount()) {
        RemoveAt(n, GetCount() - n);
    }
}

int CRteContainer::FindEqual(const CRte& route) const {
    for (int i = 0; i < GetCount(); ++i) {
        const CRte* other = At(i);
        // The direction matters, as IsEqual skips whatever the given route lacks.
        if (other != nullptr && other != &route && route.IsEqual(*other)) {
            return i;
        }
    }
    return -1;
}
