/*
 * Edits fonts in place: the item list picks one font of the map profile or of the program
 * settings, and each change of face, size, style or colour goes into that font at once, after
 * which the sample is drawn again. m_item holds the picked item's id, and the handlers look its
 * font up afresh through FontOfItem instead of keeping a pointer. LoadItem leads from the font to
 * the controls; FaceChosen, SizeChosen, StyleChosen and OnMessage lead back. OnOK therefore has
 * nothing to copy and only marks the fonts as changed.
 */
#include "ui/settings/PageFonts.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/style/FontDesc.h"
#include "config/style/gui/StyleHandles.h"
#include "core/codec/TextBasics.h"
#include "core/gui/ControlHelpers.h"
#include "core/gui/FontHelpers.h"
#include "core/text/LoadStr.h"
#include "core/text/TextHelpers.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/draw/Color.h"
#include "platform/gui/draw/Font.h"
#include "ui/colours/ColourPicker.h"

#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <algorithm>
#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageFonts;

// The face list is sorted, so the order in which it was filled says nothing about positions, and a
// font's face is looked up by its text.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Item", DlgRect(2, 0, 156, 28), 0},
    {ControlKind::ComboDropList, P::kItemId, 0, nullptr, DlgRect(6, 10, 148, 80), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Font", DlgRect(2, 30, 156, 74), 0},
    {ControlKind::ComboDropList, P::kFaceId, 0, nullptr, DlgRect(6, 40, 148, 80), plat::kCtlSorted},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Size", DlgRect(6, 58, 30, 9), 0},
    {ControlKind::ComboDropList, P::kSizeId, 0, nullptr, DlgRect(38, 56, 40, 80), 0},
    {ControlKind::Button, P::kColourId, 0, L"Color", DlgRect(84, 56, 70, 13), 0},
    {ControlKind::Check, P::kBoldId, 0, L"Bold", DlgRect(6, 74, 44, 12), 0},
    {ControlKind::Check, P::kItalicId, 0, L"Italic", DlgRect(52, 74, 46, 12), 0},
    {ControlKind::Check, P::kUnderlineId, 0, L"Underline", DlgRect(6, 88, 60, 12), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Sample", DlgRect(2, 106, 156, 47), 0},
    {ControlKind::Static, P::kSampleId, 0, L"This is a test", DlgRect(6, 116, 148, 33),
     plat::kCtlCenter},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Fonts", 160, 153, kControls};

// The program-wide fonts, by their index in the Items table.
enum ProgramFont { kStatSmall, kStatLarge, kListItem };

// The first number is the id kept as data in the item list, the second the string to load for its
// name. The flag before the font index tells how to read that index: true counts in the profile's
// fonts, false in ProgramFont. The last flag allows the colour to be edited; the three NavBox
// fonts have it off.
constexpr P::Item kItems[] = {
    {0, 45015, L"Map font", true, CMapProfile::kFontMap, true},
    {1, 45016, L"Airspace font", true, CMapProfile::kFontAirspace, true},
    {2, 45017, L"Waypoint font", true, CMapProfile::kFontWaypoints, true},
    {3, 45019, L"NavBox Title font", true, CMapProfile::kFontNavBoxTitle, false},
    {4, 45020, L"NavBox Line1 font", true, CMapProfile::kFontNavBoxLine1, false},
    {5, 45021, L"NavBox Line2 font", true, CMapProfile::kFontNavBoxLine2, false},
    {6, 45022, L"Map symbols font", true, CMapProfile::kFontSymbols, true},
    {10, 45088, L"Stat. small font", false, kStatSmall, true},
    {11, 45158, L"Stat. large font", false, kStatLarge, true},
    {12, 45044, L"List item font", false, kListItem, true},
};

// The page knows only bold or not. A font of weight 500 shows as not bold; ticking the box stores
// 700 and clearing it again stores 400, not the former 500.
constexpr int kWeightBold = 700;
constexpr int kWeightNormal = 400;
// A stored weight above this shows as bold.
constexpr int kBoldAbove = 699;

// Searches by id because ids and positions differ: item 10 stands at position 7. Null for an
// unknown id.
const P::Item* FindItem(int id) {
    const auto* found = std::find_if(std::begin(kItems), std::end(kItems),
                                     [id](const P::Item& item) { return item.id == id; });
    return found != std::end(kItems) ? found : nullptr;
}

// Null without an edited profile; the profile's fonts are then left out of the item list, and
// FontOfItem finds none of them.
CMapProfile* EditedProfile() {
    CMapProfile* profile = nullptr;
    return GetEditedMapProfile(profile) ? profile : nullptr;
}

// The colour that the sample's text stands on: every colour bit inverted, so that any text
// colour, white included, stays readable.
Color InverseColour(Color colour) {
    // The mask removes the bits above the 24 colour bits, which the inversion sets: 0x0000FF gives
    // 0xFFFF00.
    return ~colour & 0xFFFFFFu;
}

// The combo entry to show for a font: its face, else the first entry beginning with it, else
// the fall-back face, else the first entry; -1 for an empty combo. A font without a face name
// is drawn in the display's default family: that one is shown for it.
int FaceEntry(const plat::ComboBox& combo, const LogFontValue& font) {
    const std::wstring& face = font.faceName;
    if (face.empty()) {
        // QFontInfo tells the family really in use, not the one asked for, so the list can show
        // what the display draws. If that family is not listed, the search goes on with the
        // fall-back face.
        const QFontInfo drawn(plat::Font(MakeDrawFontDesc(font)).QtFont());
        const int entry = combo.FindStringExact(-1, drawn.family().toStdWString());
        if (entry >= 0) {
            return entry;
        }
    }
    const int exact = face.empty() ? -1 : combo.FindStringExact(-1, face);
    if (exact >= 0) {
        return exact;
    }
    // An empty face skips this search: every entry begins with an empty text, so the first would
    // always match.
    const int count = face.empty() ? 0 : combo.GetCount();
    for (int i = 0; i < count; ++i) {
        const std::wstring entry = combo.GetLBText(i);
        // Only the entry may be the longer one: "Courier" finds "Courier New", but "Courier New"
        // does not find "Courier". With several matches the first in the sorted list wins.
        if (entry.size() >= face.size() &&
            codec::EqualsNoCaseUnicode(std::wstring_view(entry).substr(0, face.size()), face)) {
            return i;
        }
    }
    const int fallback = combo.FindStringExact(-1, P::kFallbackFace);
    if (fallback >= 0) {
        return fallback;
    }
    return combo.GetCount() > 0 ? 0 : -1;
}

} // namespace

std::span<const CPageFonts::Item> CPageFonts::Items() {
    return kItems;
}

// The pointer leads into the profile or the settings, which keep ownership, so writing through it
// changes the stored font itself. Null for an unknown item or when its store is not there; callers
// then leave everything as it is.
CFontDesc* CPageFonts::FontOfItem(int itemId) {
    const Item* item = FindItem(itemId);
    if (item == nullptr) {
        return nullptr;
    }
    if (item->profileFont) {
        CMapProfile* profile = EditedProfile();
        // The index is checked before it is used, so a wrong row in the table gives null instead
        // of an access outside the array.
        if (profile == nullptr || item->fontIndex < 0 ||
            item->fontIndex >= CMapProfile::kFontCount) {
            return nullptr;
        }
        return &profile->fonts[static_cast<std::size_t>(item->fontIndex)];
    }
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return nullptr;
    }
    switch (item->fontIndex) {
    case kStatSmall:
        return &settings->fonts.statSmall;
    case kStatLarge:
        return &settings->fonts.statLarge;
    case kListItem:
        return &settings->fonts.listItem;
    default:
        return nullptr;
    }
}

