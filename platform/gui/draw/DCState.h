#pragma once

#include "platform/gui/draw/DC.h"

namespace plat {

// Puts back, when it goes out of scope, what drawing code changes in a caller's device
// context: pen, brush, font, text colour, background colour and background mode.
class DCState {
public:
    explicit DCState(DC& dc)
        : m_dc(dc), m_pen(dc.GetPen()), m_brush(dc.GetBrush()), m_font(dc.GetFont()),
          m_textColor(dc.GetTextColor()), m_bkColor(dc.GetBkColor()), m_bkMode(dc.GetBkMode()) {}
    ~DCState() {
        m_dc.SelectPen(m_pen);
        m_dc.SelectBrush(m_brush);
        m_dc.SelectFont(m_font);
        m_dc.SetTextColor(m_textColor);
        m_dc.SetBkColor(m_bkColor);
        m_dc.SetBkMode(m_bkMode);
    }
    DCState(const DCState&) = delete;
    DCState& operator=(const DCState&) = delete;

private:
    DC& m_dc;
    Pen m_pen;
    Brush m_brush;
    Font m_font;
    Color m_textColor;
    Color m_bkColor;
    BkMode m_bkMode;
};

} // namespace plat
