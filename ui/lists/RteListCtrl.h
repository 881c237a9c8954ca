#pragma once

#include "navdata/task/Task.h"
#include "ui/base/ZelListCtrl.h"

#include <string>

class CRte;

// The stored tasks (routes) of "RteContainer": each row shows the task's kind, the route's name
// and its turnpoints.
class CRteListCtrl : public CZelListCtrl {
public:
    CRteListCtrl();
    ~CRteListCtrl() override;

    bool Fill(bool repaint);
    CRte* GetSelectedRoute() const;

    // The route's turnpoints as a row shows them ("A- B- C"): takeoff and landing left out,
    // points without a name skipped.
    static std::wstring PointsText(const CRte& route);

protected:
    void PreSubclassWindow() override;
    int MeasureItem() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;

private:
    void SetupFonts();

    plat::Font m_normalFont;
    plat::Font m_smallFont;
    CTask m_copyTask;
    int m_rowHeight = 44;
    int m_normalLine = 0; // height of "Hg" in each font
    int m_smallLine = 0;
};
