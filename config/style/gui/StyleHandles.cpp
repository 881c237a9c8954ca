#include "config/style/gui/StyleHandles.h"

#include "config/style/BrushDesc.h"
#include "config/style/FillDesc.h"
#include "config/style/FontDesc.h"
#include "config/style/PenDesc.h"
#include "platform/gui/draw/DC.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

namespace {

// The built-in patterns of pattern brushes, by number.
constexpr std::array<plat::HatchStyle, CBrushDesc::kPatternCount> kPatterns = {
    plat::HatchStyle::Horizontal,      plat::HatchStyle::Vertical,
    plat::HatchStyle::ForwardDiagonal, plat::HatchStyle::BackwardDiagonal,
    plat::HatchStyle::Cross,           plat::HatchStyle::DiagonalCross,
};

// Stored pen styles that have a meaning of their own.
constexpr std::uint32_t kPenSolid = 0;
constexpr std::uint32_t kPenDash = 1;
constexpr std::uint32_t kPenDot = 2;
constexpr std::uint32_t kPenDashDot = 3;
constexpr std::uint32_t kPenDashDotDot = 4;
constexpr std::uint32_t kPenNull = 5;
constexpr std::uint32_t kPenInsideFrame = 6;

// A drawing font with the text colour it was made with, so that a selection always pairs the
// font with its own colour.
struct FontHandle {
    plat::Font font;
    Color color = 0;
};

} // namespace

std::optional<plat::Pen> MakeDrawPen(const LogPenValue& pen) {
    plat::PenStyle style = plat::PenStyle::Solid;
    switch (pen.style) {
    case kPenSolid:
    case kPenInsideFrame:
        style = plat::PenStyle::Solid;
        break;
    case kPenDash:
    case kPenDashDot:
    case kPenDashDotDot:
        style = plat::PenStyle::Dash;
        break;
    case kPenDot:
        style = plat::PenStyle::Dot;
        break;
    case kPenNull:
        style = plat::PenStyle::Null;
        break;
    default:
        return std::nullopt;
    }
    const int width = std::clamp<std::int32_t>(pen.widthX, 0, CPenDesc::kMaxWidth);
    return plat::Pen{style, width, pen.color};
}

std::optional<plat::Brush> MakeDrawBrush(const LogBrushValue& brush) {
    switch (brush.style) {
    case kBrushSolid:
        return plat::Brush::Solid(brush.color);
    case kBrushNone:
        return plat::Brush::Null();
    case kBrushPattern:
        if (brush.hatch < 0 || brush.hatch >= CBrushDesc::kPatternCount) {
            return std::nullopt;
        }
        return plat::Brush::Hatched(kPatterns[static_cast<std::size_t>(brush.hatch)], brush.color);
    default:
        return std::nullopt;
    }
}

plat::FontDesc MakeDrawFontDesc(const LogFontValue& font) {
    plat::FontDesc desc;
    desc.face = font.faceName;
    desc.height = font.height;
    desc.weight = font.weight;
    desc.italic = font.italic != 0;
    desc.underline = font.underline != 0;
    desc.strikeOut = font.strikeOut != 0;
    return desc;
}

// ---- the drawing half of the descriptors --------------------------------------------------

namespace {

std::shared_ptr<const FontHandle> FontHandleOf(const CHandleCache& cache, const FontValue& value) {
    return cache.Get<FontHandle>([&] {
        return std::make_shared<const FontHandle>(
            FontHandle{plat::Font(MakeDrawFontDesc(value.logFont)), value.color});
    });
}

} // namespace

std::shared_ptr<const plat::Font> CFontDesc::GetHandle() const {
    std::shared_ptr<const FontHandle> handle = FontHandleOf(m_handle, m_value);
    return std::shared_ptr<const plat::Font>(handle, &handle->font);
}

void CFontDesc::Select(plat::DC* dc) const {
    if (dc == nullptr) {
        return;
    }
    const std::shared_ptr<const FontHandle> handle = FontHandleOf(m_handle, m_value);
    dc->SelectFont(handle->font);
    dc->SetTextColor(handle->color);
}

std::shared_ptr<const plat::Brush> CBrushDesc::GetHandle() const {
    return m_handle.Get<plat::Brush>([&]() -> std::shared_ptr<const plat::Brush> {
        const std::optional<plat::Brush> brush = MakeDrawBrush(m_value);
        return brush ? std::make_shared<const plat::Brush>(*brush) : nullptr;
    });
}

void CBrushDesc::Select(plat::DC* dc) const {
    if (dc == nullptr) {
        return;
    }
    if (const std::shared_ptr<const plat::Brush> brush = GetHandle()) {
        dc->SelectBrush(*brush);
    }
}

std::shared_ptr<const plat::Pen> CPenDesc::GetHandle() const {
    return m_handle.Get<plat::Pen>([&]() -> std::shared_ptr<const plat::Pen> {
        const std::optional<plat::Pen> pen = MakeDrawPen(m_value);
        return pen ? std::make_shared<const plat::Pen>(*pen) : nullptr;
    });
}

void CPenDesc::Select(plat::DC* dc) const {
    if (dc == nullptr) {
        return;
    }
    if (const std::shared_ptr<const plat::Pen> pen = GetHandle()) {
        dc->SelectPen(*pen);
    }
}

void CFillDesc::Select(plat::DC* dc) const {
    m_pen.Select(dc);
    m_brush.Select(dc);
}
