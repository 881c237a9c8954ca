#pragma once

// The width grid of the navigation boxes: the screen is divided into as many columns as whole
// widths of the text "LINE1" in the boxes' first-line font fit into it, and a box is one column
// wide, or 2, 4, ... columns: the column width doubled until it holds the width the box needs
// or reaches the screen width.
//
// lineWidth is the width of "LINE1", screenWidth the screen's width, needed the width the box
// needs (pixels). A line wider than the screen gives one column of the whole width; a width
// below 1 pixel counts as 1. Without a screen (width below 1) the answer is 0.
int NavBoxLineStep(int lineWidth, int screenWidth, int needed);
