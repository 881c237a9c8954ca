// Any bytes as a settings profile: recognised or not by its first element, opened, and every
// key of every section read as every kind of value the store knows (with the context of a map
// symbol and the item list of each section). What opens must come back the same after a save
// and a load; and every value read, written into a new profile under a key of its own, must
// read back as it was (doubles to the 15 digits a profile keeps), also after that profile's
// own save and load.
//
// One loss is known and allowed: a carriage return in an element's text (only a character
// reference can put one there) is written as it is, and XML reads a line end as a line feed.
#include "config/glide/GliderPolar.h"
#include "config/store/ZelXmlConfig.h"
#include "config/xml/XmlDocMessages.h"
#include "config/xml/XmlText.h"
#include "core/base/Installed.h"
#include "core/codec/Unicode.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Bounds the work of one run.
constexpr std::size_t kMaxKeys = 300;

// Save errors are expected from some inputs; they are not shown.
class QuietMessages : public XmlDocMessages {
public:
    void ShowError(std::wstring_view) override {}
};

// Everything the store gives for one key.
struct KeyValues {
    std::wstring text;
    std::int32_t integer = 0;
    double number = 0.0;
    bool flag = false;
    bool hasBytes = false;
    std::vector<std::uint8_t> bytes;
    FontValue font;
    FillValue fill;
    bool penMissing = false;
    bool brushMissing = false;
    double zoom = 0.0;
    std::int32_t style = 0;
    LabelStyleValue label;
    ScreenRect rect;
    bool hasPolar = false;
    CGliderPolar polar;
    bool hasScheme = false;
    ColorSchemeValue scheme;
    std::wstring groupText;
    ScreenRect groupRect;
    std::int32_t anchor = 0;
    bool visible = false;
    double scale = 0.0;
    std::wstring caption;
};

bool HasCr(const std::wstring& text) {
    return text.find(L'\r') != std::wstring::npos;
}

