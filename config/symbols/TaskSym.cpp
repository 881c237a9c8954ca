#include "config/symbols/TaskSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/SymbolFonts.h"
#include "core/base/Installed.h"
#include "core/text/LoadStr.h"

#include <algorithm>

CTaskSym::CTaskSym(std::wstring name) : CMapSym(std::move(name), kIdTask) {
    m_anchor = kAnchorTopRight;
    m_transparent = false;
}

std::unique_ptr<CMapSym> CTaskSym::CreateInstance() const {
    return std::make_unique<CTaskSym>();
}

void CTaskSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CTaskSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    const plat::Size text = MeasureLayoutText(dc, profile, CMapProfile::kFontSymbols, kSizeText);
    const int tw = text.cx;
    const int th = text.cy;
    const bool placed = IsPlaced();
    if (!placed) {
        m_rect.left = std::clamp(w - tw - 15, -kMaxCoord, kMaxCoord);
        m_rect.top = std::clamp(h / 2 - th - 2, -kMaxCoord, kMaxCoord);
        m_anchor = kAnchorTopRight;
    }
    m_rect.right = m_rect.left + tw + 10;
    m_rect.bottom = m_rect.top + 2 * (th + 2);
    if (!placed) {
        // The base step attaches the rectangle to its corner by these offsets.
        UpdateAnchorOffsets(m_rect.left, m_rect.top, w, h);
    }
    CMapSym::Layout(dc, profile, w, h);
}

bool CTaskSym::NeedsReset(std::uint32_t mask, const CMapProfile& profile, int profileIndex) const {
    return SymbolFontChanged(mask, profile, profileIndex, CMapProfile::kFontSymbols, true);
}

void CTaskSym::Load(CZelConfig& store, std::wstring_view section) {
    m_label = LoadStr(45197, L"Start");
    m_time = L"--:--:--";
    CMapSym::Load(store, section);
    m_visible = false;
}

void CTaskSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    if (const auto* task = dynamic_cast<const CTaskSym*>(&other)) {
        m_label = task->m_label;
        m_time = task->m_time;
    }
}
