#include "config/symbols/SymDef.h"

#include "core/text/LoadStr.h"
#include "core/text/StrList.h"

#include <atomic>

namespace {

std::atomic<SymDefFinder> g_finder{nullptr};

} // namespace

CSymDef::CSymDef(std::wstring name, int displayNameId, bool owned, double factorBase,
                 std::span<const SymPoint> points, std::wstring displayText)
    : CZelBase(std::move(name)), m_displayNameId(displayNameId),
      m_displayText(std::move(displayText)), m_owned(owned), m_factorBase(factorBase),
      m_points(points.begin(), points.end()) {}

std::wstring CSymDef::GetDisplayName() const {
    const std::wstring text = m_displayText.empty() ? GetName() : m_displayText;
    if (m_displayNameId <= 0) {
        return text;
    }
    return LoadStr(static_cast<unsigned int>(m_displayNameId), text.c_str());
}

void DeleteSymDefs(CSymDefSet& set) {
    for (int i = 0; i < set.GetSize(); ++i) {
        CSymDef* def = set.At(i);
        if (def != nullptr && def->IsOwned()) {
            delete def;
        }
    }
    set.RemoveAll();
}

CSymDef* FindSymDef(const CSymDefSet& set, std::wstring_view name, bool noFallback) {
    for (int i = 0; i < set.GetSize(); ++i) {
        CSymDef* def = set.At(i);
        if (def != nullptr && CStrList::EqualNoCase(def->GetName(), name)) {
            return def;
        }
    }
    if (noFallback || set.IsEmpty()) {
        return nullptr;
    }
    return set.At(0);
}

void SetSymDefFinder(SymDefFinder finder) {
    g_finder.store(finder);
}

const CSymDef* FindAnySymDef(std::wstring_view name) {
    const SymDefFinder finder = g_finder.load();
    return finder != nullptr ? finder(name) : nullptr;
}
