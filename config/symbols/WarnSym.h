#pragma once

#include "config/style/StyleValues.h"
#include "config/symbols/MapSym.h"

#include <string>

// The warning bar across the top of the map (id 18), opaque, with two text lines on a fill
// colour. Hidden after loading until the map window shows a warning.
class CWarnSym : public CMapSym {
public:
    static constexpr Color kDefaultFillColor = 0x7FC0FF;

    CWarnSym() : CWarnSym(std::wstring()) {}
    explicit CWarnSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The fill, a two-pixel black frame, and the lines in the profile's "NavBoxLine1" and
    // "NavBoxLine2" fonts (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // As wide as the window and h1 + h2 + 4 high, with h1 and h2 the heights of "X" in the
    // "NavBoxLine1" and "NavBoxLine2" fonts; unplaced at (0, 0), anchor 0.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // The fonts bit with a changed "NavBoxLine1" font, or a "NavBoxLine2" font that differs
    // from the snapshot's (both without their colours).
    bool NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                    int profileIndex) const override;
    // Both lines emptied, the default fill colour, the base load, then hidden.
    void Load(CZelConfig& store, std::wstring_view section) override;
    // The base copy; from another warning bar also both lines and the fill colour.
    void CopyFrom(const CMapSym& other) override;

    void SetWarnLine1(std::wstring text) { m_warnLine1 = std::move(text); }
    const std::wstring& GetWarnLine1() const { return m_warnLine1; }
    void SetWarnLine2(std::wstring text) { m_warnLine2 = std::move(text); }
    const std::wstring& GetWarnLine2() const { return m_warnLine2; }
    void SetFillColor(Color color) { m_fillColor = color; }
    Color GetFillColor() const { return m_fillColor; }

private:
    std::wstring m_warnLine1;
    std::wstring m_warnLine2;
    Color m_fillColor = kDefaultFillColor;
};
