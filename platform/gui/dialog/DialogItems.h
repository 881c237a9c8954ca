#pragma once

#include "platform/gui/dialog/ComboBox.h"

#include <string>
#include <string_view>

namespace plat {

// A dialog's controls as data exchange reads and writes them, by control id. Dialog
// implements it; DataExchange knows only this, so the dialog that runs a pass of data
// exchange and the pass that works on the dialog's controls do not include each other.
// Numbers are read and written without the process locale (see Dialog).
class DialogItems {
public:
    virtual ~DialogItems() = default;

    virtual std::wstring GetItemText(int id) const = 0;
    virtual bool SetItemText(int id, std::wstring_view text) = 0;
    virtual bool GetItemInt(int id, int& value) const = 0;
    virtual bool SetItemInt(int id, int value) = 0;
    virtual bool GetItemDouble(int id, double& value) const = 0;
    virtual bool SetItemDouble(int id, double value, int decimals) = 0;
    // 0 unchecked, 1 checked, 2 indeterminate; -1 for a control that has no check.
    virtual int GetCheck(int id) const = 0;
    virtual bool SetCheck(int id, int state) = 0;
    // Checks `id` and clears the other radios (and check boxes) with ids first..last.
    virtual void CheckRadioButton(int first, int last, int id) = 0;
    // The checked one of first..last, 0 when none.
    virtual int GetCheckedRadioButton(int first, int last) const = 0;
    virtual ComboBox GetCombo(int id) const = 0;
    virtual int GetComboIndex(int id) const = 0;
    virtual bool SetComboIndex(int id, int index) = 0;
};

} // namespace plat