int CPageFonts::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageFonts::CPageFonts() : plat::PropertyPage(RegisterTemplate()) {}

CPageFonts::~CPageFonts() {
    // The picker's window goes with the page's: the object must outlive it.
    Destroy();
    m_colour.reset();
}

bool CPageFonts::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_colour = std::make_unique<CColourPicker>();
    // The picker has to be attached before the first LoadItem, which sets its colour and enables
    // it.
    m_colour->SubclassDlgItem(kColourId, *this);
    m_colour->SetMode(CColourPicker::kModeText);
    // A font always has a colour of its own: no "automatic" box.
    m_colour->SetDefaultText(std::wstring());

    plat::ComboBox items = GetCombo(kItemId);
    const bool withProfile = EditedProfile() != nullptr;
    for (const Item& item : kItems) {
        if (item.profileFont && !withProfile) {
            continue;
        }
        // The id goes along as the entry's data because positions shift when the profile's fonts
        // are left out: without a profile, position 0 is item 10.
        items.AddString(LoadStr(item.stringId, item.text), item.id);
    }
    // Filled before LoadItem, which looks for the font's face among these entries.
    FillFontNameCombo(GetCombo(kFaceId));
    if (auto* sample = GetItem<QLabel>(kSampleId)) {
        sample->setAlignment(Qt::AlignCenter);
    }
    if (items.GetCount() > 0) {
        items.SetCurSel(0);
        LoadItem(static_cast<int>(items.GetItemData(0)));
    }
    return true;
}

