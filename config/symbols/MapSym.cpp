#include "config/symbols/MapSym.h"

#include "config/store/ZelConfig.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

bool IsStorableOffset(int v) {
    return v >= -CMapSym::kMaxCoord && v <= CMapSym::kMaxCoord;
}

} // namespace

CMapSym::CMapSym(std::wstring name, int id) : CZelBase(std::move(name)), m_id(id) {}

std::unique_ptr<CMapSym> CMapSym::CreateInstance() const {
    return std::make_unique<CMapSym>();
}

std::unique_ptr<CMapSym> CMapSym::Clone() const {
    std::unique_ptr<CMapSym> copy = CreateInstance();
    if (copy) {
        copy->CopyFrom(*this);
    }
    return copy;
}

void CMapSym::GetCenter(ScreenPoint& center) const {
    center.x = ClampToInt((static_cast<std::int64_t>(m_rect.left) + m_rect.right) / 2);
    center.y = ClampToInt((static_cast<std::int64_t>(m_rect.top) + m_rect.bottom) / 2);
}

void CMapSym::Draw(plat::DC& /*dc*/, const CMapProfile& /*profile*/) {}

void CMapSym::Layout(plat::DC& /*dc*/, const CMapProfile& /*profile*/, int w, int h) {
    AttachToAnchor(w, h);
}

bool CMapSym::NeedsReset(std::uint32_t /*mask*/, const CMapProfile& /*profile*/,
                         int /*profileIndex*/) const {
    return false;
}

void CMapSym::Update(const TargetFix& /*plane*/, const CTargetData& /*target*/,
                     double /*mapAngle*/) {}

bool CMapSym::HitTest(const ScreenPoint& point, bool grow) {
    if (!m_visible || !m_clickable) {
        return false;
    }
    const std::int64_t g = grow ? kHitGrow : 0;
    return point.x >= m_rect.left - g && point.x < m_rect.right + g && point.y >= m_rect.top - g &&
           point.y < m_rect.bottom + g;
}

void CMapSym::MoveTo(int x, int y, int w, int h) {
    const std::int64_t width = static_cast<std::int64_t>(m_rect.right) - m_rect.left;
    const std::int64_t height = static_cast<std::int64_t>(m_rect.bottom) - m_rect.top;
    std::int64_t left = x;
    std::int64_t top = y;
    if (left < 0) {
        left = 0;
    }
    if (left + width > w) {
        left = w - width;
    }
    if (top < 0) {
        top = 0;
    }
    if (top + height > h) {
        top = h - height;
    }
    m_rect.left = ClampToInt(left);
    m_rect.top = ClampToInt(top);
    m_rect.right = ClampToInt(left + width);
    m_rect.bottom = ClampToInt(top + height);
    UpdateAnchorOffsets(m_rect.left, m_rect.top, w, h);
}

void CMapSym::SetAnchorFromPosition(int x, int y, int w, int h) {
    if (m_autoAnchor) {
        const std::int64_t width = static_cast<std::int64_t>(m_rect.right) - m_rect.left;
        const std::int64_t height = static_cast<std::int64_t>(m_rect.bottom) - m_rect.top;
        const bool right = w / 2 < x + width / 2;
        const bool lower = h / 2 < y + height / 2;
        m_anchor = (lower ? kAnchorBottomLeft : kAnchorTopLeft) + (right ? 1 : 0);
    }
    UpdateAnchorOffsets(x, y, w, h);
}

void CMapSym::AttachToAnchor(int w, int h) {
    std::int64_t left = m_rect.left;
    std::int64_t top = m_rect.top;
    if (m_anchor == kAnchorTopRight || m_anchor == kAnchorBottomRight) {
        left = static_cast<std::int64_t>(w) - m_anchorX;
    }
    if (m_anchor == kAnchorBottomLeft || m_anchor == kAnchorBottomRight) {
        top = static_cast<std::int64_t>(h) - m_anchorY;
    }
    const std::int64_t dx = left - m_rect.left;
    const std::int64_t dy = top - m_rect.top;
    m_rect.left = ClampToInt(left);
    m_rect.top = ClampToInt(top);
    m_rect.right = ClampToInt(m_rect.right + dx);
    m_rect.bottom = ClampToInt(m_rect.bottom + dy);
    MoveTo(m_rect.left, m_rect.top, w, h);
}

