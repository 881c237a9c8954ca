#pragma once

#include "core/text/ComboTable.h"
#include "core/text/StrList.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/window/Messages.h"

#include <cstdint>
#include <string>

class QWidget;

namespace plat {
class Window;
}

// Combo boxes filled from choice tables and history lists, and two window helpers. The pure
// table rules live in core/ComboTable.h; these functions put them on the screen.

// Fills a combo box from a table: each row's text (its string-table text, else its default
// text) with the row id as item data; when `reset`, the box is emptied first. `index` becomes
// the combo index of the first row whose default text equals `select` (case ignored), -1 when
// none or when `select` is null; without reset the entries already in the box count in. A null
// table changes nothing, `index` included.
void ComboFillTable(const ComboTableRow* table, plat::ComboBox combo, const wchar_t* select,
                    int& index, bool reset);

// The same fill; `index` becomes the combo index of the row whose value is nearest to `value`
// (the first of equally near rows; only differences below 1000000 count), -1 when none.
void ComboFillNearest(const ComboTableRow* table, plat::ComboBox combo, double value, int& index,
                      bool reset);

// The item data (the row id) of a combo entry; 0 when there is no such entry or no table.
int ComboItemData(const ComboTableRow* table, plat::ComboBox combo, int comboIndex);

// The default text of the table row that a combo entry's item data names (the first row when
// the entry does not exist); null for a null table or an id outside the table.
const wchar_t* ComboItemText(const ComboTableRow* table, plat::ComboBox combo, int comboIndex);

// Puts the text of a window (a control) first in a history list, trimmed of white space at
// both ends when `trim`; an empty text is ignored.
void HistoryAddWindowText(CStrList& history, const QWidget* window, bool trim);

// Empties the combo box, adds every entry in order and, when there is one, shows the top
// entry as the box's text.
void HistoryFillCombo(const CStrList& history, plat::ComboBox combo);

// Adds every entry (without emptying the box) and looks `text` up as a whole text (case
// ignored, like the system's exact search). An editable box selects the entry found (none when
// absent) and shows `text` in its edit field; a drop-down list selects the entry found, or its
// first entry when `text` is absent.
void HistoryFillComboSelect(const CStrList& history, plat::ComboBox combo,
                            const std::wstring& text);

// Removes every queued copy of the message for the window from the program's message queue,
// then posts it once. False when the window does not exist (nothing is removed then).
bool PostMessageOnce(plat::WindowHandle window, std::uint32_t msg, plat::WParam wParam,
                     plat::LParam lParam);

// Closes the program's own top-level windows whose class name equals `className` (case
// ignored, the first 290 characters compared); null means "OLEAUT32". On the handheld this
// removed hidden windows that the automation layer left behind in the program's process; on
// Linux every window in reach is one of our own process, the class name of a window is the Qt
// class name of its widget (or its object name when it has one), and a window is closed the
// way its close box would close it. Nothing happens without a reference window. Returns how
// many windows were closed.
int DestroyOwnWindowsOfClass(plat::Window* window, const wchar_t* className);
