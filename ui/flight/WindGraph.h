#pragma once

#include "platform/gui/window/Window.h"

#include <string>

namespace plat {
class Dialog;
}

// The wind dialog's drawing square. A drag of the stylus in the direction the wind blows sets
// the dialog's direction edit (where the wind comes from, whole degrees 1 .. 360) and speed
// edit (WindGraphScale of the drag in the graph's width) while it goes on, and draws the drag
// as an arrow; otherwise the square shows the wind arrow of the two edits' texts when both
// read as a wind (windgraph::ReadWind). A drag begins once the stylus has moved further than
// the setting DragLimit from the press, in x or in y.
class CWindGraph : public plat::Window {
public:
    static constexpr int kInset = 5;
    static constexpr int kCorner = 10;
    static constexpr int kFrameWidth = 2;

    CWindGraph() = default;
    ~CWindGraph() override;

    // The graph in the place of the dialog's control `id`, writing into the dialog's edits.
    bool SubclassDlgItem(int id, plat::Dialog& dialog, int directionEditId, int speedEditId);

    bool IsDragging() const { return m_dragging; }
    bool IsPressed() const { return m_pressed; }

    // Where the wind of a drag comes from, in whole degrees 1 .. 360: the bearing of the drag
    // (dx to the right, dyUp upwards) turned by 180 degrees, rounded half up.
    static int DragDirection(int dx, int dyUp);

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void OnPress(int x, int y);
    void OnMove(int x, int y);
    void OnRelease();
    // The edits follow the drag.
    void WriteDragValues();
    void Paint(plat::DC& dc);
    plat::Dialog* OwnerDialog() const;

    plat::WindowHandle m_dialog = plat::kNoWindow;
    int m_directionEditId = 0;
    int m_speedEditId = 0;
    bool m_dragging = false;
    bool m_pressed = false;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_currentX = 0;
    int m_currentY = 0;
};

namespace windgraph {

// A direction text in degrees (a degree sign or a plain number) and a speed text in the speed
// unit, read into radians and m/s. False unless both hold a digit and read as finite numbers,
// the speed at least 0 and at most kMaxSpeed.
inline constexpr double kMaxSpeed = 200.0; // m/s; no wind a glider meets comes near it
bool ReadWind(const std::wstring& directionText, const std::wstring& speedText, double& direction,
              double& speed);

} // namespace windgraph
