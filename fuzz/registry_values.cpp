// Values of any kind under the names the registry store reads, as another program, another
// version or a damaged disk may leave them in the registry file: the program's typed values
// (plain and composite: fonts, pens, brushes, fills, label styles, rectangles, polars, colour
// schemes, item lists) read through the registry store, and the device's description of its
// hardware buttons (HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Shell\Keys") read into the key
// table.
//
// A plain value must read as stored when its kind (and, for a double, its length of 8 bytes)
// is right and as the default otherwise. The composite values read must write out values that
// read back into values that write exactly the same. A hardware button must become available,
// with the registered name on its row, exactly when its subkey names a button key and it does
// not start the voice recorder (with bit 0 of the bug mask every named button is available).
//
// The input is a list of records: a selector byte (high bit: a button subkey, else the store's
// section), a name byte, a kind byte and the value (four bytes for a DWORD, a counted text of
// bytes, or of 16-bit units when the kind byte's bit 7 is set, or a counted byte block).
#include "config/commands/CommandTables.h"
#include "config/glide/GliderPolar.h"
#include "config/store/ZelRegConfig.h"
#include "core/codec/TextBasics.h"
#include "core/text/StrList.h"
#include "platform/os/Registry.h"
#include "support/FuzzInput.h"
#include "support/FuzzRegistry.h"
#include "support/InputReader.h"
#include "support/RecordingConfig.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kSection[] = L"Fuzz";
// Each composite value under a key of its own (the same for reading and writing); the
// names its layout derives from the key come from these bases and suffixes, and the item
// list's names and a few others are added.
constexpr std::array<const wchar_t*, 10> kBases = {L"F", L"B", L"P", L"L", L"Z",
                                                   L"S", L"R", L"O", L"C", L"K"};
constexpr std::array<const wchar_t*, 17> kSuffixes = {
    L"",        L"Color",      L"Pen",      L"Brush", L"Zoom",   L"Fill",
    L"FillPen", L"FillBrush",  L"Style",    L"Len",   L"Label1", L"Label2",
    L"Col1",    L"SingleLine", L"Relative", L"Name",  L"_Rect"};
constexpr std::array<const wchar_t*, 9> kOthers = {L"Item0Index",  L"Item0ResId", L"Item0Text",
                                                   L"Item0Factor", L"Item1Index", L"Item1Text",
                                                   L"Item2Index",  L"Other",      L""};
constexpr std::size_t kNameCount = kBases.size() * kSuffixes.size() + kOthers.size();

std::wstring NameAt(std::size_t n) {
    n %= kNameCount;
    if (n < kOthers.size()) {
        return kOthers[n];
    }
    n -= kOthers.size();
    return std::wstring(kBases[n / kSuffixes.size()]) + kSuffixes[n % kSuffixes.size()];
}

// Button subkeys: keys C1-CF as third and fourth character in either case, and names that are
// no button.
constexpr std::array<const wchar_t*, 10> kSubkeys = {L"40C1", L"40c2",  L"40CF", L"40D0", L"xxC3",
                                                     L"4C",   L"40C1Z", L"ABC7", L"40C0", L"00C9"};
constexpr std::array<const wchar_t*, 4> kButtonValues = {L"", L"Name", L"Icon", L"Other"};

fuzz::RegFileValue ReadValue(fuzz::InputReader& in, std::uint8_t kind) {
    fuzz::RegFileValue value;
    switch (kind % 3) {
    case 0: {
        value.kind = 'D';
        const std::string_view b = in.Take(4);
        std::memcpy(&value.dword, b.data(), b.size());
        break;
    }
    case 1: {
        value.kind = 'S';
        const std::string_view b = in.Take(in.Byte());
        if ((kind & 0x80) != 0) {
            for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
                value.text.push_back(static_cast<wchar_t>(
                    static_cast<std::uint8_t>(b[i]) | static_cast<std::uint8_t>(b[i + 1]) << 8));
            }
        } else {
            value.text = fuzz::Widen(b);
        }
        break;
    }
    default: {
        value.kind = 'B';
        const std::string_view b = in.Take(in.Byte());
        value.bytes.assign(b.begin(), b.end());
        break;
    }
    }
    return value;
}

