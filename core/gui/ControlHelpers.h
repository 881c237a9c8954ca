#pragma once

#include "core/text/ComboTable.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/draw/Color.h"

#include <cstdint>
#include <string>

class QLineEdit;
class QSpinBox;

// Combo boxes and spin fields of the settings pages and task dialogs, and the default colours
// of the hover buttons.

// The observation-zone directions: 0 "Fixed", 1 "Symmetric", 2 "Next", 3 "Previous", 4 "Start"
// (strings 45119-45123), values 0-4.
extern const ComboTableRow kZoneDirectionTable[];

// Index of the entry whose item data is nearest to `value` (the first of equally near ones);
// -1 for an empty or missing combo. `index` receives the same.
int ComboFindNearestData(double value, plat::ComboBox combo, int& index);
// Text and index of the first entry whose item data equals `value`; empty and -1 when none.
// True when one was found.
bool ComboTextOfData(std::wstring& text, plat::ComboBox combo, std::intptr_t value, int& index);
// Empties the combo and adds the zone-direction texts with item data 0-4.
void ComboFillZoneDirections(plat::ComboBox combo);
// Empties the combo and adds the sector angles "180°", "90°", "45°" and "22.5°".
void ComboFillAngles(plat::ComboBox combo);

// A spin field is a QSpinBox: its number field is the buddy window that the handheld's
// separate up-down control wrote into.
QLineEdit* GetSpinBuddy(QSpinBox* spin);
// The spin's new position shown in its field ("%d"); the spin keeps it within its range. The
// scroll code of the notification is not needed.
void SpinSetBuddyText(int scrollCode, int position, QSpinBox* spin);
// When the field loses the focus: its text parsed as a number (ParseDouble), the integer part
// made the spin's position, the position the spin accepted (it clamps to its range) written
// back as "%d", the selection removed and the caret kept in view. `edit` null means the spin's
// own field. Calls made while one runs (the write-back moves the focus) are ignored.
void SpinEditKillFocus(QLineEdit* edit, QSpinBox* spin);

// The colours SetDefaultButtonColours gives a hover button, by colour index: hovered
// background black, hovered text white, normal background white, normal text black, focused
// background white, focused text black.
inline constexpr Color kDefaultButtonColours[6] = {0x000000, 0xFFFFFF, 0xFFFFFF,
                                                   0x000000, 0xFFFFFF, 0x000000};

// Flat style on, then the six default colours, none repainted. For any button with the hover
// button's SetFlat(flat, repaint) and SetColor(index, colour, repaint).
template <class Button> void SetDefaultButtonColours(Button& button) {
    button.SetFlat(true, false);
    for (int i = 0; i < 6; ++i) {
        button.SetColor(i, kDefaultButtonColours[i], false);
    }
}
