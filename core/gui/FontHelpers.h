#pragma once

#include "platform/gui/dialog/ComboBox.h"
#include "platform/os/Screen.h"

#include <string>
#include <string_view>

class QFont;
class QWidget;
namespace plat {
class DC;
}

// Measuring and fitting text, the caption line of the info pages, and the font name and size
// combo boxes of the font settings.

// The font type that marks a scalable (outline) face in a font name combo's item data.
inline constexpr int kTrueTypeFontType = 4;

// Width and height of the text in the DC's font; an empty text is measured as "H".
plat::Size GetTextSize(const plat::DC& dc, std::wstring_view text);

// When `width` (the text's current width) exceeds the rectangle's width less `margin`, the
// text becomes its longest beginning that, followed by "...", measures less than that; its
// first character and "..." when nothing fits. An empty text or one that fits stays.
void ShortenTextToFit(std::wstring& text, const plat::DC& dc, const ScreenRect& rect, int width,
                      int margin);

// A copy of the font num / den times as high (and, the width following the face, as wide): the
// large type of dialogs with big keys and fields. Pixel sizes stay at least 1.
QFont ScaleFont(const QFont& font, int num, int den);

// Sets a control's text, shortened with "..." (as above) to its client width less 6 pixels,
// measured in the control's own font. Nothing for null.
void FitTextWithEllipsis(QWidget* window, std::wstring_view text);

// The caption of an info page at the top of `rect`: in the settings' StatSmall font and its
// colour (AppLinks::SelectCaptionFont; the default font without settings), a non-empty text on
// one line without prefix processing, the rectangle's top moved down by the line height ("Hg")
// + 1; then a one-pixel black line across the rectangle at its top and the top moved down 3 more
// pixels. The font stays selected and the background mode is transparent; the caller draws the
// rest below the new top.
void DrawCaption(plat::DC& dc, ScreenRect& rect, std::wstring_view text);

// The font-name enumeration step: adds a face name to the combo unless the combo holds that
// whole text already (case ignored), with the font type as item data. False (stop the
// enumeration) when the combo refuses the entry.
bool AddFontFace(plat::ComboBox combo, std::wstring_view face, int fontType);
// Adds every font family of the system through AddFontFace: scalable families with the type
// kTrueTypeFontType, others with 0.
void FillFontNameCombo(plat::ComboBox combo);

// Fills the size combo for the font at `fontIndex` of the name combo: emptied first; for a
// scalable font (item data kTrueTypeFontType) the sizes 5-14, 16, 18, 20, 24, 28 and 36, else
// the sizes the face offers, in ascending order without repeats; each as "%d" with the size
// in points as item data. An index outside the name combo leaves it empty.
void FillFontSizeCombo(plat::ComboBox fontCombo, int fontIndex, plat::ComboBox sizeCombo);

// The rectangle (right and bottom exclusive) with the selected pen and brush; false when the
// DC cannot draw.
bool DrawRect(plat::DC& dc, int left, int top, int right, int bottom);
// The ellipse in the box (x - r, y - r, x + r, y + r); false when the DC cannot draw.
bool DrawCircle(plat::DC& dc, int x, int y, int r);
