#pragma once

class CMapSym;
class CSettings;
namespace plat {
class Window;
}

// Automatic placement of navigation boxes over the map: rows filled from the bottom edge of
// the area upwards, left to right, a new row when the next box would stick out on the right.
// Used between a Begin and NavBoxLayoutEnd; user-interface thread only.

// The layout cursor: the area's size and the place of the next box, measured from the area's
// left and bottom edges; rowHeight is the height of the tallest box of the current row.
struct NavBoxLayoutCursor {
    int areaWidth = 0;
    int areaHeight = 0;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
};

// Starts a layout over the map window's client area; false (nothing started) without a map
// window.
bool NavBoxLayoutBegin();
// Starts a layout over a window's client area; false for a null window.
bool NavBoxLayoutBeginIn(const plat::Window* window);
// Places one box at the cursor: when the cursor is not at a row's start and the box would
// stick out on the right, a new row starts above the tallest box of the row below. The box's
// bottom edge sits on its row's base line; its anchor is chosen from that place and it is moved
// there (SetAnchorFromPosition, then MoveTo, both with the area's size).
void NavBoxLayoutPlace(CMapSym& box);
// Ends a layout: no work; returns its argument.
int NavBoxLayoutEnd(int value);
// The cursor as it is now.
const NavBoxLayoutCursor& GetNavBoxLayoutCursor();

// Lays out the navigation boxes (visible symbols of ids 20-60, in list order) of map profile 0
// or 1 of the live settings over the map window; any other index, no settings or no map window:
// nothing.
void LayoutNavBoxRow(int profileIndex);
// The same over a given window's client area with the given settings (the map window lays its
// boxes out while it is being sized, before the program knows it as its map window).
void LayoutNavBoxRowIn(const CSettings& settings, int profileIndex, const plat::Window* window);
