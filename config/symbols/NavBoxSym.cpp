#include "config/symbols/NavBoxSym.h"

#include "config/store/ZelConfig.h"
#include "core/text/LoadStr.h"

namespace {

// A colour as an int of the store.
std::int32_t ColorInt(Color color) {
    return static_cast<std::int32_t>(color);
}

} // namespace

CNavBoxSym::CNavBoxSym(std::wstring name, int id, std::wstring description, int descriptionId,
                       bool visible)
    : CMapSym(std::move(name), id), m_description(std::move(description)),
      m_descriptionId(descriptionId) {
    m_anchor = kAnchorBottomLeft;
    m_transparent = false;
    m_visible = visible;
}

std::unique_ptr<CMapSym> CNavBoxSym::CreateInstance() const {
    return std::make_unique<CNavBoxSym>();
}

std::wstring CNavBoxSym::GetDescription() const {
    if (m_descriptionId <= 0) {
        return m_description;
    }
    return LoadStr(static_cast<unsigned int>(m_descriptionId), m_description.c_str());
}

void CNavBoxSym::SetNumLines(int numLines) {
    if (numLines >= 1 && numLines <= 3) {
        m_numLines = numLines;
    }
}

void CNavBoxSym::SetAlignment(int alignment) {
    if (alignment >= kAlignLeft && alignment <= kAlignRight) {
        m_alignment = alignment;
    }
}

void CNavBoxSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    if (const auto* box = dynamic_cast<const CNavBoxSym*>(&other)) {
        m_sizeText = box->m_sizeText;
        m_valueText = box->m_valueText;
        m_unitText = box->m_unitText;
        m_description = box->m_description;
        m_descriptionId = box->m_descriptionId;
        m_numLines = box->m_numLines;
        m_menuId = box->m_menuId;
        m_alignment = box->m_alignment;
        m_colorFill.CopyFrom(box->m_colorFill);
        m_colorTitleFill.CopyFrom(box->m_colorTitleFill);
        m_colorFntTitle = box->m_colorFntTitle;
        m_colorFntLine1 = box->m_colorFntLine1;
        m_colorFntLine2 = box->m_colorFntLine2;
    }
}

void CNavBoxSym::LoadRecord(CZelConfig& store) {
    CMapSym::LoadRecord(store);
    SetNumLines(store.GetContextInt(L"NumLines", m_numLines));
    m_menuId = store.GetContextInt(L"MenuId", m_menuId);
    SetAlignment(store.GetContextInt(L"Alignment", m_alignment));
    const auto fill = static_cast<Color>(
        store.GetContextInt(L"ColorFill", ColorInt(m_colorFill.GetBrushColor())));
    m_colorFill.SetColor(fill);
    const auto titleFill = static_cast<Color>(
        store.GetContextInt(L"ColorTitleFill", ColorInt(m_colorTitleFill.GetBrushColor())));
    m_colorTitleFill.SetColor(titleFill);
    m_colorFntTitle =
        static_cast<Color>(store.GetContextInt(L"ColorFntTitle", ColorInt(m_colorFntTitle)));
    m_colorFntLine1 =
        static_cast<Color>(store.GetContextInt(L"ColorFntLine1", ColorInt(m_colorFntLine1)));
    m_colorFntLine2 =
        static_cast<Color>(store.GetContextInt(L"ColorFntLine2", ColorInt(m_colorFntLine2)));
}

bool CNavBoxSym::SaveRecord(CZelConfig& store) const {
    bool ok = CMapSym::SaveRecord(store);
    ok = store.WriteContextInt(L"NumLines", m_numLines) && ok;
    ok = store.WriteContextInt(L"MenuId", m_menuId) && ok;
    ok = store.WriteContextInt(L"Alignment", m_alignment) && ok;
    ok = store.WriteContextInt(L"ColorFill", ColorInt(m_colorFill.GetBrushColor())) && ok;
    ok = store.WriteContextInt(L"ColorTitleFill", ColorInt(m_colorTitleFill.GetBrushColor())) && ok;
    ok = store.WriteContextInt(L"ColorFntTitle", ColorInt(m_colorFntTitle)) && ok;
    ok = store.WriteContextInt(L"ColorFntLine1", ColorInt(m_colorFntLine1)) && ok;
    ok = store.WriteContextInt(L"ColorFntLine2", ColorInt(m_colorFntLine2)) && ok;
    return ok;
}
