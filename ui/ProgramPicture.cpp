#include "ui/ProgramPicture.h"

#include "core/gui/BitmapHelpers.h"
#include "platform/gui/dialog/Dialog.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

void ShowProgramPicture(plat::Dialog& dialog, int controlId) {
    auto* label = dialog.GetItem<QLabel>(controlId);
    if (label == nullptr) {
        return;
    }
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        label->setPixmap(icon.pixmap(label->size()));
    }
    FitBitmapToControl(label);
}
