#include "config/style/BrushDesc.h"

#include "config/store/ZelConfig.h"

void CBrushDesc::CopyLogBrush(LogBrushValue* out) const {
    if (out != nullptr) {
        *out = m_value;
    }
}

void CBrushDesc::SetLogBrush(const LogBrushValue* logBrush) {
    if (logBrush == &m_value) {
        ReleaseHandle();
        return;
    }
    m_handle.Change([&] {
        if (logBrush != nullptr) {
            m_value = *logBrush;
        }
    });
}

void CBrushDesc::SetColor(Color color) {
    m_handle.Change([&] { m_value.color = color; });
}

void CBrushDesc::Load(CZelConfig& store, std::wstring_view section, std::wstring_view key,
                      bool& missing) {
    LogBrushValue value = m_value;
    store.GetBrush(section, key, value, missing);
    if (!missing) {
        SetLogBrush(&value);
    }
}

bool CBrushDesc::Save(CZelConfig& store, std::wstring_view section, std::wstring_view key) const {
    return store.WriteBrush(section, key, m_value);
}
