#pragma once

#include "core/types/Color.h"
#include "navdata/target/TargetHistPoint.h"

#include <array>

class CHoverButton;
class QWidget;
struct TargetFix;
namespace plat {
class Dialog;
struct DlgControl;
} // namespace plat

// The three buttons of the go-to targets chosen before the current one (controls 1083, 1085 and
// 1086 of a dialog or page): the newest entry of "TargetContainer" is the current target, so
// button 1083 offers the entry before it, 1085 the one before that and 1086 the third; a button
// without an entry is disabled. The entries are copies, taken when the buttons are filled, so a
// history that changes meanwhile leaves them as the pilot saw them. The dialog colours them by
// reach, each by its own rule. User-interface thread.
class CTargetHistoryButtons {
public:
    static constexpr std::array<int, 3> kIds = {1083, 1085, 1086};
    static constexpr Color kReachColor = 0x00FF00;    // at the set MacCready value
    static constexpr Color kReachMc0Color = 0x00FFFF; // only at MacCready 0

    // The slot of a control id, -1 for another control.
    static int SlotOf(int id);
    // The hover button of a history control row; null for another row (the dialog's default).
    static QWidget* MakeControl(const plat::DlgControl& row, QWidget* parent);

    CHoverButton* Button(const plat::Dialog& dialog, int slot) const;
    // The entry of a slot, null without one.
    const CTargetHistPoint* Entry(int slot) const;
    // Takes the entries and gives each button its name (shortened with "..." to fit when
    // `fit`), enabled only with an entry.
    void Fill(const plat::Dialog& dialog, bool fit);
    // The colour of a slot's entry for the aircraft's fix: kReachColor when it is reached at the
    // set MacCready value, kReachMc0Color when only at MacCready 0, `fallback` otherwise;
    // reached means an arrival height above 0, or with `orLevel` at least 0. False (and
    // `colour` untouched) without an entry.
    bool ReachColour(int slot, const TargetFix& fix, bool orLevel, Color fallback,
                     Color& colour) const;
    // The slot's background while hovered, normal and focused; repainted.
    void Paint(const plat::Dialog& dialog, int slot, Color color) const;

private:
    std::array<CTargetHistPoint, 3> m_entries;
    std::array<bool, 3> m_has{};
};
