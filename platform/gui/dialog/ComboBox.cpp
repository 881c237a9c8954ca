#include "platform/gui/dialog/ComboBox.h"

#include "platform/gui/dialog/ControlText.h"

#include <QComboBox>
#include <QVariant>

namespace plat {

namespace {

// Qt keeps the item data in its own role; the property marks a sorted box.
constexpr int kDataRole = Qt::UserRole;
constexpr const char* kSortedProperty = "zelSorted";

} // namespace

bool ComboBox::IsEditable() const {
    return m_combo != nullptr && m_combo->isEditable();
}

void ComboBox::SetSorted(bool sorted) {
    if (m_combo != nullptr) {
        m_combo->setProperty(kSortedProperty, sorted);
    }
}

bool ComboBox::IsSorted() const {
    return m_combo != nullptr && m_combo->property(kSortedProperty).toBool();
}

void ComboBox::ResetContent() {
    if (m_combo != nullptr) {
        m_combo->clear();
        if (m_combo->isEditable()) {
            m_combo->clearEditText();
        }
    }
}

int ComboBox::GetCount() const {
    return m_combo != nullptr ? m_combo->count() : 0;
}

int ComboBox::AddString(std::wstring_view text) {
    if (m_combo == nullptr) {
        return -1;
    }
    const QString q = ToQString(text);
    int index = m_combo->count();
    if (IsSorted()) {
        index = 0;
        while (index < m_combo->count() &&
               QString::compare(m_combo->itemText(index), q, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    // An editable box would take an inserted entry's text into its edit field when it had no
    // selection; the system's boxes keep their edit text.
    const QString keep = m_combo->isEditable() ? m_combo->currentText() : QString();
    const int before = m_combo->currentIndex();
    m_combo->insertItem(index, q, QVariant::fromValue<qlonglong>(0));
    if (before < 0 && m_combo->currentIndex() >= 0) {
        m_combo->setCurrentIndex(-1);
        if (m_combo->isEditable()) {
            m_combo->setEditText(keep);
        }
    }
    return index;
}

int ComboBox::AddString(std::wstring_view text, std::intptr_t data) {
    const int index = AddString(text);
    if (index >= 0) {
        SetItemData(index, data);
    }
    return index;
}

int ComboBox::InsertString(int index, std::wstring_view text) {
    if (m_combo == nullptr || index > m_combo->count()) {
        return -1;
    }
    if (index < 0) {
        index = m_combo->count();
    }
    const QString keep = m_combo->isEditable() ? m_combo->currentText() : QString();
    const int before = m_combo->currentIndex();
    m_combo->insertItem(index, ToQString(text), QVariant::fromValue<qlonglong>(0));
    if (before < 0 && m_combo->currentIndex() >= 0) {
        m_combo->setCurrentIndex(-1);
        if (m_combo->isEditable()) {
            m_combo->setEditText(keep);
        }
    }
    return index;
}

bool ComboBox::DeleteString(int index) {
    if (m_combo == nullptr || index < 0 || index >= m_combo->count()) {
        return false;
    }
    m_combo->removeItem(index);
    return true;
}

bool ComboBox::SetItemData(int index, std::intptr_t data) {
    if (m_combo == nullptr || index < 0 || index >= m_combo->count()) {
        return false;
    }
    m_combo->setItemData(index, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(data)),
                         kDataRole);
    return true;
}

std::intptr_t ComboBox::GetItemData(int index) const {
    if (m_combo == nullptr || index < 0 || index >= m_combo->count()) {
        return -1;
    }
    return static_cast<std::intptr_t>(m_combo->itemData(index, kDataRole).toLongLong());
}

int ComboBox::GetCurSel() const {
    return m_combo != nullptr ? m_combo->currentIndex() : -1;
}

bool ComboBox::SetCurSel(int index) {
    if (m_combo == nullptr || index < -1 || index >= m_combo->count()) {
        return false;
    }
    m_combo->setCurrentIndex(index);
    return true;
}

std::wstring ComboBox::GetLBText(int index) const {
    if (m_combo == nullptr || index < 0 || index >= m_combo->count()) {
        return {};
    }
    return FromQString(m_combo->itemText(index));
}

int ComboBox::FindStringExact(int after, std::wstring_view text) const {
    if (m_combo == nullptr) {
        return -1;
    }
    const int count = m_combo->count();
    if (count == 0) {
        return -1;
    }
    const QString q = ToQString(text);
    const int start = after < 0 || after >= count ? 0 : after + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (start + n) % count;
        if (QString::compare(m_combo->itemText(i), q, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

std::wstring ComboBox::GetWindowText() const {
    return WidgetText(m_combo.data());
}

bool ComboBox::SetWindowText(std::wstring_view text) {
    return SetWidgetText(m_combo.data(), text);
}

} // namespace plat
