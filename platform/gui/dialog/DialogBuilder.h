#pragma once

#include "platform/gui/dialog/DialogTemplate.h"

#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace plat {

// One control as built: its widget and the template row it came from.
struct BuiltControl {
    QPointer<QWidget> widget;
    ControlKind kind = ControlKind::Static;
    int id = -1;
    std::uint32_t flags = 0;
};

// Makes the Qt widgets of a template's controls as children of a dialog's client widget,
// placed at their pixel rectangles, in template order (which is also the tab order), and keeps
// them by id. Captions come through LookupText.
//
// Qt stand-ins for the system's controls: labels wrap words like the system's static text; a
// combo box is one row high whatever height the template gives (the system counts the opened
// list in it); radio buttons are grouped as the system groups them (a run of radios, a new
// group at kCtlGroup); a group frame lies beneath the controls it frames.
class DialogBuilder {
public:
    // Makes a control of the dialog's own class for a row (an owner-drawn button), or null
    // for the builder's stand-in. What it makes must be of the kind's Qt class (a
    // QAbstractButton for the button kinds), so that the dialog's notifications still work.
    using ControlMaker = std::function<QWidget*(const DlgControl& row, QWidget* parent)>;

    // Builds every control; `out` receives them in template order.
    static void Build(const DialogTemplate& tmpl, QWidget* client, std::vector<BuiltControl>& out,
                      const ControlMaker& maker = {});

    // Builds one control (no radio grouping).
    static QWidget* MakeControl(const DlgControl& row, QWidget* parent);
};

} // namespace plat
