#include "navdata/igc/Fixes.h"

#include "core/geo/Units.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const CFixRecord& EmptyFix() {
    static const CFixRecord empty = [] {
        CFixRecord fix;
        CFixes::InitFix(fix);
        return fix;
    }();
    return empty;
}

} // namespace

CFixes::CFixes(std::wstring name) : CZelBase(std::move(name)) {}

CFixes::~CFixes() = default;

void CFixes::InitFix(CFixRecord& fix) {
    fix = CFixRecord{};
    fix.lat = UnknownValue;
    fix.lon = UnknownValue;
    fix.pressAlt = static_cast<float>(UnknownValue);
    fix.gpsAlt = static_cast<float>(UnknownValue);
    fix.vario = static_cast<float>(UnknownValue);
    fix.groundSpeed = static_cast<float>(UnknownValue);
    fix.tas = static_cast<float>(UnknownValue);
    fix.heading = static_cast<float>(UnknownValue);
    fix.track = static_cast<float>(UnknownValue);
    fix.flags = CFixRecord::kNoValidity;
}

bool CFixes::AddFix(const CFixRecord& fix) {
    if (!(std::fabs(fix.lat) <= std::numbers::pi / 2) ||
        !(std::fabs(fix.lon) <= std::numbers::pi)) {
        return false;
    }
    if (m_count >= static_cast<int>(m_fixes.size())) {
        Grow();
    }
    m_fixes[static_cast<std::size_t>(m_count)] = fix;
    ++m_count;
    return true;
}

void CFixes::RemoveAt(int index) {
    if (index < 0 || index >= m_count) {
        return;
    }
    std::copy(m_fixes.begin() + index + 1, m_fixes.begin() + m_count, m_fixes.begin() + index);
    --m_count;
}

void CFixes::Reserve(int n) {
    m_count = 0;
    m_fixes.clear();
    m_fixes.shrink_to_fit();
    m_fixes.resize(static_cast<std::size_t>(std::max(n, 0)));
}

void CFixes::Grow() {
    m_fixes.resize(m_fixes.size() + kGrowBy);
}

void CFixes::RemoveAll() {
    m_count = 0;
    m_fixes.clear();
    m_fixes.shrink_to_fit();
}

const CFixRecord& CFixes::GetLast() const {
    return m_count > 0 ? m_fixes[m_count - 1] : EmptyFix();
}

const CFixRecord& CFixes::GetAt(int index) const {
    return (index >= 0 && index < m_count) ? m_fixes[static_cast<std::size_t>(index)] : EmptyFix();
}