// Every access reads the store file again: only the names written and a few others.
void CheckPlainValues(CZelRegConfig& store, plat::Registry& registry,
                      const std::map<std::wstring, fuzz::RegFileValue>& written) {
    const std::wstring path = CZelRegConfig::SectionKey(kSection);
    std::vector<std::wstring> names = {L"F", L"Other", L"Item0Index"};
    for (const auto& entry : written) {
        names.push_back(entry.first);
    }
    for (const std::wstring& name : names) {
        std::uint32_t dword = 0;
        const bool isDword = registry.GetDword(path, name, dword);
        std::wstring text;
        const bool isString = registry.GetString(path, name, text);
        std::vector<std::uint8_t> bytes;
        const bool isBinary = registry.GetBinary(path, name, bytes);

        FUZZ_CHECK(store.GetInt(kSection, name, 0x5A5A) ==
                   (isDword ? static_cast<std::int32_t>(dword) : 0x5A5A));
        FUZZ_CHECK(store.GetBool(kSection, name, true) == (isDword ? dword != 0 : true));
        FUZZ_CHECK(store.GetBool(kSection, name, false) == (isDword && dword != 0));
        FUZZ_CHECK(store.GetString(kSection, name, L"def") == (isString ? text : L"def"));
        std::vector<std::uint8_t> block = {1, 2, 3};
        FUZZ_CHECK(store.GetBinary(kSection, name, block) == isBinary);
        FUZZ_CHECK(block == (isBinary ? bytes : std::vector<std::uint8_t>{1, 2, 3}));
        double expected = 0.25;
        if (isBinary && bytes.size() == 8) {
            std::memcpy(&expected, bytes.data(), 8); // little-endian, as the machine
        }
        const double value = store.GetDouble(kSection, name, 0.25);
        FUZZ_CHECK(std::memcmp(&value, &expected, sizeof value) == 0);
    }
}

// Every composite value (and the section's item list) read from one store and written to
// another under the same key.
void CopyComposites(CZelConfig& from, fuzz::RecordingConfig& to) {
    // First: a list replaces the whole section.
    std::vector<CConfigItem> items;
    FUZZ_CHECK(from.GetItemList(kSection, items));
    (void)to.WriteItemList(kSection, items, false);
    FontValue font;
    from.GetFont(kSection, L"F", font);
    (void)to.WriteFont(kSection, L"F", font);
    bool penMissing = false, brushMissing = false;
    LogBrushValue brush;
    from.GetBrush(kSection, L"B", brush, brushMissing);
    (void)to.WriteBrush(kSection, L"B", brush);
    LogPenValue pen;
    from.GetPen(kSection, L"P", pen, penMissing);
    (void)to.WritePen(kSection, L"P", pen);
    FillValue fill;
    from.GetFill(kSection, L"L", fill, penMissing, brushMissing);
    (void)to.WriteFill(kSection, L"L", fill);
    double zoom = 0.0;
    FillValue zoomFill;
    std::int32_t style = 0;
    from.GetZoomFillStyle(kSection, L"Z", zoom, zoomFill, style, penMissing, brushMissing);
    (void)to.WriteZoomFillStyle(kSection, L"Z", zoom, zoomFill, style);
    LabelStyleValue label;
    from.GetLabelStyle(kSection, L"S", label);
    (void)to.WriteLabelStyle(kSection, L"S", label);
    const ScreenRect rect = from.GetRect(kSection, L"R", ScreenRect{1, 2, 3, 4});
    (void)to.WriteRect(kSection, L"R", rect);
    CGliderPolar polar;
    if (from.GetPolar(kSection, L"O", polar)) {
        (void)to.WritePolar(kSection, L"O", polar);
    }
    ColorSchemeValue scheme;
    if (from.GetColorScheme(kSection, L"C", scheme)) {
        (void)to.WriteColorScheme(kSection, L"C", scheme);
    }
    (void)to.WriteColor(kSection, L"K", from.GetColor(kSection, L"K", 0x123456));
}