// A text as XML reads it back: CR LF and a lone CR become LF.
std::wstring Eol(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// What the values of a key give after a save and a load. A name that was cut to its field
// with a CR in it is cut elsewhere when the CR LF has become one LF: only its absence of CR
// is known then.
KeyValues Reloaded(KeyValues v, bool& looseFace, bool& loosePolarName) {
    v.text = Eol(v.text);
    v.groupText = Eol(v.groupText);
    looseFace = HasCr(v.font.logFont.faceName);
    loosePolarName = HasCr(v.polar.name);
    v.font.logFont.faceName = Eol(v.font.logFont.faceName);
    v.polar.name = Eol(v.polar.name);
    return v;
}

// Defaults that a profile is unlikely to hold, so that "missing" shows.
KeyValues Read(CZelConfig& store, const std::wstring& section, const std::wstring& key) {
    KeyValues v;
    v.text = store.GetString(section, key, L"\u2400missing");
    v.integer = store.GetInt(section, key, -12345);
    v.number = store.GetDouble(section, key, -1.25);
    v.flag = store.GetBool(section, key, true);
    v.hasBytes = store.GetBinary(section, key, v.bytes);
    v.font.logFont.faceName = L"Face";
    store.GetFont(section, key, v.font);
    store.GetZoomFillStyle(section, key, v.zoom, v.fill, v.style, v.penMissing, v.brushMissing);
    store.GetLabelStyle(section, key, v.label);
    v.rect = store.GetRect(section, key, ScreenRect{1, 2, 3, 4});
    v.hasPolar = store.GetPolar(section, key, v.polar);
    v.hasScheme = store.GetColorScheme(section, key, v.scheme);
    v.groupText = store.GetStringIn(section, key, L"Name", L"\u2400none");
    v.groupRect = store.GetContextRect(L"Rect", ScreenRect{5, 6, 7, 8});
    v.anchor = store.GetContextInt(L"Anchor", -3);
    v.visible = store.GetContextBool(L"Visible", true);
    v.scale = store.GetContextDouble(L"Scale", -2.5);
    v.caption = store.GetContextString(L"Label", L"\u2400none");
    store.ResetContext();
    return v;
}

// Doubles read from a text of any length come back to the 15 significant digits a profile
// writes; exactly when exact.
bool Near(double a, double b, bool exact) {
    if (exact || a == b) {
        return a == b;
    }
    return std::fabs(a - b) <= 1e-14 * std::fmax(std::fabs(a), std::fabs(b));
}

bool Same(const FillValue& a, const FillValue& b) {
    return a == b;
}

bool Same(const KeyValues& a, const KeyValues& b, bool exact, bool looseFace = false,
          bool loosePolarName = false) {
    auto near = [exact](double x, double y) { return Near(x, y, exact); };
    FontValue fontA = a.font;
    std::wstring polarA = a.polar.name;
    if (looseFace) {
        fontA.logFont.faceName = b.font.logFont.faceName;
        if (HasCr(b.font.logFont.faceName)) {
            return false;
        }
    }
    if (loosePolarName) {
        polarA = b.polar.name;
        if (HasCr(b.polar.name)) {
            return false;
        }
    }
    return a.text == b.text && a.integer == b.integer && near(a.number, b.number) &&
           a.flag == b.flag && a.hasBytes == b.hasBytes && a.bytes == b.bytes && fontA == b.font &&
           Same(a.fill, b.fill) && a.penMissing == b.penMissing &&
           a.brushMissing == b.brushMissing && near(a.zoom, b.zoom) && a.style == b.style &&
           near(a.label.zoom, b.label.zoom) && a.label.len == b.label.len &&
           a.label.label1 == b.label.label1 && a.label.label2 == b.label.label2 &&
           a.label.col1 == b.label.col1 && a.label.col2 == b.label.col2 &&
           a.label.singleLine == b.label.singleLine && a.rect == b.rect &&
           a.hasPolar == b.hasPolar && polarA == b.polar.name && near(a.polar.a, b.polar.a) &&
           near(a.polar.b, b.polar.b) && near(a.polar.c, b.polar.c) &&
           near(a.polar.vstall, b.polar.vstall) && a.polar.loadmin == b.polar.loadmin &&
           a.polar.flags == b.polar.flags && a.hasScheme == b.hasScheme && a.scheme == b.scheme &&
           a.groupText == b.groupText && a.groupRect == b.groupRect && a.anchor == b.anchor &&
           a.visible == b.visible && near(a.scale, b.scale) && a.caption == b.caption;
}

bool Same(const std::vector<CConfigItem>& a, const std::vector<CConfigItem>& b, bool exact) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].index != b[i].index || a[i].resId != b[i].resId || a[i].text != b[i].text ||
            !Near(a[i].factor, b[i].factor, exact)) {
            return false;
        }
    }
    return true;
}

struct Snapshot {
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    std::vector<KeyValues> values;
    std::vector<std::wstring> sections;
    std::vector<std::vector<CConfigItem>> lists;
};

std::wstring NameOf(const char* utf8) {
    std::wstring name;
    codec::Utf8ToWide(utf8, name);
    return name;
}

// The sections and keys of the document, as the store is asked for them.
Snapshot Names(const CZelXmlConfig& store) {
    Snapshot s;
    std::set<std::pair<std::wstring, std::wstring>> seen;
    const XmlNode root = store.GetDoc()->GetRoot();
    for (XmlNode section = root.first_child(); section; section = section.next_sibling()) {
        if (section.type() != pugi::node_element) {
            continue;
        }
        s.sections.push_back(NameOf(section.name()));
        for (XmlNode key = section.first_child(); key; key = key.next_sibling()) {
            if (key.type() == pugi::node_element && s.keys.size() < kMaxKeys &&
                seen.emplace(s.sections.back(), NameOf(key.name())).second) {
                s.keys.emplace_back(s.sections.back(), NameOf(key.name()));
            }
        }
    }
    return s;
}

void ReadAll(CZelConfig& store, Snapshot& s) {
    s.values.clear();
    s.lists.clear();
    for (const auto& [section, key] : s.keys) {
        s.values.push_back(Read(store, section, key));
    }
    for (const std::wstring& section : s.sections) {
        std::vector<CConfigItem> items;
        FUZZ_CHECK(store.GetItemList(section, items));
        s.lists.push_back(std::move(items));
    }
}

