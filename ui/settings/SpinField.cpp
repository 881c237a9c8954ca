/*
 * Keeps an edit field and a spin box showing one whole number within fixed limits. Arrow changes
 * go from the spin box to the edit at once, typed text goes back when the edit loses the focus,
 * and Read takes the number from the edit alone. The object holds only ids and limits, so the
 * controls carry the state.
 */
#include "ui/settings/SpinField.h"

#include "core/gui/ControlHelpers.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogIds.h"
#include "ui/settings/PageFields.h"

#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cstdint>

void CSpinField::Init(plat::Dialog& page, int value) const {
    const int clamped = std::clamp(value, m_low, m_high);
    if (auto* spin = page.GetItem<QSpinBox>(m_spin)) {
        spin->setRange(m_low, m_high);
        // Only the arrows show, for the stylus: the number is typed into the field beside
        // them, which keeps the focus.
        if (QLineEdit* own = GetSpinBuddy(spin)) {
            own->hide();
        }
        spin->setFocusPolicy(Qt::NoFocus);
        spin->setValue(clamped);
    }
    page.SetItemInt(m_edit, clamped);
}

bool CSpinField::OnCommand(plat::Dialog& page, int id, unsigned code) const {
    if (id == m_spin) {
        if (code == plat::EN_CHANGE) {
            if (const auto* spin = page.GetItem<QSpinBox>(m_spin)) {
                page.SetItemInt(m_edit, spin->value());
            }
        }
        // Any other notification of the spin box is claimed too, without effect.
        return true;
    }
    if (id == m_edit && code == plat::EN_KILLFOCUS) {
        Clamp(page);
        return true;
    }
    return false;
}

bool CSpinField::Read(plat::Dialog& page, int& value) const {
    std::int32_t typed = 0;
    if (!ReadWholeNumber(page.GetItemText(m_edit), typed)) {
        page.GotoDlgCtrl(m_edit);
        return false;
    }
    // With limits 0 and 10, a typed 15 is read as 10, while the field keeps showing 15 until Clamp
    // rewrites it. On failure the caller's value stays untouched.
    value = std::clamp(typed, m_low, m_high);
    return true;
}

void CSpinField::Clamp(plat::Dialog& page) const {
    std::int32_t typed = 0;
    if (!ReadWholeNumber(page.GetItemText(m_edit), typed)) {
        return;
    }
    const int clamped = std::clamp(typed, m_low, m_high);
    if (auto* spin = page.GetItem<QSpinBox>(m_spin)) {
        spin->setValue(clamped);
    }
    // The text comparison also catches a number within the limits that is spelled in another way;
    // a field already in plain form is not written again.
    if (clamped != typed || page.GetItemText(m_edit) != std::to_wstring(clamped)) {
        page.SetItemInt(m_edit, clamped);
    }
}
