#pragma once

#include "config/style/FillDesc.h"
#include "config/style/StyleValues.h"
#include "config/symbols/MapSym.h"
#include "core/types/Unknown.h"

#include <string>

// A navigation box (ids 20 to 60): a framed panel over the map that shows one flight figure
// in a title line (the symbol's name), a value line and a unit line. Attached to the
// bottom-left corner and not transparent by default.
class CNavBoxSym : public CMapSym {
public:
    // Value-line alignment.
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignCenter = 1;
    static constexpr int kAlignRight = 2;

    // Colours of a new box.
    static constexpr Color kDefaultFill = 0xFFFFFF;
    static constexpr Color kDefaultTitleFill = 0x000000;
    static constexpr Color kDefaultFntTitle = 0xFFFFFF;
    static constexpr Color kDefaultFntLine1 = 0x000000;
    static constexpr Color kDefaultFntLine2 = 0x000000;

    CNavBoxSym() : CNavBoxSym(std::wstring(), kIdNone, std::wstring(), 0, true) {}
    CNavBoxSym(std::wstring name, int id, std::wstring description, int descriptionId,
               bool visible);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // The base copy; from another box also its texts, kept value, description, lines, menu
    // id, alignment, fill colours and text colours.
    void CopyFrom(const CMapSym& other) override;

    // Frame and fill, title band, value line and unit line (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // Height: the title line (with 2 or more lines) plus one pixel, the value line and (with 3
    // lines) the unit line, each as high as its font's line; 2 pixels more for a box of the
    // value line alone. Width: the widest of title, size text and (with 3 lines) unit text;
    // the size text is taken from the value text at the first layout ("LINE1" without one).
    // While the map window exists and the task is not edited on it, the width is snapped to
    // the column grid (NavBoxGrid.h) of the virtual screen. An unplaced box goes to the
    // bottom-left corner. Texts are measured through MapSymDrawing.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // The nav-box bit, or the fonts bit with one of the three nav-box fonts of the profile
    // (colours aside) differing from that of the same profile in the snapshot "DlgSettings"
    // (any fonts change counts without a snapshot).
    bool NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                    int profileIndex) const override;
    // A hidden box that becomes visible while the map window exists (and the task is not
    // edited on it) moves off any box it would hide: laid out first when unplaced, it steps
    // from its own left-top to the right by a fifth of its width, or back to the left edge and
    // a fifth of its height up when it would pass the map window's right edge, until no other
    // visible box of its profile (the profile that holds it, else the current one) has its
    // left-top less than such a step away; it stops at the top edge.
    void SetVisible(bool visible) override;

    // The first visible navigation box of the profile's list other than this one whose
    // left-top lies less than dx across and dy up or down from (x, y); none otherwise.
    CMapSym* FindOverlapping(int x, int y, int dx, int dy, const CMapProfile& profile) const;

    // The value line (also the text that sizes the box at its first layout while no size
    // text is set) and the unit line.
    void SetValueText(std::wstring text) { m_valueText = std::move(text); }
    const std::wstring& GetValueText() const { return m_valueText; }
    void SetUnitText(std::wstring text) { m_unitText = std::move(text); }
    const std::wstring& GetUnitText() const { return m_unitText; }
    void SetSizeText(std::wstring text) { m_sizeText = std::move(text); }
    const std::wstring& GetSizeText() const { return m_sizeText; }
    // A figure the box carries from one update to the next, in SI units (the triangle box: the
    // largest triangle seen, metres); unknown at first, copied with the box, never stored.
    double GetKeptValue() const { return m_keptValue; }
    void SetKeptValue(double value) { m_keptValue = value; }

    // The long description of the lists: the text of the string id, else the built-in text.
    std::wstring GetDescription() const;
    const std::wstring& GetDescriptionText() const { return m_description; }
    int GetDescriptionId() const { return m_descriptionId; }

    // 1 value only, 2 title and value, 3 title, value and unit.
    int GetNumLines() const { return m_numLines; }
    // Values outside 1 .. 3 are ignored.
    void SetNumLines(int numLines);
    // The menu command run by a tap on the box; 0 none.
    int GetMenuId() const { return m_menuId; }
    void SetMenuId(int menuId) { m_menuId = menuId; }
    int GetAlignment() const { return m_alignment; }
    // Values outside 0 .. 2 are ignored.
    void SetAlignment(int alignment);

    // Box background (its brush fills the box) and title band (its pen also frames the box).
    CFillDesc& ColorFill() { return m_colorFill; }
    const CFillDesc& ColorFill() const { return m_colorFill; }
    CFillDesc& ColorTitleFill() { return m_colorTitleFill; }
    const CFillDesc& ColorTitleFill() const { return m_colorTitleFill; }
    Color GetColorFntTitle() const { return m_colorFntTitle; }
    void SetColorFntTitle(Color color) { m_colorFntTitle = color; }
    Color GetColorFntLine1() const { return m_colorFntLine1; }
    void SetColorFntLine1(Color color) { m_colorFntLine1 = color; }
    Color GetColorFntLine2() const { return m_colorFntLine2; }
    void SetColorFntLine2(Color color) { m_colorFntLine2 = color; }

    static bool IsNavBoxId(int id) { return id >= kIdNavBoxFirst && id <= kIdNavBoxLast; }

protected:
    // After the base's values: "NumLines", "MenuId", "Alignment", "ColorFill",
    // "ColorTitleFill", "ColorFntTitle", "ColorFntLine1", "ColorFntLine2" (ints). A fill
    // colour sets both its pen and its brush colour. A line count or alignment out of range
    // keeps the current one.
    void LoadRecord(CZelConfig& store) override;
    [[nodiscard]] bool SaveRecord(CZelConfig& store) const override;

private:
    std::wstring m_description;
    int m_descriptionId;
    int m_numLines = 3;
    int m_menuId = 0;
    int m_alignment = kAlignCenter;
    CFillDesc m_colorFill{kDefaultFill, 1};
    CFillDesc m_colorTitleFill{kDefaultTitleFill, 1};
    Color m_colorFntTitle = kDefaultFntTitle;
    Color m_colorFntLine1 = kDefaultFntLine1;
    Color m_colorFntLine2 = kDefaultFntLine2;
    std::wstring m_sizeText;
    std::wstring m_valueText;
    std::wstring m_unitText;
    double m_keptValue = UnknownValue;
};
