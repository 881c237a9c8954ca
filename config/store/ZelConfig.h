#pragma once

#include "config/style/StyleValues.h"
#include "core/base/ZelBase.h"
#include "core/types/ScreenRect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CGliderPolar;

// One entry of a stored list (the zoom steps of section "Zoom", the dialogs' lists).
struct CConfigItem {
    std::int32_t index = 0; // the entry's own number
    std::int32_t resId = 0; // string-table id of the label; 0 when the label is text
    std::wstring text;      // the label when resId is 0 (may be empty)
    double factor = 0.0;    // the entry's value (a zoom step's factor)

    friend bool operator==(const CConfigItem&, const CConfigItem&) = default;
};

// The store in which the program keeps its settings: the registry store and the XML profile
// store implement it, and the settings load and save through it without knowing which one
// they use. Every value is addressed by a section and a key.
//
// Getters take the default (or the value to update) and leave it as it is when the store
// has nothing usable: missing section or key, wrong kind, wrong length. They never fail.
// Writers return false when the store cannot write.
//
// A store implements the raw operations: life cycle, DeleteValue, and the plain getters and
// writers of bytes, bool, int, text and double. Everything else is built here on top of them
// in the layout of the registry store: a composite value is a set of plain values under key
// names derived from its key (font: key and key + "Color"; fill: key + "Pen" and
// key + "Brush"; zoom fill: key + "Zoom" and the fill key + "Fill"; ...), and a context
// value is the plain value key + "_" + name. The XML profile store, which keeps composites
// as attributes of one element, overrides the composite and context operations. Values kept
// as byte blocks take the forms of CStoredBytes.
//
// Angles are held in radians and stored in degrees; the unknown marker UnknownValue is stored
// and returned as it is.
class CZelConfig : public CZelBase {
public:
    // Section "Version", key "Version" of every created store.
    static constexpr std::wstring_view kVersionSection = L"Version";
    static constexpr std::wstring_view kVersionKey = L"Version";
    static constexpr std::wstring_view kVersionStamp = L"2.3";

    explicit CZelConfig(std::wstring name);
    ~CZelConfig() override;

    CZelConfig(const CZelConfig&) = delete;
    CZelConfig& operator=(const CZelConfig&) = delete;

    // ---- life cycle -------------------------------------------------------------------
    // Open and Create close first; Save and Close end the context. Non-zero on success
    // (Close always succeeds).
    int Open(std::wstring_view path);
    [[nodiscard]] int Save(std::wstring_view path);
    // Starts an empty store and writes the version stamp.
    [[nodiscard]] int Create(std::wstring_view root);
    int Close();

    // Removes one key, or with no key the whole section with all its keys.
    [[nodiscard]] virtual bool DeleteValue(std::wstring_view section,
                                           std::optional<std::wstring_view> key) = 0;

    // ---- plain values -----------------------------------------------------------------
    // The stored byte block (replaces out); false, out untouched, when there is none.
    virtual bool GetBinary(std::wstring_view section, std::wstring_view key,
                           std::vector<std::uint8_t>& out) = 0;
    virtual bool GetBool(std::wstring_view section, std::wstring_view key, bool def) = 0;
    virtual std::int32_t GetInt(std::wstring_view section, std::wstring_view key,
                                std::int32_t def) = 0;
    virtual std::wstring GetString(std::wstring_view section, std::wstring_view key,
                                   std::wstring def) = 0;
    virtual double GetDouble(std::wstring_view section, std::wstring_view key, double def) = 0;

    [[nodiscard]] virtual bool WriteBinary(std::wstring_view section, std::wstring_view key,
                                           std::span<const std::uint8_t> bytes) = 0;
    [[nodiscard]] virtual bool WriteBool(std::wstring_view section, std::wstring_view key,
                                         bool value) = 0;
    [[nodiscard]] virtual bool WriteInt(std::wstring_view section, std::wstring_view key,
                                        std::int32_t value) = 0;
    [[nodiscard]] virtual bool WriteString(std::wstring_view section, std::wstring_view key,
                                           std::wstring_view text) = 0;
    [[nodiscard]] virtual bool WriteDouble(std::wstring_view section, std::wstring_view key,
                                           double value) = 0;

    // Radians in, radians out; stored in degrees. UnknownValue passes unconverted.
    double GetAngle(std::wstring_view section, std::wstring_view key, double def);
    [[nodiscard]] bool WriteAngle(std::wstring_view section, std::wstring_view key, double radians);

    // A colour is stored as an int (0x00BBGGRR).
    Color GetColor(std::wstring_view section, std::wstring_view key, Color def);
    [[nodiscard]] bool WriteColor(std::wstring_view section, std::wstring_view key, Color color);

