#include "platform/gui/services/QtMessageBox.h"

#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/dialog/DialogIds.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace plat {

int QtMessageBoxService::Show(const std::wstring& text, const std::wstring& caption,
                              unsigned type) {
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) {
        parent = QApplication::activeWindow();
    }
    QMessageBox box(parent);
    box.setText(ToQString(text));
    box.setWindowTitle(ToQString(caption));
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT},
                   {QMessageBox::Retry, IDRETRY},
                   {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const auto& b : buttons) {
        all |= b.first;
    }
    box.setStandardButtons(all);
    const int defaultId = DefaultMessageBoxAnswer(type);
    int escapeId = 0;
    for (const auto& b : buttons) {
        if (b.second == defaultId) {
            box.setDefaultButton(b.first);
        }
        if (b.second == IDCANCEL || (escapeId == 0 && b.second == IDNO)) {
            escapeId = b.second;
            box.setEscapeButton(b.first);
        }
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (const auto& b : buttons) {
        if (clicked != nullptr && clicked == box.button(b.first)) {
            return b.second;
        }
    }
    return escapeId != 0 ? escapeId : defaultId;
}

} // namespace plat