void CPageFonts::LoadItem(int itemId) {
    // Set first, since UpdateSample finds its font through m_item.
    m_item = itemId;
    CFontDesc* font = FontOfItem(itemId);
    const Item* item = FindItem(itemId);
    const bool usable = font != nullptr && item != nullptr;
    for (const int id : {kFaceId, kSizeId, kBoldId, kItalicId, kUnderlineId}) {
        EnableItem(id, usable);
    }
    // Without a font the controls are disabled but keep showing the values of the item before.
    if (!usable) {
        m_colour->Enable(false);
        return;
    }
    // Made again from the edited values on its next use.
    font->ReleaseHandle();
    const LogFontValue& logFont = font->GetLogFont();

    plat::ComboBox faces = GetCombo(kFaceId);
    // Only shown: the font keeps a face the display lacks until the pilot picks another.
    faces.SetCurSel(FaceEntry(faces, logFont));
    // Comes after the face is selected, because the sizes are listed for the face that the combo
    // shows.
    FillSizes(*font);

    SetCheck(kBoldId, logFont.weight > kBoldAbove ? 1 : 0);
    SetCheck(kItalicId, logFont.italic != 0 ? 1 : 0);
    SetCheck(kUnderlineId, logFont.underline != 0 ? 1 : 0);
    m_colour->SetColour(font->GetColor());
    // Where the colour cannot be edited, the disabled button still shows it.
    m_colour->Enable(item->colourEditable);
    UpdateSample();
}

// Lists the sizes of the selected face and selects the one nearest to the font's height, converted
// to points. The font itself is not changed: a height that the list lacks stays until the pilot
// picks a size.
void CPageFonts::FillSizes(const CFontDesc& font) {
    const plat::ComboBox faces = GetCombo(kFaceId);
    plat::ComboBox sizes = GetCombo(kSizeId);
    FillFontSizeCombo(faces, faces.GetCurSel(), sizes);
    int index = -1;
    ComboFindNearestData(FontHeightToPoints(font.GetLogFont().height), sizes, index);
    sizes.SetCurSel(index);
}

void CPageFonts::FaceChosen() {
    CFontDesc* font = FontOfItem(m_item);
    const plat::ComboBox faces = GetCombo(kFaceId);
    const int selected = faces.GetCurSel();
    if (font == nullptr || selected < 0) {
        return;
    }
    // The change is made on a copy and handed back whole, so size, weight and style stay as they
    // were. SizeChosen and StyleChosen work in the same way.
    LogFontValue logFont = font->GetLogFont();
    logFont.faceName = faces.GetLBText(selected);
    font->SetLogFont(logFont);
    FillSizes(*font);
    UpdateSample();
}

