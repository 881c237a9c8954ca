#include "app/FaiArea.h"

#include <atomic>
#include <utility>

CFaiArea::CFaiArea(std::wstring name) : CZelBase(std::move(name)) {}

void CFaiArea::SetFaiLeg(const GeoPoint& a, const GeoPoint& b, bool side) {
    m_p1 = side ? a : b;
    m_p2 = side ? b : a;
    m_smallCount = kNotComputed;
    m_largeCount = kNotComputed;
}

void CFaiArea::Clear() {
    m_smallCount = 0;
    m_largeCount = 0;
}

namespace {

std::atomic<bool> g_clearRequested{false};

} // namespace

void RequestFaiAreaClear() {
    g_clearRequested.store(true, std::memory_order_release);
}

CFaiArea& FaiArea() {
    static CFaiArea area;
    if (g_clearRequested.exchange(false, std::memory_order_acq_rel)) {
        area.Clear();
    }
    return area;
}
