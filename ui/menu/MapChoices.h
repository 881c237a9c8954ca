#pragma once

namespace plat {
class Window;
}

// The map's choices in the choice menu (CDlgMenu), each run for the current map profile and
// applied on a choice. Each returns the menu's result: 1 chosen, 2 not (also without a map
// profile). User-interface thread.

// The map orientation (north, south, east, west, track or goal up); a choice applies the
// settings change of the orientation.
int ChooseMapOrientation(plat::Window* parent);

// The map scale from the zoom steps in use, or zooming to the target or the task; a choice
// applies the settings change of the zoom. A chosen width above 1000 distance units (or of 0)
// is not taken: the scale stays as it was. On a page without a map profile the menu runs
// only while the map window shows a map all the same (`mapShown`, the task being edited on
// the map), for the first profile.
int ChooseMapZoom(plat::Window* parent, bool mapShown = false);

// What a tap on the map does: "Flight" (0), "Pan" (1) or "Goto" (2), stored in the profile on
// a choice.
int ChooseMapMode(plat::Window* parent);