// What the key table must make of the button subkeys, worked out from the tree written.
void CheckButtons(const fuzz::RegFileTree& tree, plat::Registry& machine, int bugMask) {
    CCommandTables tables;
    const std::vector<CCommandTables::ButtonIcon> icons =
        tables.ReadHardwareButtons(machine, bugMask);
    const std::wstring prefix = std::wstring(CCommandTables::kShellKeys) + L"\\";

    std::array<bool, 256> expected{};
    std::array<std::optional<std::wstring>, 256> names{};
    std::size_t expectedIcons = 0;
    for (const wchar_t* subkey : kSubkeys) {
        const std::wstring sub(subkey);
        // A key exists when it or a key below it was written.
        bool exists = false;
        for (const auto& entry : tree) {
            const std::wstring& key = entry.first;
            if (key == prefix + sub || key.starts_with(prefix + sub + L"\\")) {
                exists = true;
            }
        }
        if (!exists || sub.size() <= 3) {
            continue;
        }
        const int high = codec::HexDigitValue(sub[2]);
        const int low = codec::HexDigitValue(sub[3]);
        const int code = high * 16 + low;
        if (high < 0 || low < 0 || code < 0xC1 || code > 0xCF) {
            continue;
        }
        const auto values = tree.find(prefix + sub);
        const auto value = [&](const wchar_t* name) -> std::optional<std::wstring> {
            if (values == tree.end()) {
                return std::nullopt;
            }
            const auto it = values->second.find(name);
            if (it == values->second.end() || it->second.kind != 'S') {
                return std::nullopt;
            }
            return it->second.text;
        };
        const std::optional<std::wstring> program = value(L"");
        const bool recorder =
            program && CStrList::ToUpper(*program).find(L"\\RECORD.LNK") != std::wstring::npos;
        if ((bugMask & 1) != 0 || !recorder) {
            expected[static_cast<std::size_t>(code)] = true;
        }
        if (!recorder) {
            names[static_cast<std::size_t>(code)] = value(L"Name");
            expectedIcons += value(L"Icon") ? 1 : 0;
        }
    }
    const auto& available = tables.AvailableKeys();
    for (std::size_t k = 0; k < available.size(); ++k) {
        FUZZ_CHECK((available[k] != 0) == expected[k]);
    }
    FUZZ_CHECK(icons.size() == expectedIcons);
    for (const CCommandTables::ButtonIcon& icon : icons) {
        FUZZ_CHECK(icon.slotId >= kSlotFirstHardwareButton &&
                   icon.slotId <= kSlotLastHardwareButton);
    }
    for (const CCommandRow& row : tables.CurrentTable()) {
        if (row.slotId < kSlotFirstHardwareButton || row.slotId > kSlotLastHardwareButton) {
            continue;
        }
        const std::size_t code =
            static_cast<std::size_t>(row.slotId - kSlotFirstHardwareButton + 0xC1);
        if (names[code]) {
            FUZZ_CHECK(row.name == *names[code]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    fuzz::InputReader in(fuzz::Bytes(data + 1, size - 1));
    const int bugMask = data[0] & 1;
    fuzz::RegFileTree tree;
    const std::wstring section = CZelRegConfig::SectionKey(kSection);
    tree[section];
    while (!in.Empty()) {
        const std::uint8_t selector = in.Byte();
        const std::uint8_t name = in.Byte();
        const std::uint8_t kind = in.Byte();
        fuzz::RegFileValue value = ReadValue(in, kind);
        if ((selector & 0x80) != 0) {
            std::wstring key = std::wstring(CCommandTables::kShellKeys) + L"\\" +
                               kSubkeys[(selector & 0x7F) % kSubkeys.size()];
            if ((selector & 0x40) != 0) {
                key += L"\\Below";
            }
            tree[key][kButtonValues[name % kButtonValues.size()]] = std::move(value);
        } else {
            tree[section][NameAt(name)] = std::move(value);
        }
    }
    plat::Registry registry(fuzz::WriteTempFile("values.reg", fuzz::RegFileText(tree)));
    FUZZ_CHECK(registry.KeyExists(section)); // the file is sound: every value reaches the reader
    CZelRegConfig store(L"RegConfig", registry);
    CheckPlainValues(store, registry, tree[section]);

    fuzz::RecordingConfig first;
    CopyComposites(store, first);
    fuzz::RecordingConfig second;
    CopyComposites(first, second);
    FUZZ_CHECK_SAME_WRITES(first, second);

    CheckButtons(tree, registry, bugMask);
    return 0;
}
