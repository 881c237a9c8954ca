#pragma once

#include "ui/base/ZelListCtrl.h"

#include <string>

class CTaskPoint;

// The points of the task being edited ("EditTask"), with an empty last row for appending.
// Rows are reordered by dragging one onto another.
class CTskListCtrl : public CZelListCtrl {
public:
    CTskListCtrl();
    ~CTskListCtrl() override;

    bool Fill(bool repaint);
    CTaskPoint* GetSelectedPoint() const;
    int GetLastSelection() const { return m_lastSelection; }

    // The letters typed on the selected row; selecting another row clears them.
    void SetTypedPrefix(std::wstring prefix);
    const std::wstring& GetTypedPrefix() const;
    void SetNoErase(bool on) { m_noErase = on; }
    bool GetNoErase() const { return m_noErase; }

    // What a row shows: the label (role, AAT marker and name, or the typed letters on the
    // focused row with the rest of the name apart, drawn in yellow), the leg's bearing and
    // length, the distance from the start and the time to get there at the MacCready speed.
    // Everything is empty for a row that holds no point.
    struct RowTexts {
        std::wstring label;
        std::wstring typedRest;
        std::wstring bearing;
        std::wstring leg;
        std::wstring total;
        std::wstring time;
    };
    RowTexts GetRowTexts(int row, bool focused) const;

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    void PreSubclassWindow() override;
    int MeasureItem() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;
    void OnItemMoved(int source, int target) override;

private:
    void SetupFonts();
    // The right edges of the number columns from the list's width.
    void UpdateEdges();
    // The list tells only its parent of selection changes, so the prefix is checked against
    // the selection whenever it is used and after every message the list handles.
    void ForgetPrefixOnNewSelection() const;

    bool m_noErase = false;
    mutable std::wstring m_typedPrefix;
    mutable int m_prefixRow = -1; // the selected row the prefix was typed on
    int m_lastSelection = -1;
    plat::Font m_normalFont;
    plat::Font m_boldFont;
    int m_bearingEdge = 100;
    int m_legEdge = 150;
    int m_totalEdge = 200;
    int m_rowHeight = 44;
    int m_normalH = 0; // height of "H" in each font
    int m_boldH = 0;
    int m_numberWidth = 0; // width of "9999km"
};
