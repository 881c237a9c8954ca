#include "core/gui/ControlHelpers.h"

#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <climits>
#include <cmath>

const ComboTableRow kZoneDirectionTable[] = {
    {0, 45119, L"Fixed", 0.0},    {1, 45120, L"Symmetric", 1.0}, {2, 45121, L"Next", 2.0},
    {3, 45122, L"Previous", 3.0}, {4, 45123, L"Start", 4.0},     kComboTableEnd,
};

int ComboFindNearestData(double value, plat::ComboBox combo, int& index) {
    index = -1;
    double best = 0.0;
    const int count = combo.GetCount();
    for (int i = 0; i < count; ++i) {
        const double distance = std::fabs(static_cast<double>(combo.GetItemData(i)) - value);
        if (index < 0 || distance < best) {
            index = i;
            best = distance;
        }
    }
    return index;
}

bool ComboTextOfData(std::wstring& text, plat::ComboBox combo, std::intptr_t value, int& index) {
    const int count = combo.GetCount();
    for (int i = 0; i < count; ++i) {
        if (combo.GetItemData(i) == value) {
            index = i;
            text = combo.GetLBText(i);
            return true;
        }
    }
    index = -1;
    text.clear();
    return false;
}

void ComboFillZoneDirections(plat::ComboBox combo) {
    combo.ResetContent();
    for (const ComboTableRow* row = kZoneDirectionTable; row->id >= 0; ++row) {
        combo.AddString(ComboRowText(*row), static_cast<std::intptr_t>(row->value));
    }
}

void ComboFillAngles(plat::ComboBox combo) {
    combo.ResetContent();
    combo.AddString(FormatDegrees(180.0 * kRadiansPerDegree, 0));
    combo.AddString(FormatDegrees(90.0 * kRadiansPerDegree, 0));
    combo.AddString(FormatDegrees(45.0 * kRadiansPerDegree, 0));
    combo.AddString(FormatDegrees(22.5 * kRadiansPerDegree, 1));
}

QLineEdit* GetSpinBuddy(QSpinBox* spin) {
    return spin != nullptr ? spin->findChild<QLineEdit*>() : nullptr;
}

void SpinSetBuddyText(int /*scrollCode*/, int position, QSpinBox* spin) {
    if (spin != nullptr) {
        spin->setValue(position);
    }
}

void SpinEditKillFocus(QLineEdit* edit, QSpinBox* spin) {
    static int depth = 0;
    if (spin == nullptr || depth > 0) {
        return;
    }
    if (edit == nullptr) {
        edit = GetSpinBuddy(spin);
    }
    if (edit == nullptr) {
        return;
    }
    ++depth;
    // The whole number part, kept inside the int range; the spin then clamps it to its own.
    const double typed = std::trunc(ParseDouble(edit->text().toStdWString()));
    const int position =
        typed <= INT_MIN ? INT_MIN : (typed >= INT_MAX ? INT_MAX : static_cast<int>(typed));
    spin->setValue(position);
    const QString shown = QString::fromStdWString(StrPrintf(L"%d", spin->value()));
    if (edit->text() != shown) {
        edit->setText(shown);
    }
    edit->deselect();
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    --depth;
}