// b: what a gave after a save and a load.
bool SameAfterSave(const Snapshot& a, const Snapshot& b) {
    if (a.values.size() != b.values.size() || a.lists.size() != b.lists.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        bool looseFace = false;
        bool loosePolarName = false;
        const KeyValues expected = Reloaded(a.values[i], looseFace, loosePolarName);
        if (!Same(expected, b.values[i], true, looseFace, loosePolarName)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.lists.size(); ++i) {
        if (!Same(a.lists[i], b.lists[i], true)) {
            return false;
        }
    }
    return true;
}

// Each value read, written into a new profile under a key of its own for its kind.
void WriteAll(CZelXmlConfig& out, const Snapshot& s) {
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        const KeyValues& v = s.values[i];
        const std::wstring section = L"S" + std::to_wstring(i);
        FUZZ_CHECK(out.WriteString(section, L"Text", v.text));
        FUZZ_CHECK(out.WriteInt(section, L"Int", v.integer));
        FUZZ_CHECK(out.WriteDouble(section, L"Double", v.number));
        FUZZ_CHECK(out.WriteBool(section, L"Bool", v.flag));
        FUZZ_CHECK(out.WriteBinary(section, L"Bytes", v.bytes));
        FUZZ_CHECK(out.WriteFont(section, L"Font", v.font));
        FUZZ_CHECK(out.WriteZoomFillStyle(section, L"Fill", v.zoom, v.fill, v.style));
        FUZZ_CHECK(out.WriteLabelStyle(section, L"Label", v.label));
        FUZZ_CHECK(out.WriteRect(section, L"Rect", v.rect));
        FUZZ_CHECK(out.WritePolar(section, L"Polar", v.polar));
        FUZZ_CHECK(out.WriteColorScheme(section, L"Scheme", v.scheme));
        FUZZ_CHECK(out.WriteStringIn(section, L"Group", L"Name", v.groupText));
        FUZZ_CHECK(out.WriteContextRect(L"Rect", v.groupRect));
        FUZZ_CHECK(out.WriteContextInt(L"Anchor", v.anchor));
        FUZZ_CHECK(out.WriteContextBool(L"Visible", v.visible));
        FUZZ_CHECK(out.WriteContextDouble(L"Scale", v.scale));
        FUZZ_CHECK(out.WriteContextString(L"Label", v.caption));
        out.ResetContext();
    }
    for (std::size_t i = 0; i < s.lists.size(); ++i) {
        FUZZ_CHECK(out.WriteItemList(L"L" + std::to_wstring(i), s.lists[i], false));
    }
}

// What a text written and read again gives: characters XML cannot hold are dropped, a text
// of blanks only (or none) reads as missing; after a save and a load, line ends are LF.
std::wstring Expected(const std::wstring& text, const std::wstring& missing, bool reloaded) {
    const std::wstring clean = xml::CleanXmlText(text);
    if (clean.find_first_not_of(L" \t\r\n") == std::wstring::npos) {
        return missing;
    }
    return reloaded ? Eol(clean) : clean;
}

