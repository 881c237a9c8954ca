#pragma once

#include <span>

namespace plat {
class Dialog;
struct DlgControl;
} // namespace plat

// The Left and Right keys of the number dialogs move the focus through their fields and
// buttons in the template's order (the tab order), round at the ends: the next (or previous)
// control of `rows` from the one with the focus that is enabled, visible and takes the focus;
// from a control not in the order, the first (or last). Labels take no focus. 0 when no
// control can have it.
int NextFieldInOrder(const plat::Dialog& dialog, std::span<const plat::DlgControl> rows, bool next);
