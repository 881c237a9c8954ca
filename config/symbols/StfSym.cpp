#include "config/symbols/StfSym.h"

#include "config/store/ZelConfig.h"

#include <cmath>

CStfSym::CStfSym(std::wstring name) : CMapSym(std::move(name), kIdStf) {
    m_anchor = kAnchorTopLeft;
    m_visible = false;
}

std::unique_ptr<CMapSym> CStfSym::CreateInstance() const {
    return std::make_unique<CStfSym>();
}

void CStfSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    if (const auto* stf = dynamic_cast<const CStfSym*>(&other)) {
        m_factor = stf->m_factor;
    }
}

void CStfSym::LoadRecord(CZelConfig& store) {
    CMapSym::LoadRecord(store);
    const double factor = store.GetContextDouble(L"Factor", m_factor);
    if (std::isfinite(factor) && factor >= kMinFactor && factor <= kMaxFactor) {
        m_factor = factor;
    }
}

bool CStfSym::SaveRecord(CZelConfig& store) const {
    bool ok = CMapSym::SaveRecord(store);
    ok = store.WriteContextDouble(L"Factor", m_factor) && ok;
    return ok;
}
