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
    CZelList::RemoveAll();
    m_pool.reset();
    m_poolSize = 0;
    m_freshIndex = 0;
    m_freedCount = 0;
    if (n <= 0) {
        return;
    }
    n = std::min(n, kMaxSlots);
    m_pool.reset(new (std::nothrow) CRte[static_cast<std::size_t>(n)]);
    if (m_pool) {
        m_poolSize = n;
    }
}

CRte* CRteContainer::AddNew() {
    CRte* route = nullptr;
    if (HasFreeSlot()) {
        // Only a freed route sends the search through the handed-out ones.
        for (int i = 0; i < m_freshIndex && m_freedCount > 0 && route == nullptr; ++i) {
            CRte& record = m_pool[static_cast<std::size_t>(i)];
            if ((record.flags & CRte::kFreeSlot) != 0) {
                route = &record;
                --m_freedCount;
            }
        }
        if (route == nullptr && m_freshIndex < m_poolSize) {
            route = &m_pool[static_cast<std::size_t>(m_freshIndex++)];
        }
    }
    if (route == nullptr) {
        Installed<WpMessages>::Get().ShowError(LoadStr(kFullPoolStringId, kFullPoolText));
        return nullptr;
    }
    route->flags &= ~CRte::kFreeSlot;
    CZelList::Add(route);
    m_modified = true;
    return route;
}

void CRteContainer::RemoveAt(int index, int count) {
    if (index < 0 || count <= 0 || index >= GetCount() || count > GetCount() - index) {
        return;
    }
    for (int i = index; i < index + count; ++i) {
        if (CRte* route = At(i)) {
            route->Clear();
            route->flags |= CRte::kFreeSlot;
            ++m_freedCount;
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
        if (other != nullptr && other != &route && route.IsEqual(*other)) {
            return i;
        }
    }
    return -1;
}
