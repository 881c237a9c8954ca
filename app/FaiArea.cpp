#include "app/FaiArea.h"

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

CFaiArea& FaiArea() {
    static CFaiArea area;
    return area;
}
