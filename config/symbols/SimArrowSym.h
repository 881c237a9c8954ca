#pragma once

#include "config/symbols/MapSym.h"

// The simulator's steering arrow (id 1): a line from a start to an end point that the user
// drags to set the simulated course and speed. Not visible, draggable, clickable or stored
// by default. Its rectangle always spans both points with room for the texts beside the
// line.
class CSimArrowSym : public CMapSym {
public:
    CSimArrowSym() : CSimArrowSym(std::wstring()) {}
    explicit CSimArrowSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The base copy; from another arrow also its points, values, text height and margin.
    void CopyFrom(const CMapSym& other) override;

    // Each setter recomputes the rectangle.
    void SetArrowStart(int x, int y);
    ScreenPoint GetArrowStart() const { return m_start; }
    void SetArrowEnd(int x, int y);
    ScreenPoint GetArrowEnd() const { return m_end; }
    // Map angle and screen course in radians, speed in m/s.
    void SetArrowValues(double mapAngle, double screenCourse, double speed);
    // Course = screen course + map angle, reduced by 2 pi while above 2 pi; and the speed.
    void GetArrowResult(double& course, double& speed) const;

    int GetTextHeight() const { return m_textHeight; }
    void SetTextHeight(int height);
    int GetMargin() const { return m_margin; }

private:
    // The normalised rectangle of start and end, grown by margin + text height + 1.
    void UpdateRect();

    ScreenPoint m_start;
    ScreenPoint m_end;
    double m_mapAngle = 0.0;
    double m_screenCourse = 0.0;
    double m_speed = 0.0;
    int m_textHeight = 0;
    int m_margin = 2;
};
