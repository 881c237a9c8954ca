#pragma once

#include "config/style/StyleValues.h"
#include "platform/gui/draw/DrawStyle.h"
#include "platform/gui/draw/Font.h"

#include <optional>

// The drawing objects of the style descriptors, made from the stored descriptions. These are
// the conversions the descriptors' GetHandle uses; they are pure and may run on any thread.

// The pen of a description; none for a style without a pen (see CPenDesc).
std::optional<plat::Pen> MakeDrawPen(const LogPenValue& pen);
// The brush of a description; none for a style without a brush or a pattern number outside
// the built-in patterns (see CBrushDesc).
std::optional<plat::Brush> MakeDrawBrush(const LogBrushValue& brush);
// The font description of a stored font (face, height, weight, italic, underline,
// strike-out).
plat::FontDesc MakeDrawFontDesc(const LogFontValue& font);
