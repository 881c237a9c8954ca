#pragma once

#include "config/symbols/PolySym.h"

#include <string>

// The final-glide bar (id 14) with up to six chevrons and three text lines beside it,
// attached to the top-left corner. The texts go to the left of the bar when the symbol lies
// in the right half of the window.
class CFinalGlideSym : public CPolySym {
public:
    CFinalGlideSym() : CFinalGlideSym(std::wstring(), nullptr) {}
    CFinalGlideSym(std::wstring name, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // x = left + Radius, or right - (BarWidth + 2) / 2 with the texts on the left; y = the
    // middle of the rectangle.
    void GetCenter(ScreenPoint& center) const override;
    // The polygon move, then TextOnLeft = left + width / 2 >= w / 2.
    void MoveTo(int x, int y, int w, int h) override;
    // The base copy; from another final-glide bar also its texts, chevrons, bar width and
    // text side.
    void CopyFrom(const CMapSym& other) override;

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