void CheckWritten(CZelXmlConfig& out, const Snapshot& s, bool reloaded) {
    for (std::size_t i = 0; i < s.keys.size(); ++i) {
        const KeyValues& v = s.values[i];
        const std::wstring section = L"S" + std::to_wstring(i);
        FUZZ_CHECK(out.GetString(section, L"Text", L"\u2400missing") ==
                   Expected(v.text, L"\u2400missing", reloaded));
        FUZZ_CHECK(out.GetInt(section, L"Int", 0) == v.integer);
        FUZZ_CHECK(Near(out.GetDouble(section, L"Double", 0.0), v.number, false));
        FUZZ_CHECK(out.GetBool(section, L"Bool", !v.flag) == v.flag);
        std::vector<std::uint8_t> bytes;
        FUZZ_CHECK(out.GetBinary(section, L"Bytes", bytes) && bytes == v.bytes);
        FontValue font;
        font.logFont.faceName = L"Face";
        out.GetFont(section, L"Font", font);
        FontValue expectedFont = v.font;
        expectedFont.logFont.faceName = Expected(v.font.logFont.faceName, L"Face", reloaded);
        FUZZ_CHECK(font == expectedFont);
        KeyValues back;
        out.GetZoomFillStyle(section, L"Fill", back.zoom, back.fill, back.style, back.penMissing,
                             back.brushMissing);
        FUZZ_CHECK(Near(back.zoom, v.zoom, false) && back.fill == v.fill && back.style == v.style &&
                   !back.penMissing && !back.brushMissing);
        out.GetLabelStyle(section, L"Label", back.label);
        FUZZ_CHECK(Near(back.label.zoom, v.label.zoom, false) && back.label.len == v.label.len &&
                   back.label.label1 == v.label.label1 && back.label.label2 == v.label.label2 &&
                   back.label.col1 == v.label.col1 && back.label.col2 == v.label.col2 &&
                   back.label.singleLine == v.label.singleLine);
        FUZZ_CHECK(out.GetRect(section, L"Rect", {}) == v.rect);
        FUZZ_CHECK(out.GetPolar(section, L"Polar", back.polar));
        FUZZ_CHECK(back.polar.name == Expected(v.polar.name, L"Default", reloaded) &&
                   Near(back.polar.a, v.polar.a, false) && Near(back.polar.b, v.polar.b, false) &&
                   Near(back.polar.c, v.polar.c, false) &&
                   Near(back.polar.vstall, v.polar.vstall, false) &&
                   back.polar.loadmin == v.polar.loadmin && back.polar.flags == v.polar.flags);
        FUZZ_CHECK(out.GetColorScheme(section, L"Scheme", back.scheme));
        ColorSchemeValue expectedScheme = v.scheme;
        expectedScheme.name = xml::CleanXmlText(v.scheme.name);
        FUZZ_CHECK(back.scheme == expectedScheme);
        FUZZ_CHECK(out.GetStringIn(section, L"Group", L"Name", L"\u2400none") ==
                   Expected(v.groupText, L"\u2400none", reloaded));
        FUZZ_CHECK(out.GetContextRect(L"Rect", {}) == v.groupRect);
        FUZZ_CHECK(out.GetContextInt(L"Anchor", 0) == v.anchor);
        FUZZ_CHECK(out.GetContextBool(L"Visible", !v.visible) == v.visible);
        FUZZ_CHECK(Near(out.GetContextDouble(L"Scale", 0.0), v.scale, false));
        FUZZ_CHECK(out.GetContextString(L"Label", L"") == xml::CleanXmlText(v.caption));
        out.ResetContext();
    }
    for (std::size_t i = 0; i < s.lists.size(); ++i) {
        std::vector<CConfigItem> items;
        FUZZ_CHECK(out.GetItemList(L"L" + std::to_wstring(i), items));
        std::vector<CConfigItem> expected = s.lists[i];
        for (CConfigItem& item : expected) {
            item.text = xml::CleanXmlText(item.text);
        }
        // An entry whose index is -1 ends a written list.
        for (std::size_t n = 0; n < expected.size(); ++n) {
            if (expected[n].index == -1) {
                expected.resize(n);
                break;
            }
        }
        FUZZ_CHECK(Same(items, expected, false));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QuietMessages quiet;
    static const bool installed = (Installed<XmlDocMessages>::Install(&quiet), true);
    (void)installed;
    const std::filesystem::path file = fuzz::WriteTempFile("profile.xml", fuzz::Bytes(data, size));
    const bool isProfile = CZelXmlConfig::IsProfile(file.wstring());

    CZelXmlConfig store;
    if (!store.Open(file.wstring())) {
        FUZZ_CHECK(!store.HasDocument());
        return 0;
    }
    FUZZ_CHECK(store.GetDoc()->GetRootName() == CZelXmlConfig::kRootName);
    (void)isProfile; // a profile may start with a document type the fast reader stops at

    // Loaded, saved, loaded: the same values.
    Snapshot first = Names(store);
    ReadAll(store, first);
    const std::filesystem::path saved = fuzz::TempFolder() / "saved.xml";
    FUZZ_CHECK(store.Save(saved.wstring()) == 1);
    CZelXmlConfig back(L"Back");
    FUZZ_CHECK(back.Open(saved.wstring()) == 1);
    Snapshot second = first;
    ReadAll(back, second);
    FUZZ_CHECK(SameAfterSave(first, second));

    // Every value written anew reads back, before and after its own save.
    CZelXmlConfig out(L"Out");
    FUZZ_CHECK(out.Create(L"CONFIG") == 1);
    WriteAll(out, first);
    CheckWritten(out, first, false);
    FUZZ_CHECK(out.Save(saved.wstring()) == 1);
    FUZZ_CHECK(out.Open(saved.wstring()) == 1);
    CheckWritten(out, first, true);
    return 0;
}
