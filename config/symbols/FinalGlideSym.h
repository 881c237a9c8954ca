#pragma once

#include "config/symbols/PolySym.h"

#include <string>

// The final-glide bar (id 14) with up to six chevrons and three text lines beside it,
// attached to the top-left corner. The chevrons stand above the bar when the aircraft arrives
// above its glide to the target and below it when it arrives short, one per 5 % of the height
// the glide costs. The texts go to the left of the bar when the symbol lies in the right half
// of the window.
class CFinalGlideSym : public CPolySym {
public:
    // The size text used while neither a size text nor a first line is set.
    static constexpr std::wstring_view kDefaultSizeText = L"LINE1";
    // Most chevrons drawn: five and a flat bar.
    static constexpr int kMaxChevronsDrawn = 6;
    // Extra pixels of a hit test: around a bar thinner or lower than kHitMinSize, and with the
    // grow flag.
    static constexpr int kHitMinSize = 4;
    static constexpr int kHitGrowBar = 8;

    CFinalGlideSym() : CFinalGlideSym(std::wstring(), nullptr) {}
    CFinalGlideSym(std::wstring name, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // x = left + Radius, or right - (BarWidth + 2) / 2 with the texts on the left; y = the
    // middle of the rectangle.
    void GetCenter(ScreenPoint& center) const override;
    // Black bar, chevrons and the three lines (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // Size from the size text (the first line or kDefaultSizeText while empty) in the
    // profile's "Symbols" font, tw x th: half height E = BarWidth/14 + 2 th + 4, width
    // tw + 2 Radius + 5, height 2 E; unplaced, left-top (0, h/2 - E) with anchor 0.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // The fonts bit and a changed "Symbols" font (CPolySym::SymbolsFontChanged).
    bool NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                    int profileIndex) const override;
    // The lines and chevrons from the target (see the source).
    void Update(const TargetFix& plane, const CTargetData& target, double mapAngle) override;
    // Visible, clickable, with a shape: the bounding box of the bar's points (the rectangle
    // grown by kHitMinSize around a bar thinner or lower than that), grown by kHitGrowBar
    // with grow, must hold the point.
    bool HitTest(const ScreenPoint& point, bool grow) override;
    // The polygon move, then TextOnLeft = left + width / 2 >= w / 2.
    void MoveTo(int x, int y, int w, int h) override;
    // The base copy; from another final-glide bar also its texts, chevrons, bar width and
    // text side.
    void CopyFrom(const CMapSym& other) override;

    // The chevron count for an arrival altitude A above a target of elevation e from glide
    // altitude g: the integer part of 20 / D x A with D = (g - e) - A, the height the glide
    // costs; 0 when a value is unknown or D is 0. Limited to +-1000 (far more than are drawn).
    static int ChevronsFor(double arrival, double elevation, double glideAltitude);

    const std::wstring& GetSizeText() const { return m_sizeText; }
    void SetSizeText(std::wstring text) { m_sizeText = std::move(text); }
    const std::wstring& GetLine1() const { return m_line1; }
    const std::wstring& GetLine2() const { return m_line2; }
    const std::wstring& GetLine3() const { return m_line3; }
    void SetLines(std::wstring line1, std::wstring line2, std::wstring line3);
    int GetChevrons() const { return m_chevrons; }
    void SetChevrons(int chevrons) { m_chevrons = chevrons; }
    int GetBarWidth() const { return m_barWidth; }
    void SetBarWidth(int barWidth) { m_barWidth = barWidth; }
    bool IsTextOnLeft() const { return m_textOnLeft; }

private:
    std::wstring m_sizeText;
    std::wstring m_line1;
    std::wstring m_line2;
    std::wstring m_line3;
    int m_chevrons = 0;
    int m_barWidth = 0;
    bool m_textOnLeft = false;
};