void CPageFonts::SizeChosen() {
    CFontDesc* font = FontOfItem(m_item);
    const plat::ComboBox sizes = GetCombo(kSizeId);
    const int selected = sizes.GetCurSel();
    if (font == nullptr || selected < 0) {
        return;
    }
    const auto points = static_cast<int>(sizes.GetItemData(selected));
    // An entry without a positive point size leaves the font alone.
    if (points <= 0) {
        return;
    }
    LogFontValue logFont = font->GetLogFont();
    logFont.height = PointsToFontHeight(points);
    font->SetLogFont(logFont);
    UpdateSample();
}

void CPageFonts::StyleChosen(int id) {
    CFontDesc* font = FontOfItem(m_item);
    if (font == nullptr) {
        return;
    }
    // The box has already switched when the click is reported, so this is the new state.
    const bool on = GetCheck(id) == 1;
    LogFontValue logFont = font->GetLogFont();
    switch (id) {
    case kBoldId:
        logFont.weight = on ? kWeightBold : kWeightNormal;
        break;
    case kItalicId:
        logFont.italic = on ? 1 : 0;
        break;
    case kUnderlineId:
        logFont.underline = on ? 1 : 0;
        break;
    default:
        return;
    }
    font->SetLogFont(logFont);
    UpdateSample();
}

// Draws from the stored font, not from the controls. A face that the display lacks therefore
// appears in whatever Qt puts in its place, even though the face list shows another entry.
void CPageFonts::UpdateSample() {
    auto* sample = GetItem<QLabel>(kSampleId);
    const CFontDesc* font = FontOfItem(m_item);
    if (sample == nullptr || font == nullptr) {
        return;
    }
    sample->setFont(plat::Font(MakeDrawFontDesc(font->GetLogFont())).QtFont());
    QPalette palette = sample->palette();
    palette.setColor(QPalette::WindowText, plat::ColorToQColor(font->GetColor()));
    palette.setColor(QPalette::Window, plat::ColorToQColor(InverseColour(font->GetColor())));
    sample->setPalette(palette);
    // A label does not fill its background by default; without this the inverted colour would not
    // show behind the text.
    sample->setAutoFillBackground(true);
    sample->update();
}

// Only a new selection or a click is taken here. Other notifications of the same controls go on to
// the base class.
bool CPageFonts::OnCommand(int id, unsigned code) {
    switch (id) {
    case kItemId:
        if (code == plat::CBN_SELCHANGE) {
            const plat::ComboBox items = GetCombo(kItemId);
            const int selected = items.GetCurSel();
            if (selected >= 0) {
                LoadItem(static_cast<int>(items.GetItemData(selected)));
            }
            return true;
        }
        break;
    case kFaceId:
        if (code == plat::CBN_SELCHANGE) {
            FaceChosen();
            return true;
        }
        break;
    case kSizeId:
        if (code == plat::CBN_SELCHANGE) {
            SizeChosen();
            return true;
        }
        break;
    case kBoldId:
    case kItalicId:
    case kUnderlineId:
        if (code == plat::BN_CLICKED) {
            StyleChosen(id);
            return true;
        }
        break;
    default:
        break;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

plat::LResult CPageFonts::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    // The grid reports each colour passed over and, at its end, the one that stands (the
    // first again when the choice was cancelled): the font follows both.
    if ((msg == CColourPicker::kMsgSelChange || msg == CColourPicker::kMsgSelEndOk ||
         msg == CColourPicker::kMsgSelEndCancel) &&
        lParam == kColourId) {
        const auto colour = static_cast<Color>(wParam);
        CFontDesc* font = FontOfItem(m_item);
        const Item* item = FindItem(m_item);
        // The automatic marker is tested on the whole value, before the mask cuts it down to the
        // colour bits. A colour that is turned away here still counts as handled, and the font
        // keeps its own.
        if (font != nullptr && item != nullptr && item->colourEditable &&
            colour != CColourPicker::kAutomatic) {
            font->SetColor(colour & 0xFFFFFFu);
            UpdateSample();
        }
        return 0;
    }
    return plat::PropertyPage::OnMessage(msg, wParam, lParam);
}

// Marks the fonts even when none was edited, as the page keeps no record of changes.
void CPageFonts::OnOK() {
    // Every edit reached its font as it was made.
    MarkSettingsChanged(SettingsChange::kFonts);
}
