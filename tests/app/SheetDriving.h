#pragma once

#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/window/Window.h"
#include "ui/settings/DlgSettings.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// The pilot's hands on the settings sheet and its dialogs in the running program.
namespace test {

// The first window of class D under `window` (itself included) whose widget is `widget`; any
// window of class D when `widget` is null.
template <class D> D* FindWindow(plat::Window& window, QWidget* widget) {
    if (auto* found = dynamic_cast<D*>(&window)) {
        if (widget == nullptr || found->Widget() == widget) {
            return found;
        }
    }
    for (plat::Window* child : window.Children()) {
        if (D* found = FindWindow<D>(*child, widget)) {
            return found;
        }
    }
    return nullptr;
}

// The tab of a page tapped as the pilot taps it; a tab scrolled out of the bar is brought up as
// the bar's scroll buttons would. True when the page is the shown one afterwards.
inline bool ShowPage(CDlgSettings& sheet, int tableIndex) {
    const int tab = sheet.TabOfTableIndex(tableIndex);
    if (tab < 0) {
        return false;
    }
    QTabBar* bar = sheet.Tabs() != nullptr ? sheet.Tabs()->tabBar() : nullptr;
    if (bar != nullptr && bar->rect().contains(bar->tabRect(tab))) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    } else {
        sheet.SetActivePage(tab);
    }
    QApplication::processEvents();
    return sheet.GetActiveIndex() == tab;
}

// A text typed over a field's text (an edit, a spin field or an editable combo box), then the
// focus moved on as the pilot's next tap does.
inline void TypeInto(plat::Dialog& dialog, int id, const QString& text) {
    QWidget* field = dialog.GetDlgItem(id);
    if (field == nullptr) {
        ADD_FAILURE() << "no field " << id;
        return;
    }
    field->setFocus();
    QApplication::processEvents();
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->selectAll();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        spin->selectAll();
    } else if (auto* inner = field->findChild<QLineEdit*>()) {
        inner->selectAll();
    }
    QTest::keyClicks(field, text);
    field->clearFocus();
    QApplication::processEvents();
}

} // namespace test
