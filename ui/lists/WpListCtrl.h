#pragma once

#include "live/state/PlaneData.h"
#include "ui/base/ZelListCtrl.h"

#include <string>
#include <vector>

class CWp;

// The list of every waypoint of "WpContainer": name, type icon, bearing, distance, arrival
// height and required glide ratio, computed live from the newest aircraft state while the
// rows are drawn. A tap on a column title sorts by it (a second tap reverses), typed letters
// find a waypoint by its name, and landable points can be coloured by whether they are within
// reach. Column order, widths and (on request) the sort key are kept in the settings group
// "DlgGoto".
//
// Attach with SubclassDlgItem(1061, dialog, CZelListCtrl::kSingleSel). User-interface thread.
class CWpListCtrl : public CZelListCtrl {
public:
    // Sort keys (negative: descending, tie-breaks included).
    static constexpr int kSortName = 0;
    static constexpr int kSortNameNoCase = 1;
    static constexpr int kSortType = 2;
    static constexpr int kSortCourse = 3;
    static constexpr int kSortDistance = 4;
    static constexpr int kSortArrival = 5;
    static constexpr int kSortGlideRatio = 6;
    static constexpr int kSortRefDistance = 99;
    static constexpr int kColumns = 6;

    CWpListCtrl();
    ~CWpListCtrl() override;

    // The direction the course key measures from (radians), for every list.
    static void SetReferenceCourse(double radians);
    static double GetReferenceCourse();

    void SetInitialName(std::wstring name);
    void SetColourByReachability(bool on);
    bool GetColourByReachability() const { return m_colourByReach; }
    void SetUseSavedSort(bool on);
    bool GetUseSavedSort() const;

    // Sorts the rows by key; the header arrow stays as it is.
    void Sort(int key, bool reselect);
    // Moves the header arrow to the key's column and sorts.
    void SetSortKey(int key);
    int GetSortKey() const;
    // Rebuilds the rows for the container as it is now and sorts them again.
    bool Fill(bool repaint);
    // Selects (and shows) the row of the initial name, else row 0.
    void SelectInitialRow();

    // Takes the waypoint of the selection mark; GetSelected reads what was taken.
    void UpdateSelected();
    CWp* GetSelected() const;
    // The waypoint of a row, nullptr for none.
    CWp* GetRowWaypoint(int row) const;

    bool HasPlaneData() const;
    const CPlaneData& PlaneData() const;
    // Sets the aircraft state the values are computed from (what the reader's message does).
    void SetPlaneData(const CPlaneData& data);

    // The text a cell shows (sub-item in table order) for a row, with the current state.
    std::wstring GetCellText(int row, int column);

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    void PreSubclassWindow() override;
    int MeasureItem() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;
    int FindItem(const std::wstring& typed, int startRow) override;
    // A title tap sorts by its column; a second tap on it reverses the order.
    bool OnColumnClick(int column) override;

private:
    void SetupColumns();
    std::vector<int> DefaultWidths() const;
    void OnSize();
    void SortRows();
    static std::wstring CellText(const CWp& wp, int column);
    void OnNewData(plat::WParam wParam, plat::LParam lParam);
    void OnDestroy();

    CPlaneData m_planeData;
    bool m_hasPlaneData = false;
    std::wstring m_initialName;
    std::vector<int> m_order;
    bool m_orderValid = true;
    int m_count = 0;
    int m_sortKey = 0;
    CWp* m_selected = nullptr;
    bool m_useSavedSort = false;
    bool m_colourByReach = false;
    plat::WindowHandle m_forward = plat::kNoWindow;
    bool m_registered = false;
    // The widths the columns were given by their shares, while they still have them.
    std::vector<int> m_defaultWidths;
};
