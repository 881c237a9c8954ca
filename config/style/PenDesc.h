#pragma once

#include "config/style/HandleCache.h"
#include "config/style/StyleValues.h"

#include <memory>
#include <string_view>

class CZelConfig;
namespace plat {
class DC;
struct Pen;
} // namespace plat

// A pen as the settings keep it (style, width x and y, colour; a new pen is solid, 1 x 1,
// black), and the drawing pen made from it on first use; every change of the description
// drops the drawing pen. Thread rules as for CFontDesc.
//
// Styles: 0 solid, 1 dashed, 2 dotted, 3 and 4 (dash-dot kinds) dashed, 5 null (draws
// nothing), 6 (inside frame) solid; any other style gives no pen. The drawn width is the
// x width, limited to 0 .. kMaxWidth.
class CPenDesc {
public:
    static constexpr int kMaxWidth = 255;

    CPenDesc() = default;
    explicit CPenDesc(const LogPenValue& value) : m_value(value) {}

    const LogPenValue& GetLogPen() const { return m_value; }
    void CopyLogPen(LogPenValue* out) const;
    void SetLogPen(const LogPenValue* logPen);
    void SetLogPen(const LogPenValue& logPen) { SetLogPen(&logPen); }

    Color GetColor() const { return m_value.color; }
    void SetColor(Color color);
    // Both width values become w.
    void SetWidth(int w);

    void CopyFrom(const CPenDesc& other) { SetLogPen(&other.m_value); }

    // Through the store's pen value; missing is set when the store had no usable pen (the
    // description is then kept).
    void Load(CZelConfig& store, std::wstring_view section, std::wstring_view key, bool& missing);
    [[nodiscard]] bool Save(CZelConfig& store, std::wstring_view section,
                            std::wstring_view key) const;

    // The drawing pen, made on first use; null for a style without a pen (core/gui).
    std::shared_ptr<const plat::Pen> GetHandle() const;
    void ReleaseHandle() { m_handle.Reset(); }
    bool HasHandle() const { return m_handle.HasHandle(); }
    // Selects the pen into dc; nothing without a dc or without a pen (core/gui).
    void Select(plat::DC* dc) const;

    friend bool operator==(const CPenDesc& a, const CPenDesc& b) { return a.m_value == b.m_value; }

private:
    LogPenValue m_value;
    CHandleCache m_handle;
};
