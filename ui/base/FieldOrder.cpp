/*
 * Lists the ids of the rows that can take the focus now, finds the focused one among them and
 * steps one place, with wrap-around.
 */
#include "ui/base/FieldOrder.h"

#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"

#include <QWidget>
#include <algorithm>
#include <vector>

int NextFieldInOrder(const plat::Dialog& dialog, std::span<const plat::DlgControl> rows,
                     bool next) {
    std::vector<int> order;
    for (const plat::DlgControl& row : rows) {
        const QWidget* w = dialog.GetDlgItem(row.id);
        if (row.id != plat::IDC_STATIC && w != nullptr && w->isEnabled() && w->isVisible() &&
            (w->focusPolicy() & Qt::TabFocus) != 0) {
            order.push_back(row.id);
        }
    }
    if (order.empty()) {
        return 0;
    }
    const auto count = static_cast<int>(order.size());
    const auto at = std::find(order.begin(), order.end(), dialog.FocusedItem());
    // From outside the order, -1 steps forward to 0. Adding count - 1 steps back without a
    // negative remainder: with 4 fields, 0 becomes 3.
    int index = at == order.end() ? (next ? -1 : 0) : static_cast<int>(at - order.begin());
    index = (index + (next ? 1 : count - 1)) % count;
    return order[static_cast<std::size_t>(index)];
}
