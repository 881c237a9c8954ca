#include "config/store/ZelConfig.h"

#include "config/glide/GliderPolar.h"
#include "config/store/StoredBytes.h"
#include "core/geo/Units.h" // UnknownValue

#include <cmath>
#include <numbers>

namespace {

constexpr double kToDegrees = 180.0 / std::numbers::pi;
constexpr double kToRadians = std::numbers::pi / 180.0;

// Values within this distance of the unknown marker are the marker.
constexpr double kUnknownTolerance = 0.001;

std::wstring Join(std::wstring_view key, std::wstring_view suffix) {
    std::wstring name;
    name.reserve(key.size() + suffix.size());
    name.append(key);
    name.append(suffix);
    return name;
}

std::wstring ItemName(std::size_t n, std::wstring_view field) {
    std::wstring name = L"Item";
    name += std::to_wstring(n);
    name.append(field);
    return name;
}

} // namespace

CZelConfig::CZelConfig(std::wstring name) : CZelBase(std::move(name)) {}

CZelConfig::~CZelConfig() = default;

// ---- life cycle ---------------------------------------------------------------------------

int CZelConfig::Open(std::wstring_view path) {
    Close();
    return OnOpen(path) ? 1 : 0;
}

int CZelConfig::Save(std::wstring_view path) {
    ResetContext();
    return OnSave(path) ? 1 : 0;
}

int CZelConfig::Create(std::wstring_view root) {
    Close();
    if (!OnCreate(root)) {
        return 0;
    }
    return WriteString(kVersionSection, kVersionKey, kVersionStamp) ? 1 : 0;
}

int CZelConfig::Close() {
    ResetContext();
    OnClose();
    return 1;
}

// ---- angles and colours -------------------------------------------------------------------

double CZelConfig::GetAngle(std::wstring_view section, std::wstring_view key, double def) {
    const double defDegrees =
        std::fabs(def - UnknownValue) > kUnknownTolerance ? def * kToDegrees : UnknownValue;
    const double degrees = GetDouble(section, key, defDegrees);
    if (degrees == UnknownValue) {
        return UnknownValue;
    }
    return degrees * kToRadians;
}

bool CZelConfig::WriteAngle(std::wstring_view section, std::wstring_view key, double radians) {
    // NaN fails the comparison too and is stored as unknown.
    if (std::fabs(radians - UnknownValue) > kUnknownTolerance) {
        return WriteDouble(section, key, radians * kToDegrees);
    }
    return WriteDouble(section, key, UnknownValue);
}

Color CZelConfig::GetColor(std::wstring_view section, std::wstring_view key, Color def) {
    return static_cast<Color>(GetInt(section, key, static_cast<std::int32_t>(def)));
}

bool CZelConfig::WriteColor(std::wstring_view section, std::wstring_view key, Color color) {
    return WriteInt(section, key, static_cast<std::int32_t>(color));
}

// ---- composite values in the one-value-per-name layout --------------------------------------

void CZelConfig::GetFont(std::wstring_view section, std::wstring_view key, FontValue& font) {
    std::vector<std::uint8_t> bytes;
    if (GetBinary(section, key, bytes)) {
        CStoredBytes::LogFontFromBytes(bytes, font.logFont);
    }
    font.color = GetColor(section, Join(key, L"Color"), font.color);
}

void CZelConfig::GetBrush(std::wstring_view section, std::wstring_view key, LogBrushValue& brush,
                          bool& brushMissing) {
    brushMissing = true;
    std::vector<std::uint8_t> bytes;
    if (GetBinary(section, key, bytes) && CStoredBytes::LogBrushFromBytes(bytes, brush)) {
        brushMissing = false;
    }
}

void CZelConfig::GetPen(std::wstring_view section, std::wstring_view key, LogPenValue& pen,
                        bool& penMissing) {
    penMissing = true;
    std::vector<std::uint8_t> bytes;
    if (GetBinary(section, key, bytes) && CStoredBytes::LogPenFromBytes(bytes, pen)) {
        penMissing = false;
    }
}

