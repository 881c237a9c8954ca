#include "config/symbols/TaskSym.h"

#include "core/text/LoadStr.h"

CTaskSym::CTaskSym(std::wstring name) : CMapSym(std::move(name), kIdTask) {
    m_anchor = kAnchorTopRight;
    m_transparent = false;
}

std::unique_ptr<CMapSym> CTaskSym::CreateInstance() const {
    return std::make_unique<CTaskSym>();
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
