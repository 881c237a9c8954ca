#include "platform/gui/dialog/DataExchange.h"

#include "platform/gui/dialog/DialogItems.h"

namespace plat {

void DataExchange::Fail(int id) {
    if (!Failed()) {
        m_failedId = id;
    }
}

void DataExchange::Text(int id, std::wstring& value) {
    if (Skip()) {
        return;
    }
    if (m_save) {
        value = m_dialog.GetItemText(id);
    } else {
        m_dialog.SetItemText(id, value);
    }
}

void DataExchange::Int(int id, int& value) {
    if (Skip()) {
        return;
    }
    if (!m_save) {
        m_dialog.SetItemInt(id, value);
        return;
    }
    int read = 0;
    if (m_dialog.GetItemInt(id, read)) {
        value = read;
    } else {
        Fail(id);
    }
}

void DataExchange::Double(int id, double& value, int decimals) {
    if (Skip()) {
        return;
    }
    if (!m_save) {
        m_dialog.SetItemDouble(id, value, decimals);
        return;
    }
    double read = 0.0;
    if (m_dialog.GetItemDouble(id, read)) {
        value = read;
    } else {
        Fail(id);
    }
}

void DataExchange::Check(int id, int& state) {
    if (Skip()) {
        return;
    }
    if (m_save) {
        const int read = m_dialog.GetCheck(id);
        if (read >= 0) {
            state = read;
        }
    } else {
        m_dialog.SetCheck(id, state);
    }
}

void DataExchange::Check(int id, bool& checked) {
    int state = checked ? 1 : 0;
    Check(id, state);
    if (m_save && !Skip()) {
        checked = state == 1;
    }
}

void DataExchange::Radio(int firstId, int lastId, int& index) {
    if (Skip()) {
        return;
    }
    if (m_save) {
        const int id = m_dialog.GetCheckedRadioButton(firstId, lastId);
        index = id == 0 ? -1 : id - firstId;
    } else {
        m_dialog.CheckRadioButton(firstId, lastId, index < 0 ? 0 : firstId + index);
    }
}

void DataExchange::ComboIndex(int id, int& index) {
    if (Skip()) {
        return;
    }
    if (m_save) {
        index = m_dialog.GetComboIndex(id);
    } else {
        m_dialog.SetComboIndex(id, index);
    }
}

void DataExchange::ComboText(int id, std::wstring& text) {
    if (Skip()) {
        return;
    }
    ComboBox combo = m_dialog.GetCombo(id);
    if (m_save) {
        text = combo.GetWindowText();
    } else if (!combo.SetWindowText(text)) {
        combo.SetCurSel(-1);
    }
}

} // namespace plat
