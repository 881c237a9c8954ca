#include "platform/gui/dialog/ControlText.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace plat {

std::wstring WidgetText(const QWidget* widget) {
    if (widget == nullptr) {
        return {};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return FromQString(edit->text());
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
        return FromQString(text->toPlainText());
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return FromQString(combo->currentText());
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return FromQString(spin->text());
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return FromQString(label->text());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return FromQString(button->text());
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return FromQString(group->title());
    }
    if (widget->isWindow()) {
        return FromQString(widget->windowTitle());
    }
    return {};
}

bool SetWidgetText(QWidget* widget, std::wstring_view text) {
    if (widget == nullptr) {
        return false;
    }
    const QString q = ToQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(q);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(q);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable()) {
            combo->setEditText(q);
            return true;
        }
        const int index = combo->findText(q, Qt::MatchFixedString); // whole text, case ignored
        if (index < 0) {
            return false;
        }
        combo->setCurrentIndex(index);
        return true;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        if (QLineEdit* line = spin->findChild<QLineEdit*>()) {
            line->setText(q);
            spin->interpretText();
            return true;
        }
        return false;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(q);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(q);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(q);
        return true;
    }
    if (widget->isWindow()) {
        widget->setWindowTitle(q);
        return true;
    }
    return false;
}

QString StripMnemonic(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&') {
            if (i + 1 < text.size() && text[i + 1] == L'&') {
                out.push_back(L'&');
                ++i;
            }
            continue;
        }
        out.push_back(text[i]);
    }
    return ToQString(out);
}

} // namespace plat
