#pragma once

#include "config/symbols/PolySym.h"

#include <string>

// The wind arrow (id 13) with its direction/speed label below it, attached to the top-left
// corner. The arrow sits in the upper part of the rectangle, Radius pixels below its top.
class CWindSym : public CPolySym {
public:
    CWindSym() : CWindSym(std::wstring(), nullptr) {}
    CWindSym(std::wstring name, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // The middle of the rectangle's width, Radius below its top.
    void GetCenter(ScreenPoint& center) const override;
    // The base copy; from another wind arrow also its label and radius.
    void CopyFrom(const CMapSym& other) override;

    const std::wstring& GetLabel() const { return m_label; }
    void SetLabel(std::wstring label) { m_label = std::move(label); }
    // The arrow's half-extent as last laid out.
    int GetArrowRadius() const { return m_radius; }
    void SetArrowRadius(int radius) { m_radius = radius; }

private:
    std::wstring m_label;
    int m_radius = 0;
};
