#pragma once

#include "app/ProgramMessages.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/symbols/MapSym.h"
#include "core/types/ScreenRect.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/StoppableClock.h"

#include <QPoint>
#include <QTest>

#include <cstdint>

// The pilot's stylus on the program's map window.
//
// The gestures are made with the program's clock held still, so that each lasts exactly what
// the test says however slowly the machine runs it: a tap that took the hold time would be a
// hold. Nothing else of the program runs from the press to the tap's action: the messages the
// map posts itself for the gesture are handled at once, and whatever else is queued (a newer
// position of the replay, which moves the map under the stylus) waits for the program's loop.
namespace test {

inline QPoint Q(ScreenPoint p) {
    return QPoint(p.x, p.y);
}

// The tap action, the action it runs and a tapped task point, in that order.
inline void RunTapMessages(CMapWnd& map) {
    plat::MessageQueue& queue = plat::MessageQueue::Instance();
    plat::Message m;
    for (const std::uint32_t posted : {msg::kTapAction, msg::kRunAction, msg::kTaskPointTap}) {
        while (queue.Peek(m, map.Handle(), posted, posted, true)) {
            map.Send(m.msg, m.wParam, m.lParam);
        }
    }
}

inline void Tap(StoppableClock& clock, CMapWnd& map, ScreenPoint p) {
    const StoppableClock::Stopped stopped(clock);
    QTest::mouseClick(map.Widget(), Qt::LeftButton, {}, Q(p));
    RunTapMessages(map);
}

// Whether a symbol of the profile lies under the point (a tap there is the symbol's).
inline bool Covered(CMapProfile& profile, ScreenPoint p) {
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        CMapSym* symbol = profile.GetSymbol(i);
        if (symbol != nullptr && symbol->HitTest(p, true)) {
            return true;
        }
    }
    return false;
}

} // namespace test
