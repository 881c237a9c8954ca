/*
 * Draws a waypoint style from the program-wide lists of CommandIcons(), or through the base class
 * when the style is unknown or its list is empty.
 */
#include "config/commands/gui/StyleImageLists.h"

#include "config/commands/gui/CommandIcons.h"

int CStyleImageLists::IconSize() {
    return CommandIcons().StyleIconSize();
}

void CStyleImageLists::Draw(plat::DC& dc, int style, double direction, int x, int y) {
    const CIconList* list = nullptr;
    int image = 0;
    int size = 0;
    CommandIcons().GetWaypointStyleImage(list, image, size, style, direction);
    if (list == nullptr || list->Count() == 0) {
        WaypointStyleImages::Draw(dc, style, direction, x, y);
        return;
    }
    // The list draws from the top left corner, while x and y are the centre. At size 24 and x =
    // 100 the image starts at 88.
    list->Draw(dc, image, x - size / 2, y - size / 2);
}
