#pragma once

#include "config/symbols/MapSym.h"

#include <string>

// The simulator's steering arrow (id 1): a line from a start to an end point that the user
// drags to set the simulated course and speed. Not visible, draggable, clickable or stored
// by default. Its rectangle always spans both points with room for the texts beside the
// line.
class CSimArrowSym : public CMapSym {
public:
    CSimArrowSym() : CSimArrowSym(std::wstring()) {}
    explicit CSimArrowSym(std::wstring name);

    // Pixels between the line and its texts.
    static constexpr int kMargin = 2;

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The line from start to end in the black pen, with the course on its left and the speed
    // on its right, both running along it in the profile's "Symbols" font; a text longer than
    // the line is left out (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // Text height := the height of "H" in the "Symbols" font, margin := kMargin; the rectangle
    // keeps spanning the points (it is not attached to a corner).
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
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

    double GetMapAngle() const { return m_mapAngle; }
    double GetScreenCourse() const { return m_screenCourse; }
    double GetSpeed() const { return m_speed; }
    // The course (screen course + map angle) with the degree sign, and the speed ("%.0f").
    std::wstring CourseText() const;
    std::wstring SpeedText() const;
    // The line's length in pixels.
    double LineLength() const;

    // Direction of the texts along the line, tenths of a degree counter-clockwise from the
    // screen's x axis: (4500 - round(screen course x 1800 / pi)) modulo 3600, always within
    // 0 .. 3599 (a course beyond a turn included); 0 for a course that is not a number.
    static int TextEscapement(double screenCourse);
    // Top-left corner of a text tw pixels wide laid along a line of the given length from
    // start in direction escapement (tenths of a degree), n pixels to the line's left (negative:
    // to its right): along = (round(length) - tw) / 2, X = round(along cos e - n sin e),
    // Y = round(n cos e + along sin e), the corner (start x + X, start y - Y).
    static ScreenPoint TextOrigin(const ScreenPoint& start, double length, int textWidth, int n,
                                  int escapement);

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
    int m_margin = kMargin;
};