void CMapSym::UpdateAnchorOffsets(int x, int y, int w, int h) {
    const std::int64_t fromRight = static_cast<std::int64_t>(w) - x;
    const std::int64_t fromBottom = static_cast<std::int64_t>(h) - y;
    switch (m_anchor) {
    case kAnchorTopLeft:
        m_anchorX = x;
        m_anchorY = y;
        break;
    case kAnchorTopRight:
        m_anchorX = ClampToInt(fromRight);
        m_anchorY = y;
        break;
    case kAnchorBottomLeft:
        m_anchorX = x;
        m_anchorY = ClampToInt(fromBottom);
        break;
    case kAnchorBottomRight:
        m_anchorX = ClampToInt(fromRight);
        m_anchorY = ClampToInt(fromBottom);
        break;
    default:
        break;
    }
}

std::wstring CMapSym::GetSectionName() const {
    return CZelConfig::MapSymKey(m_id);
}

void CMapSym::GetSize(int& width, int& height) const {
    width = GetWidth();
    height = GetHeight();
}

bool CMapSym::IsPlaced() const {
    return m_rect.left != 0 || m_rect.top != 0 || m_rect.right != 0 || m_rect.bottom != 0;
}

bool CMapSym::IsAnchorValid() const {
    return !IsPlaced() || (m_anchorX >= 0 && m_anchorY >= 0);
}

bool CMapSym::IsStorableRect(const ScreenRect& rect) {
    return IsStorableOffset(rect.left) && IsStorableOffset(rect.top) &&
           IsStorableOffset(rect.right) && IsStorableOffset(rect.bottom) &&
           rect.left <= rect.right && rect.top <= rect.bottom;
}

void CMapSym::Load(CZelConfig& store, std::wstring_view section) {
    if (!m_persistent) {
        return;
    }
    store.GetStringIn(section, GetSectionName(), L"Name", GetName());
    LoadRecord(store);
    store.ResetContext();
}

bool CMapSym::Save(CZelConfig& store, std::wstring_view section) const {
    if (!m_persistent) {
        return true;
    }
    bool ok = store.WriteStringIn(section, GetSectionName(), L"Name", GetName());
    ok = SaveRecord(store) && ok;
    store.ResetContext();
    return ok;
}

void CMapSym::LoadRecord(CZelConfig& store) {
    const ScreenRect rect = store.GetContextRect(L"Rect", m_rect);
    if (IsStorableRect(rect)) {
        m_rect = rect;
    }
    const int anchor = store.GetContextInt(L"Anchor", m_anchor);
    if (anchor >= kAnchorTopLeft && anchor <= kAnchorBottomRight) {
        m_anchor = anchor;
    }
    const int anchorX = store.GetContextInt(L"AnchorX", m_anchorX);
    if (IsStorableOffset(anchorX)) {
        m_anchorX = anchorX;
    }
    const int anchorY = store.GetContextInt(L"AnchorY", m_anchorY);
    if (IsStorableOffset(anchorY)) {
        m_anchorY = anchorY;
    }
    m_visible = store.GetContextBool(L"Visible", m_visible);
    m_clickable = store.GetContextBool(L"Clickable", m_clickable);
    m_allowDrag = store.GetContextBool(L"AllowDrag", m_allowDrag);
    m_transparent = store.GetContextBool(L"Transparent", m_transparent);
}

bool CMapSym::SaveRecord(CZelConfig& store) const {
    bool ok = store.WriteContextRect(L"Rect", m_rect);
    ok = store.WriteContextInt(L"Anchor", m_anchor) && ok;
    ok = store.WriteContextInt(L"AnchorX", m_anchorX) && ok;
    ok = store.WriteContextInt(L"AnchorY", m_anchorY) && ok;
    ok = store.WriteContextBool(L"Visible", m_visible) && ok;
    ok = store.WriteContextBool(L"Clickable", m_clickable) && ok;
    ok = store.WriteContextBool(L"AllowDrag", m_allowDrag) && ok;
    ok = store.WriteContextBool(L"Transparent", m_transparent) && ok;
    return ok;
}

void CMapSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    SetName(other.GetName());
    m_id = other.m_id;
    m_rect = other.m_rect;
    m_anchor = other.m_anchor;
    m_autoAnchor = other.m_autoAnchor;
    m_anchorX = other.m_anchorX;
    m_anchorY = other.m_anchorY;
    m_visible = other.m_visible;
    m_allowDrag = other.m_allowDrag;
    m_transparent = other.m_transparent;
    m_clickable = other.m_clickable;
    m_persistent = other.m_persistent;
}

bool CMapSym::IsEqual(const CMapSym* other) const {
    if (other == nullptr) {
        return false;
    }
    return m_id == other->m_id && m_transparent == other->m_transparent &&
           m_allowDrag == other->m_allowDrag && m_clickable == other->m_clickable &&
           m_visible == other->m_visible;
}
