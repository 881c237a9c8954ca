#include "config/style/PenDesc.h"

#include "config/store/ZelConfig.h"

void CPenDesc::CopyLogPen(LogPenValue* out) const {
    if (out != nullptr) {
        *out = m_value;
    }
}

void CPenDesc::SetLogPen(const LogPenValue* logPen) {
    if (logPen == &m_value) {
        ReleaseHandle();
        return;
    }
    m_handle.Change([&] {
        if (logPen != nullptr) {
            m_value = *logPen;
        }
    });
}

void CPenDesc::SetColor(Color color) {
    m_handle.Change([&] { m_value.color = color; });
}

void CPenDesc::SetWidth(int w) {
    m_handle.Change([&] {
        m_value.widthX = w;
        m_value.widthY = w;
    });
}

void CPenDesc::Load(CZelConfig& store, std::wstring_view section, std::wstring_view key,
                    bool& missing) {
    LogPenValue value = m_value;
    store.GetPen(section, key, value, missing);
    if (!missing) {
        SetLogPen(&value);
    }
}

bool CPenDesc::Save(CZelConfig& store, std::wstring_view section, std::wstring_view key) const {
    return store.WritePen(section, key, m_value);
}
