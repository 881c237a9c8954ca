/*
 * Doubles an even column of the screen until it holds the need: 50, 240 and 100 give 60, then 120.
 */
#include "config/symbols/NavBoxGrid.h"

int NavBoxLineStep(int lineWidth, int screenWidth, int needed) {
    if (screenWidth < 1) {
        return 0;
    }
    const int width = lineWidth < 1 ? 1 : lineWidth;
    int columns = screenWidth / width;
    if (columns < 1) {
        columns = 1;
    }
    int step = screenWidth / columns;
    while (step < needed && step < screenWidth) {
        step *= 2;
    }
    return step;
}