void CZelConfig::GetFill(std::wstring_view section, std::wstring_view key, FillValue& fill,
                         bool& penMissing, bool& brushMissing) {
    GetPen(section, Join(key, L"Pen"), fill.pen, penMissing);
    GetBrush(section, Join(key, L"Brush"), fill.brush, brushMissing);
}

void CZelConfig::GetZoomFill(std::wstring_view section, std::wstring_view key, double& zoom,
                             FillValue& fill, bool& penMissing, bool& brushMissing) {
    zoom = GetDouble(section, Join(key, L"Zoom"), zoom);
    GetFill(section, Join(key, L"Fill"), fill, penMissing, brushMissing);
}

void CZelConfig::GetZoomFillStyle(std::wstring_view section, std::wstring_view key, double& zoom,
                                  FillValue& fill, std::int32_t& style, bool& penMissing,
                                  bool& brushMissing) {
    GetZoomFill(section, key, zoom, fill, penMissing, brushMissing);
    style = GetInt(section, Join(key, L"Style"), style);
}

void CZelConfig::GetLabelStyle(std::wstring_view section, std::wstring_view key,
                               LabelStyleValue& label) {
    label.zoom = GetDouble(section, Join(key, L"Zoom"), label.zoom);
    label.len = GetInt(section, Join(key, L"Len"), label.len);
    label.label1 = GetInt(section, Join(key, L"Label1"), label.label1);
    label.label2 = GetInt(section, Join(key, L"Label2"), label.label2);
    label.col1 = GetBool(section, Join(key, L"Col1"), label.col1);
    label.col2 = GetBool(section, Join(key, L"Col2"), label.col2);
    label.singleLine = GetBool(section, Join(key, L"SingleLine"), label.singleLine);
}

ScreenRect CZelConfig::GetRect(std::wstring_view section, std::wstring_view key, ScreenRect def) {
    std::vector<std::uint8_t> bytes;
    if (GetBinary(section, key, bytes)) {
        CStoredBytes::RectFromBytes(bytes, def);
    }
    return def;
}

bool CZelConfig::GetPolar(std::wstring_view section, std::wstring_view key, CGliderPolar& polar) {
    std::vector<std::uint8_t> bytes;
    if (!GetBinary(section, key, bytes)) {
        return false;
    }
    // A block shorter than a whole record is not used; a longer one gives its first record.
    if (bytes.size() >= CGliderPolar::kRecordBytes) {
        polar.ApplyBytes(std::span(bytes).first(CGliderPolar::kRecordBytes));
    }
    return true;
}

bool CZelConfig::GetColorScheme(std::wstring_view section, std::wstring_view key,
                                ColorSchemeValue& scheme) {
    scheme.name = GetString(section, Join(key, L"Name"), scheme.name);
    scheme.relative = GetBool(section, Join(key, L"Relative"), scheme.relative);
    std::vector<std::uint8_t> bytes;
    if (!GetBinary(section, key, bytes)) {
        return false;
    }
    CStoredBytes::ApplyColorTable(bytes, scheme);
    return true;
}

bool CZelConfig::GetItemList(std::wstring_view section, std::vector<CConfigItem>& out) {
    out.clear();
    for (std::size_t n = 0;; ++n) {
        // The list ends at the first entry without an index of 0 or more.
        const std::int32_t index = GetInt(section, ItemName(n, L"Index"), -1);
        if (index < 0) {
            break;
        }
        CConfigItem item;
        item.index = index;
        item.resId = GetInt(section, ItemName(n, L"ResId"), 0);
        item.text = GetString(section, ItemName(n, L"Text"), {});
        item.factor = GetDouble(section, ItemName(n, L"Factor"), 0.0);
        out.push_back(std::move(item));
    }
    return true;
}

