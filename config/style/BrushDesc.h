#pragma once

#include "config/style/HandleCache.h"
#include "config/style/StyleValues.h"

#include <memory>
#include <string_view>

class CZelConfig;
namespace plat {
class DC;
struct Brush;
} // namespace plat

// A brush as the settings keep it (style, colour, hatch), and the drawing brush made from it
// on first use; every change of the description drops the drawing brush. Thread rules as for
// CFontDesc.
//
// Styles: 0 a solid brush of the colour; 1 the null brush (fills nothing); 6 a pattern
// brush: hatch is the number of one of the built-in patterns (kPatternCount of them), drawn
// in the colour. A stored pattern number is only ever used as an index: an unknown number
// gives no brush. Every other style gives no brush, and selecting it then leaves the
// context's brush as it was.
class CBrushDesc {
public:
    // Built-in patterns of style 6, by number: horizontal, vertical, forward diagonal,
    // backward diagonal, cross and diagonal cross hatching (8 x 8 pixels).
    static constexpr int kPatternCount = 6;

    CBrushDesc() = default;
    explicit CBrushDesc(const LogBrushValue& value) : m_value(value) {}

    const LogBrushValue& GetLogBrush() const { return m_value; }
    void CopyLogBrush(LogBrushValue* out) const;
    void SetLogBrush(const LogBrushValue* logBrush);
    void SetLogBrush(const LogBrushValue& logBrush) { SetLogBrush(&logBrush); }

    Color GetColor() const { return m_value.color; }
    void SetColor(Color color);

    void CopyFrom(const CBrushDesc& other) { SetLogBrush(&other.m_value); }

    // Through the store's brush value; missing is set when the store had no usable brush
    // (the description is then kept).
    void Load(CZelConfig& store, std::wstring_view section, std::wstring_view key, bool& missing);
    [[nodiscard]] bool Save(CZelConfig& store, std::wstring_view section,
                            std::wstring_view key) const;

    // The drawing brush, made on first use; null for a style without a brush (core/gui).
    std::shared_ptr<const plat::Brush> GetHandle() const;
    void ReleaseHandle() { m_handle.Reset(); }
    bool HasHandle() const { return m_handle.HasHandle(); }
    // Selects the brush into dc; nothing without a dc or without a brush (core/gui).
    void Select(plat::DC* dc) const;

    friend bool operator==(const CBrushDesc& a, const CBrushDesc& b) {
        return a.m_value == b.m_value;
    }

private:
    LogBrushValue m_value;
    CHandleCache m_handle;
};
