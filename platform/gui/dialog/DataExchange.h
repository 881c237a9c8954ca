#pragma once

#include <string>
#include <string_view>

namespace plat {

class DialogItems;

// One pass of data exchange between a dialog's controls and the members they edit, in one
// direction: saving reads the controls into the members, otherwise the members are shown.
// When saving and a field does not parse, the pass stops there: that control is remembered
// (FailedId), the member keeps its value and the remaining calls of the pass do nothing.
//
// Numbers go through the locale-free readers and writers of Dialog, which it reaches through
// the dialog's controls by id (DialogItems).
class DataExchange {
public:
    DataExchange(DialogItems& dialog, bool save) : m_dialog(dialog), m_save(save) {}

    bool Saving() const { return m_save; }
    bool Failed() const { return m_failedId != kNone; }
    int FailedId() const { return m_failedId; }
    DialogItems& GetDialog() const { return m_dialog; }

    void Text(int id, std::wstring& value);
    void Int(int id, int& value);
    // Shown with `decimals` decimals.
    void Double(int id, double& value, int decimals);
    // 0, 1 or 2 (indeterminate).
    void Check(int id, int& state);
    void Check(int id, bool& checked);
    // The index of the checked radio among the ids first..last, -1 when none.
    void Radio(int firstId, int lastId, int& index);
    // -1 = no selection.
    void ComboIndex(int id, int& index);
    // The edit text of a drop-down, the selected entry of a drop-down list.
    void ComboText(int id, std::wstring& text);

    // Marks the pass as failed at a control (a dialog's own validation).
    void Fail(int id);

private:
    static constexpr int kNone = -0x7FFFFFFF;
    bool Skip() const { return Failed(); }

    DialogItems& m_dialog;
    bool m_save;
    int m_failedId = kNone;
};

} // namespace plat
