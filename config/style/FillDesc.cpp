#include "config/style/FillDesc.h"

#include "config/store/ZelConfig.h"

CFillDesc::CFillDesc(Color color, int penWidth) {
    m_pen.SetColor(color);
    m_pen.SetWidth(penWidth);
    m_brush.SetColor(color);
}

void CFillDesc::ReleaseHandles() {
    m_brush.ReleaseHandle();
    m_pen.ReleaseHandle();
}

void CFillDesc::SetColor(Color color, bool pen, bool brush) {
    if (pen) {
        m_pen.SetColor(color);
    }
    if (brush) {
        m_brush.SetColor(color);
    }
}

void CFillDesc::CopyFrom(const CFillDesc& other, bool pen, bool brush) {
    if (pen) {
        m_pen.CopyFrom(other.m_pen);
    }
    if (brush) {
        m_brush.CopyFrom(other.m_brush);
    }
}

void CFillDesc::SetValue(const FillValue& value) {
    m_pen.SetLogPen(value.pen);
    m_brush.SetLogBrush(value.brush);
}

void CFillDesc::Load(CZelConfig& store, std::wstring_view section, std::wstring_view key,
                     bool& penMissing, bool& brushMissing) {
    FillValue value = GetValue();
    store.GetFill(section, key, value, penMissing, brushMissing);
    if (!penMissing) {
        m_pen.SetLogPen(value.pen);
    }
    if (!brushMissing) {
        m_brush.SetLogBrush(value.brush);
    }
}

bool CFillDesc::Save(CZelConfig& store, std::wstring_view section, std::wstring_view key) const {
    return store.WriteFill(section, key, GetValue());
}