bool CZelConfig::WriteFont(std::wstring_view section, std::wstring_view key,
                           const FontValue& font) {
    const auto bytes = CStoredBytes::LogFontBytes(font.logFont);
    return WriteBinary(section, key, bytes) && WriteColor(section, Join(key, L"Color"), font.color);
}

bool CZelConfig::WriteBrush(std::wstring_view section, std::wstring_view key,
                            const LogBrushValue& brush) {
    const auto bytes = CStoredBytes::LogBrushBytes(brush);
    return WriteBinary(section, key, bytes);
}

bool CZelConfig::WritePen(std::wstring_view section, std::wstring_view key,
                          const LogPenValue& pen) {
    const auto bytes = CStoredBytes::LogPenBytes(pen);
    return WriteBinary(section, key, bytes);
}

bool CZelConfig::WriteFill(std::wstring_view section, std::wstring_view key,
                           const FillValue& fill) {
    return WritePen(section, Join(key, L"Pen"), fill.pen) &&
           WriteBrush(section, Join(key, L"Brush"), fill.brush);
}

bool CZelConfig::WriteZoomFill(std::wstring_view section, std::wstring_view key, double zoom,
                               const FillValue& fill) {
    return WriteDouble(section, Join(key, L"Zoom"), zoom) &&
           WriteFill(section, Join(key, L"Fill"), fill);
}

bool CZelConfig::WriteZoomFillStyle(std::wstring_view section, std::wstring_view key, double zoom,
                                    const FillValue& fill, std::int32_t style) {
    return WriteZoomFill(section, key, zoom, fill) && WriteInt(section, Join(key, L"Style"), style);
}

bool CZelConfig::WriteLabelStyle(std::wstring_view section, std::wstring_view key,
                                 const LabelStyleValue& label) {
    return WriteDouble(section, Join(key, L"Zoom"), label.zoom) &&
           WriteInt(section, Join(key, L"Len"), label.len) &&
           WriteInt(section, Join(key, L"Label1"), label.label1) &&
           WriteInt(section, Join(key, L"Label2"), label.label2) &&
           WriteBool(section, Join(key, L"Col1"), label.col1) &&
           WriteBool(section, Join(key, L"Col2"), label.col2) &&
           WriteBool(section, Join(key, L"SingleLine"), label.singleLine);
}

bool CZelConfig::WriteRect(std::wstring_view section, std::wstring_view key,
                           const ScreenRect& rect) {
    const auto bytes = CStoredBytes::RectBytes(rect);
    return WriteBinary(section, key, bytes);
}

bool CZelConfig::WritePolar(std::wstring_view section, std::wstring_view key,
                            const CGliderPolar& polar) {
    const auto bytes = polar.ToBytes();
    return WriteBinary(section, key, bytes);
}

bool CZelConfig::WriteColorScheme(std::wstring_view section, std::wstring_view key,
                                  const ColorSchemeValue& scheme) {
    const auto table = CStoredBytes::ColorTableBytes(scheme);
    return WriteString(section, Join(key, L"Name"), scheme.name) &&
           WriteBool(section, Join(key, L"Relative"), scheme.relative) &&
           WriteBinary(section, key, table);
}

bool CZelConfig::WriteItemList(std::wstring_view section, std::span<const CConfigItem> items,
                               bool textOfResIdOnly) {
    // A shorter list must not leave the tail of a longer one behind. False also when there
    // was no list yet (a missing section and a failed delete look alike), so it is only
    // taken as a failure of the write when the old list is still there at the end.
    const bool cleared = DeleteValue(section, std::nullopt);
    std::size_t n = 0;
    for (const CConfigItem& item : items) {
        if (item.index == -1) {
            break;
        }
        const bool emptyText = textOfResIdOnly && item.resId == 0;
        if (!WriteInt(section, ItemName(n, L"Index"), item.index) ||
            !WriteInt(section, ItemName(n, L"ResId"), item.resId) ||
            !WriteString(section, ItemName(n, L"Text"),
                         emptyText ? std::wstring_view{} : std::wstring_view{item.text}) ||
            !WriteDouble(section, ItemName(n, L"Factor"), item.factor)) {
            return false;
        }
        ++n;
    }
    // A store that could not delete may still "write" each entry by leaving it as it was (the
    // registry does for unchanged values of a read-only file): the list is only the one
    // written when no entry of the old one follows it.
    return cleared || GetInt(section, ItemName(n, L"Index"), -1) < 0;
}

