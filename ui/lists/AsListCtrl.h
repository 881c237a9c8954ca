#pragma once

#include "core/types/GeoPoint.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/AirspaceRecord.h"
#include "live/state/PlaneData.h"
#include "platform/gui/draw/Font.h"
#include "ui/base/ZelListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

// The airspaces at a point of the map, four lines per airspace: name (with "OFF" when it is
// switched off), type with the upper limit, class with the lower limit, and the horizontal and
// vertical distances from the aircraft. The user marks the selected airspace to be switched
// off for today or for ever; the marks reach "AirspaceContainer" only with ApplyDeactivations,
// so that a cancelled sheet leaves the store as it was.
//
// Attach (a single-selection SubclassDlgItem). User-interface thread.
class CAsListCtrl : public CZelListCtrl {
public:
    static constexpr std::int32_t kDeactivateAlways = kDeactivatedAlways; // 0x7fffffff
    static constexpr std::int32_t kDeactivateToday = kDeactivatedToday;   // 0x7ffffffe
    static constexpr unsigned kOffId = 45261;
    static constexpr unsigned kDistId = 45324;
    static constexpr unsigned kVertDistId = 45325;

    CAsListCtrl();
    ~CAsListCtrl() override;

    // The list in the place of the dialog's ListView control `id`, single selection.
    bool Attach(int id, plat::Dialog& dialog) { return SubclassDlgItem(id, dialog, kSingleSel); }

    // Lists the airspaces of "AirspaceContainer" at the point (radians); plane: the aircraft
    // state the distances are measured from (null: distances unknown). The first row is
    // selected.
    void Fill(const GeoPoint& point, const CPlaneData* plane);
    // Marks the row of the selection mark with a deactivation value (kDeactivateToday or
    // kDeactivateAlways) and repaints; nothing without a selected row.
    void SetSelectedDeactivation(std::int32_t value);
    // Writes the rows marked today or always into the store; deactivations made elsewhere
    // (timed ones) are not written again.
    void ApplyDeactivations();

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The airspace of a row (null for no such row).
    const AirspaceInfo* GetRow(int row) const;
    // The four text lines a row shows ("OFF" after the name when it is switched off).
    std::vector<std::wstring> GetRowLines(int row) const;

protected:
    void PreSubclassWindow() override;
    int MeasureItem() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;

private:
    void SetupFonts();
    static CAirspaceContainer* Container();

    plat::Font m_font;
    plat::Font m_boldFont;
    std::vector<AirspaceInfo> m_rows;
    int m_scrollBarWidth = 0;
    int m_column2 = 150;
    int m_column3 = 200;
    int m_rowHeight = -1;
};
