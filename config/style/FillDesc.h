#pragma once

#include "config/style/BrushDesc.h"
#include "config/style/PenDesc.h"
#include "config/style/StyleValues.h"

#include <string_view>

class CZelConfig;
namespace plat {
class DC;
}

// An outline pen and a filling brush, as one setting.
class CFillDesc {
public:
    CFillDesc() = default;
    explicit CFillDesc(const FillValue& value) : m_pen(value.pen), m_brush(value.brush) {}
    // Pen and brush of one colour; the pen width w x w.
    CFillDesc(Color color, int penWidth);

    CPenDesc& Pen() { return m_pen; }
    const CPenDesc& Pen() const { return m_pen; }
    CBrushDesc& Brush() { return m_brush; }
    const CBrushDesc& Brush() const { return m_brush; }

    // The brush handle, then the pen handle.
    void ReleaseHandles();
    Color GetBrushColor() const { return m_brush.GetColor(); }
    Color GetPenColor() const { return m_pen.GetColor(); }
    // The pen colour when pen is set, the brush colour when brush is set.
    void SetColor(Color color, bool pen = true, bool brush = true);
    // The other's pen description when pen is set, its brush description when brush is set.
    void CopyFrom(const CFillDesc& other, bool pen = true, bool brush = true);

    FillValue GetValue() const { return FillValue{m_pen.GetLogPen(), m_brush.GetLogBrush()}; }
    void SetValue(const FillValue& value);

    // Through the store's fill value (key + "Pen", key + "Brush"): each part the store had
    // replaces the description's part, the missing flags tell which were missing.
    void Load(CZelConfig& store, std::wstring_view section, std::wstring_view key, bool& penMissing,
              bool& brushMissing);
    [[nodiscard]] bool Save(CZelConfig& store, std::wstring_view section,
                            std::wstring_view key) const;

    // The pen, then the brush (core/gui).
    void Select(plat::DC* dc) const;

    friend bool operator==(const CFillDesc& a, const CFillDesc& b) {
        return a.m_pen == b.m_pen && a.m_brush == b.m_brush;
    }

private:
    CPenDesc m_pen;
    CBrushDesc m_brush;
};