    // ---- composite values -------------------------------------------------------------
    // Missing flags are set to true first and cleared when that part was found.
    virtual void GetFont(std::wstring_view section, std::wstring_view key, FontValue& font);
    virtual void GetBrush(std::wstring_view section, std::wstring_view key, LogBrushValue& brush,
                          bool& brushMissing);
    virtual void GetPen(std::wstring_view section, std::wstring_view key, LogPenValue& pen,
                        bool& penMissing);
    virtual void GetFill(std::wstring_view section, std::wstring_view key, FillValue& fill,
                         bool& penMissing, bool& brushMissing);
    virtual void GetZoomFill(std::wstring_view section, std::wstring_view key, double& zoom,
                             FillValue& fill, bool& penMissing, bool& brushMissing);
    virtual void GetZoomFillStyle(std::wstring_view section, std::wstring_view key, double& zoom,
                                  FillValue& fill, std::int32_t& style, bool& penMissing,
                                  bool& brushMissing);
    virtual void GetLabelStyle(std::wstring_view section, std::wstring_view key,
                               LabelStyleValue& label);
    virtual ScreenRect GetRect(std::wstring_view section, std::wstring_view key, ScreenRect def);
    // True when the key exists, even when its block was too short to be used.
    virtual bool GetPolar(std::wstring_view section, std::wstring_view key, CGliderPolar& polar);
    // True when the colour table was found.
    virtual bool GetColorScheme(std::wstring_view section, std::wstring_view key,
                                ColorSchemeValue& scheme);
    // The section's entries (replaces out; empty when it has none). False only when the
    // store cannot be read at all.
    virtual bool GetItemList(std::wstring_view section, std::vector<CConfigItem>& out);

    [[nodiscard]] virtual bool WriteFont(std::wstring_view section, std::wstring_view key,
                                         const FontValue& font);
    [[nodiscard]] virtual bool WriteBrush(std::wstring_view section, std::wstring_view key,
                                          const LogBrushValue& brush);
    [[nodiscard]] virtual bool WritePen(std::wstring_view section, std::wstring_view key,
                                        const LogPenValue& pen);
    [[nodiscard]] virtual bool WriteFill(std::wstring_view section, std::wstring_view key,
                                         const FillValue& fill);
    [[nodiscard]] virtual bool WriteZoomFill(std::wstring_view section, std::wstring_view key,
                                             double zoom, const FillValue& fill);
    [[nodiscard]] virtual bool WriteZoomFillStyle(std::wstring_view section, std::wstring_view key,
                                                  double zoom, const FillValue& fill,
                                                  std::int32_t style);
    [[nodiscard]] virtual bool WriteLabelStyle(std::wstring_view section, std::wstring_view key,
                                               const LabelStyleValue& label);
    [[nodiscard]] virtual bool WriteRect(std::wstring_view section, std::wstring_view key,
                                         const ScreenRect& rect);
    [[nodiscard]] virtual bool WritePolar(std::wstring_view section, std::wstring_view key,
                                          const CGliderPolar& polar);
    [[nodiscard]] virtual bool WriteColorScheme(std::wstring_view section, std::wstring_view key,
                                                const ColorSchemeValue& scheme);
    // Replaces the section's list by the entries up to the first one whose index is -1 (or
    // all of them). With textOfResIdOnly set, an entry whose resId is 0 is written with an
    // empty text and every other entry with its text; otherwise every text is written.
    [[nodiscard]] virtual bool WriteItemList(std::wstring_view section,
                                             std::span<const CConfigItem> items,
                                             bool textOfResIdOnly);

    // ---- context: a group of named values that belongs to one key ---------------------
    // GetStringIn / WriteStringIn handle the group's main text and make (section, key) the
    // current context; the context reads and writes follow; ResetContext ends it. Without a
    // context, reads return their default and writes store nothing and return false.
    virtual std::wstring GetStringIn(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view name, std::wstring def);
    [[nodiscard]] virtual bool WriteStringIn(std::wstring_view section, std::wstring_view key,
                                             std::wstring_view name, std::wstring_view text);
    virtual void ResetContext();
    bool HasContext() const { return !m_contextSection.empty(); }

    virtual bool GetContextBool(std::wstring_view name, bool def);
    virtual std::int32_t GetContextInt(std::wstring_view name, std::int32_t def);
    virtual std::wstring GetContextString(std::wstring_view name, std::wstring def);
    virtual double GetContextDouble(std::wstring_view name, double def);
    virtual ScreenRect GetContextRect(std::wstring_view name, ScreenRect def);
    [[nodiscard]] virtual bool WriteContextBool(std::wstring_view name, bool value);
    [[nodiscard]] virtual bool WriteContextInt(std::wstring_view name, std::int32_t value);
    [[nodiscard]] virtual bool WriteContextString(std::wstring_view name, std::wstring_view text);
    [[nodiscard]] virtual bool WriteContextDouble(std::wstring_view name, double value);
    [[nodiscard]] virtual bool WriteContextRect(std::wstring_view name, const ScreenRect& rect);

    // The key of map symbol n: "MapSym%03d".
    static std::wstring MapSymKey(int number);

protected:
    // The store's own parts of the life cycle. OnOpen and OnCreate run after Close; OnSave
    // and OnClose after the context has ended.
    virtual bool OnOpen(std::wstring_view path) = 0;
    [[nodiscard]] virtual bool OnSave(std::wstring_view path) = 0;
    [[nodiscard]] virtual bool OnCreate(std::wstring_view root) = 0;
    virtual void OnClose() = 0;

    const std::wstring& ContextSection() const { return m_contextSection; }
    const std::wstring& ContextKey() const { return m_contextKey; }
    void SetContext(std::wstring_view section, std::wstring_view key);

private:
    // The stored name of a context value: the context key + "_" + name.
    std::wstring ContextValueKey(std::wstring_view name) const;

    std::wstring m_contextSection; // empty: no context
    std::wstring m_contextKey;
};
