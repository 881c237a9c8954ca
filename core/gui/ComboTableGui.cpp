#include "core/gui/ComboTableGui.h"

#include "core/codec/TextBasics.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace {

// Appends the rows of a table to a combo box; the combo index of row 0.
int FillRows(const ComboTableRow* table, plat::ComboBox& combo, bool reset) {
    if (reset) {
        combo.ResetContent();
    }
    const int base = combo.GetCount();
    for (int i = 0; table[i].id >= 0; ++i) {
        combo.AddString(ComboRowText(table[i]), table[i].id);
    }
    return base;
}

// The combo index of a table row after FillRows: its position after `base`, or in a sorted
// box, where the box put it.
int EntryOfRow(const ComboTableRow* table, int row, plat::ComboBox& combo, int base) {
    if (row < 0) {
        return -1;
    }
    if (!combo.IsSorted()) {
        return base + row;
    }
    const std::wstring text = ComboRowText(table[row]);
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (combo.GetItemData(i) == table[row].id && combo.GetLBText(i) == text) {
            return i;
        }
    }
    return -1;
}

} // namespace

void ComboFillTable(const ComboTableRow* table, plat::ComboBox combo, const wchar_t* select,
                    int& index, bool reset) {
    if (table == nullptr) {
        return;
    }
    const int base = FillRows(table, combo, reset);
    const int row = select != nullptr ? TableIndexOfText(table, select) : -1;
    index = EntryOfRow(table, row, combo, base);
}

void ComboFillNearest(const ComboTableRow* table, plat::ComboBox combo, double value, int& index,
                      bool reset) {
    if (table == nullptr) {
        return;
    }
    const int base = FillRows(table, combo, reset);
    index = EntryOfRow(table, TableNearestIndex(table, value), combo, base);
}

int ComboItemData(const ComboTableRow* table, plat::ComboBox combo, int comboIndex) {
    if (table == nullptr || comboIndex < 0 || comboIndex >= combo.GetCount()) {
        return 0;
    }
    return static_cast<int>(combo.GetItemData(comboIndex));
}

const wchar_t* ComboItemText(const ComboTableRow* table, plat::ComboBox combo, int comboIndex) {
    if (table == nullptr) {
        return nullptr;
    }
    return TableTextAt(table, ComboItemData(table, combo, comboIndex));
}

void HistoryAddWindowText(CStrList& history, const QWidget* window, bool trim) {
    std::wstring text = plat::WidgetText(window);
    if (trim) {
        text = std::wstring(codec::Trim(text, codec::Blanks::CSpace));
    }
    HistoryPutFirst(history, text);
}

void HistoryFillCombo(const CStrList& history, plat::ComboBox combo) {
    combo.ResetContent();
    for (int i = 0; i < history.GetCount(); ++i) {
        combo.AddString(history.GetAt(i));
    }
    if (history.GetCount() > 0) {
        combo.SetWindowText(history.GetAt(0));
    }
}

void HistoryFillComboSelect(const CStrList& history, plat::ComboBox combo,
                            const std::wstring& text) {
    for (int i = 0; i < history.GetCount(); ++i) {
        combo.AddString(history.GetAt(i));
    }
    const int found = combo.FindStringExact(-1, text);
    if (combo.IsEditable()) {
        combo.SetCurSel(found);
        combo.SetWindowText(text);
    } else if (found >= 0) {
        combo.SetCurSel(found);
    } else if (combo.GetCount() > 0) {
        combo.SetCurSel(0);
    }
}

bool PostMessageOnce(plat::WindowHandle window, std::uint32_t msg, plat::WParam wParam,
                     plat::LParam lParam) {
    if (!plat::Window::IsWindow(window)) {
        return false;
    }
    plat::Message dropped;
    plat::TakeNewestMessage(dropped, window, msg);
    return plat::PostMessage(window, msg, wParam, lParam);
}

int DestroyOwnWindowsOfClass(plat::Window* window, const wchar_t* className) {
    if (window == nullptr || !window->IsCreated()) {
        return 0;
    }
    constexpr qsizetype kCompared = 290;
    const QString wanted =
        QString::fromWCharArray(className != nullptr ? className : L"OLEAUT32").left(kCompared);
    int closed = 0;
    // Closing one window may delete others: hold them by guarded pointers.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        windows.emplace_back(w);
    }
    for (const QPointer<QWidget>& w : windows) {
        if (w.isNull() || !w->isWindow()) {
            continue;
        }
        const QString name = !w->objectName().isEmpty()
                                 ? w->objectName()
                                 : QString::fromLatin1(w->metaObject()->className());
        if (name.left(kCompared).compare(wanted, Qt::CaseInsensitive) == 0) {
            w->close();
            ++closed;
        }
    }
    return closed;
}
