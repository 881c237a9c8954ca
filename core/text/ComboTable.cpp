#include "core/text/ComboTable.h"

#include "core/text/LoadStr.h"

#include <cmath>

int TableIndexOfId(const ComboTableRow* table, int id) {
    if (table == nullptr) {
        return -1;
    }
    for (int i = 0; table[i].id >= 0; ++i) {
        if (table[i].id == id) {
            return i;
        }
    }
    return -1;
}

const wchar_t* TableTextOfId(const ComboTableRow* table, int id) {
    const int i = TableIndexOfId(table, id);
    return i < 0 ? nullptr : table[i].text;
}

int TableIdOfText(const ComboTableRow* table, std::wstring_view text) {
    const int i = TableIndexOfText(table, text);
    return i < 0 ? -1 : table[i].id;
}

int TableRowCount(const ComboTableRow* table) {
    int count = 0;
    if (table != nullptr) {
        while (table[count].id >= 0) {
            ++count;
        }
    }
    return count;
}

double TableValueAt(const ComboTableRow* table, int position) {
    return position >= 0 && position < TableRowCount(table) ? table[position].value : 0.0;
}

const wchar_t* TableTextAt(const ComboTableRow* table, int position) {
    return position >= 0 && position < TableRowCount(table) ? table[position].text : nullptr;
}

std::wstring ComboRowText(const ComboTableRow& row) {
    std::wstring text;
    if (row.stringId != 0 && LoadStr(text, static_cast<unsigned int>(row.stringId), nullptr)) {
        return text;
    }
    return row.text != nullptr ? std::wstring(row.text) : std::wstring();
}

int TableIndexOfText(const ComboTableRow* table, std::wstring_view text) {
    if (table == nullptr) {
        return -1;
    }
    for (int i = 0; table[i].id >= 0; ++i) {
        if (table[i].text != nullptr && CStrList::EqualNoCase(table[i].text, text)) {
            return i;
        }
    }
    return -1;
}

int TableNearestIndex(const ComboTableRow* table, double value) {
    if (table == nullptr) {
        return -1;
    }
    int best = -1;
    double bestDiff = 1000000.0;
    for (int i = 0; table[i].id >= 0; ++i) {
        const double diff = std::fabs(table[i].value - value);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = i;
        }
    }
    return best;
}

void HistoryPutFirst(CStrList& history, const std::wstring& text) {
    if (text.empty()) {
        return;
    }
    for (int i = history.GetCount() - 1; i >= 0; --i) {
        if (CStrList::EqualNoCase(history.GetAt(i), text)) {
            history.RemoveAt(i);
        }
    }
    history.InsertAt(0, text);
}

std::wstring HistoryGetFirst(const CStrList& history) {
    return history.IsEmpty() ? std::wstring() : history.GetAt(0);
}