// ---- context ------------------------------------------------------------------------------

void CZelConfig::SetContext(std::wstring_view section, std::wstring_view key) {
    m_contextSection.assign(section);
    m_contextKey.assign(key);
}

std::wstring CZelConfig::ContextValueKey(std::wstring_view name) const {
    std::wstring full = m_contextKey;
    full += L'_';
    full.append(name);
    return full;
}

std::wstring CZelConfig::GetStringIn(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view name, std::wstring def) {
    ResetContext();
    if (section.empty()) {
        return def;
    }
    SetContext(section, key);
    return GetString(section, ContextValueKey(name), std::move(def));
}

bool CZelConfig::WriteStringIn(std::wstring_view section, std::wstring_view key,
                               std::wstring_view name, std::wstring_view text) {
    ResetContext();
    if (section.empty()) {
        return false;
    }
    SetContext(section, key);
    return WriteString(section, ContextValueKey(name), text);
}

void CZelConfig::ResetContext() {
    m_contextSection.clear();
    m_contextKey.clear();
}

bool CZelConfig::GetContextBool(std::wstring_view name, bool def) {
    return HasContext() ? GetBool(m_contextSection, ContextValueKey(name), def) : def;
}

std::int32_t CZelConfig::GetContextInt(std::wstring_view name, std::int32_t def) {
    return HasContext() ? GetInt(m_contextSection, ContextValueKey(name), def) : def;
}

std::wstring CZelConfig::GetContextString(std::wstring_view name, std::wstring def) {
    return HasContext() ? GetString(m_contextSection, ContextValueKey(name), std::move(def)) : def;
}

double CZelConfig::GetContextDouble(std::wstring_view name, double def) {
    return HasContext() ? GetDouble(m_contextSection, ContextValueKey(name), def) : def;
}

ScreenRect CZelConfig::GetContextRect(std::wstring_view name, ScreenRect def) {
    return HasContext() ? GetRect(m_contextSection, ContextValueKey(name), def) : def;
}

bool CZelConfig::WriteContextBool(std::wstring_view name, bool value) {
    return HasContext() && WriteBool(m_contextSection, ContextValueKey(name), value);
}

bool CZelConfig::WriteContextInt(std::wstring_view name, std::int32_t value) {
    return HasContext() && WriteInt(m_contextSection, ContextValueKey(name), value);
}

bool CZelConfig::WriteContextString(std::wstring_view name, std::wstring_view text) {
    return HasContext() && WriteString(m_contextSection, ContextValueKey(name), text);
}

bool CZelConfig::WriteContextDouble(std::wstring_view name, double value) {
    return HasContext() && WriteDouble(m_contextSection, ContextValueKey(name), value);
}

bool CZelConfig::WriteContextRect(std::wstring_view name, const ScreenRect& rect) {
    return HasContext() && WriteRect(m_contextSection, ContextValueKey(name), rect);
}

std::wstring CZelConfig::MapSymKey(int number) {
    std::wstring digits = std::to_wstring(number < 0 ? -static_cast<long long>(number)
                                                     : static_cast<long long>(number));
    const std::size_t width = number < 0 ? 2 : 3; // "%03d" counts the sign in the width
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), L'0');
    }
    return std::wstring(L"MapSym") + (number < 0 ? L"-" : L"") + digits;
}
