/*
 * Keeps the data of a navigation box, works out its size and finds it a free spot when it is shown
 * again. Layout measures the texts through the installed drawing interface, snaps the width to the
 * column grid and leaves the final placing to the base class, which works from the anchor offsets.
 * SetVisible takes its search steps from the rectangle Layout has sized, so an unplaced box is
 * laid out first. Loading and saving extend the base's record and need that record to be the
 * store's context.
 */
#include "config/symbols/NavBoxSym.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/store/ZelConfig.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/NavBoxGrid.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/DisplayMetrics.h"
#include "core/text/LoadStr.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Edges are summed in 64 bits and brought back here, so a sum outside the int range stops at the
// limit instead of wrapping.
int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// The width text of a box that has none: also the column unit of the grid.
constexpr wchar_t kLineText[] = L"LINE1";

// Whether the profile's symbol list holds the symbol.
bool HoldsSymbol(const CMapProfile& profile, const CMapSym* symbol) {
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        // Compares addresses, so an equal copy of the box in another profile does not count.
        if (profile.GetSymbol(i) == symbol) {
            return true;
        }
    }
    return false;
}

// The profile a shown box is placed among: the one that holds it (the profile the settings
// sheet edits, or one of the live settings'), else the current map profile; none on a page
// without a map.
const CMapProfile* PlacementProfile(const CMapSym* symbol) {
    CMapProfile* edited = nullptr;
    // The edited profile is asked first and counts only when it holds this very object; otherwise
    // the live settings are searched.
    if (GetEditedMapProfile(edited) && edited != nullptr && HoldsSymbol(*edited, symbol)) {
        return edited;
    }
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return nullptr;
    }
    for (int index = 0; index < 2; ++index) {
        if (HoldsSymbol(settings->GetProfile(index), symbol)) {
            return &settings->GetProfile(index);
        }
    }
    CMapProfile* current = nullptr;
    return settings->GetMapProfile(current) ? current : nullptr;
}

// A colour as an int of the store.
std::int32_t ColorInt(Color color) {
    return static_cast<std::int32_t>(color);
}

} // namespace

// The base fields are set in the body because a derived class cannot name them in its initializer
// list. m_visible is written directly, not through SetVisible, so constructing a box starts no
// search for a free spot.
CNavBoxSym::CNavBoxSym(std::wstring name, int id, std::wstring description, int descriptionId,
                       bool visible)
    : CMapSym(std::move(name), id), m_description(std::move(description)),
      m_descriptionId(descriptionId) {
    m_anchor = kAnchorBottomLeft;
    m_transparent = false;
    m_visible = visible;
}

std::unique_ptr<CMapSym> CNavBoxSym::CreateInstance() const {
    return std::make_unique<CNavBoxSym>();
}

std::wstring CNavBoxSym::GetDescription() const {
    if (m_descriptionId <= 0) {
        return m_description;
    }
    return LoadStr(static_cast<unsigned int>(m_descriptionId), m_description.c_str());
}

void CNavBoxSym::SetNumLines(int numLines) {
    // LoadRecord passes stored numbers straight in, so this test keeps m_numLines within the cases
    // Layout distinguishes.
    if (numLines >= 1 && numLines <= 3) {
        m_numLines = numLines;
    }
}

void CNavBoxSym::SetAlignment(int alignment) {
    if (alignment >= kAlignLeft && alignment <= kAlignRight) {
        m_alignment = alignment;
    }
}

void CNavBoxSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    // A symbol of another class fails the cast, and then just the base values are taken over.
    if (const auto* box = dynamic_cast<const CNavBoxSym*>(&other)) {
        m_sizeText = box->m_sizeText;
        m_valueText = box->m_valueText;
        m_unitText = box->m_unitText;
        m_keptValue = box->m_keptValue;
        m_description = box->m_description;
        m_descriptionId = box->m_descriptionId;
        m_numLines = box->m_numLines;
        m_menuId = box->m_menuId;
        m_alignment = box->m_alignment;
        m_colorFill.CopyFrom(box->m_colorFill);
        m_colorTitleFill.CopyFrom(box->m_colorTitleFill);
        m_colorFntTitle = box->m_colorFntTitle;
        m_colorFntLine1 = box->m_colorFntLine1;
        m_colorFntLine2 = box->m_colorFntLine2;
    }
}

void CNavBoxSym::LoadRecord(CZelConfig& store) {
    CMapSym::LoadRecord(store);
    // The current value goes in as the default, and the setter drops bad numbers: a stored 7
    // leaves a box of 3 lines at 3. The menu id below has no such range check.
    SetNumLines(store.GetContextInt(L"NumLines", m_numLines));
    m_menuId = store.GetContextInt(L"MenuId", m_menuId);
    SetAlignment(store.GetContextInt(L"Alignment", m_alignment));
    const auto fill = static_cast<Color>(
        store.GetContextInt(L"ColorFill", ColorInt(m_colorFill.GetBrushColor())));
    m_colorFill.SetColor(fill);
    const auto titleFill = static_cast<Color>(
        store.GetContextInt(L"ColorTitleFill", ColorInt(m_colorTitleFill.GetBrushColor())));
    m_colorTitleFill.SetColor(titleFill);
    m_colorFntTitle =
        static_cast<Color>(store.GetContextInt(L"ColorFntTitle", ColorInt(m_colorFntTitle)));
    m_colorFntLine1 =
        static_cast<Color>(store.GetContextInt(L"ColorFntLine1", ColorInt(m_colorFntLine1)));
    m_colorFntLine2 =
        static_cast<Color>(store.GetContextInt(L"ColorFntLine2", ColorInt(m_colorFntLine2)));
}

bool CNavBoxSym::SaveRecord(CZelConfig& store) const {
    bool ok = CMapSym::SaveRecord(store);
    // The write stands left of && so that it still runs after an earlier one has failed; one
    // failure is enough to make the result false.
    ok = store.WriteContextInt(L"NumLines", m_numLines) && ok;
    ok = store.WriteContextInt(L"MenuId", m_menuId) && ok;
    ok = store.WriteContextInt(L"Alignment", m_alignment) && ok;
    ok = store.WriteContextInt(L"ColorFill", ColorInt(m_colorFill.GetBrushColor())) && ok;
    ok = store.WriteContextInt(L"ColorTitleFill", ColorInt(m_colorTitleFill.GetBrushColor())) && ok;
    ok = store.WriteContextInt(L"ColorFntTitle", ColorInt(m_colorFntTitle)) && ok;
    ok = store.WriteContextInt(L"ColorFntLine1", ColorInt(m_colorFntLine1)) && ok;
    ok = store.WriteContextInt(L"ColorFntLine2", ColorInt(m_colorFntLine2)) && ok;
    return ok;
}

void CNavBoxSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    // The type of *this selects the overload for navigation boxes.
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CNavBoxSym::Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) {
    MapSymDrawing& drawing = Installed<MapSymDrawing>::Get();
    // These starting values hold for a box of one line; the title branch replaces both. With a
    // title of 60 x 12, a value of 50 x 20 and a unit of 20 x 10, the height is 13 + 20 + 10 = 43
    // and the width 60.
    std::int64_t height = 2;
    std::int64_t width = 1;
    if (m_numLines >= 2) {
        const plat::Size title =
            drawing.MeasureText(dc, profile.fonts[CMapProfile::kFontNavBoxTitle], GetName());
        width = std::max(1, title.cx);
        height = static_cast<std::int64_t>(title.cy) + 1;
    }
    if (m_sizeText.empty()) {
        // Stored once and then kept, so a longer or shorter value later does not change the
        // measured width.
        m_sizeText = m_valueText.empty() ? std::wstring(kLineText) : m_valueText;
    }
    const CFontDesc& line1Font = profile.fonts[CMapProfile::kFontNavBoxLine1];
    const plat::Size line1 = drawing.MeasureText(dc, line1Font, m_sizeText);
    height += line1.cy;
    width = std::max<std::int64_t>(width, line1.cx);
    if (m_numLines == 3) {
        const plat::Size line2 =
            drawing.MeasureText(dc, profile.fonts[CMapProfile::kFontNavBoxLine2], m_unitText);
        height += line2.cy;
        width = std::max<std::int64_t>(width, line2.cx);
    }
    // Bounded before the casts to int below and before the sums with the rectangle's corner.
    width = std::clamp<std::int64_t>(width, 1, kMaxCoord);
    height = std::clamp<std::int64_t>(height, 0, kMaxCoord);

    MapSymLinks& links = Installed<MapSymLinks>::Get();
    int mapWidth = 0;
    int mapHeight = 0;
    if (links.MapWindowSize(mapWidth, mapHeight) && !links.IsMapTaskEditing()) {
        ScreenRect screen;
        GetScreenRect(screen);
        // The column unit comes from the fixed text, not from this box's own, so boxes sharing the
        // font and screen share one grid.
        const int lineWidth = drawing.MeasureText(dc, line1Font, kLineText).cx;
        const int step = NavBoxLineStep(lineWidth, screen.Width(), static_cast<int>(width));
        // A step of 0 means there is no screen width, and the measured width stays.
        if (step > 0) {
            width = std::min<std::int64_t>(step, kMaxCoord);
        }
    }

    if (!IsPlaced()) {
        const auto top = static_cast<int>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(h) - height, -kMaxCoord, kMaxCoord));
        // Only the corner is set here; the size follows below. The offsets must be ready before
        // the base call, which re-attaches by them: with h 268 and height 43, top is 225 and the
        // vertical offset 43.
        m_rect = ScreenRect{0, top, 0, top};
        m_anchor = kAnchorBottomLeft;
        UpdateAnchorOffsets(0, top, w, h);
    }
    m_rect.right = ClampToInt(static_cast<std::int64_t>(m_rect.left) + width);
    m_rect.bottom = ClampToInt(static_cast<std::int64_t>(m_rect.top) + height);
    CMapSym::Layout(dc, profile, w, h);
}

bool CNavBoxSym::NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                            int profileIndex) const {
    if ((mask & SettingsChange::kNavBoxes) != 0) {
        return true;
    }
    if ((mask & SettingsChange::kFonts) == 0) {
        return false;
    }
    const CSettings* snapshot = FindGlobal<CSettings>(L"DlgSettings");
    if (snapshot == nullptr) {
        return true;
    }
    const CMapProfile& before = snapshot->GetProfile(profileIndex);
    for (const int font : {CMapProfile::kFontNavBoxTitle, CMapProfile::kFontNavBoxLine1,
                           CMapProfile::kFontNavBoxLine2}) {
        const auto i = static_cast<std::size_t>(font);
        // One differing font is enough, since each of the three can change the measured size.
        if (!SameFont(&profile.fonts[i], &before.fonts[i], false)) {
            return true;
        }
    }
    return false;
}

CMapSym* CNavBoxSym::FindOverlapping(int x, int y, int dx, int dy,
                                     const CMapProfile& profile) const {
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        CMapSym* symbol = profile.GetSymbol(i);
        if (symbol == nullptr || symbol == this || !symbol->IsVisible() ||
            !IsNavBoxId(symbol->GetId())) {
            continue;
        }
        const ScreenRect& r = symbol->GetRect();
        // Compares left-top corners, not areas: with dx 12, a box 11 pixels away is in the way and
        // one 12 away is not. The wider type keeps the subtraction from overflowing.
        if (std::llabs(static_cast<long long>(r.left) - x) < dx &&
            std::llabs(static_cast<long long>(r.top) - y) < dy) {
            return symbol;
        }
    }
    return nullptr;
}

void CNavBoxSym::SetVisible(bool visible) {
    // Must be worked out before m_visible is overwritten. The flag is set ahead of the early
    // returns, so the box becomes visible even when it cannot be moved.
    const bool shown = visible && !m_visible;
    m_visible = visible;
    if (!shown) {
        return;
    }
    MapSymLinks& links = Installed<MapSymLinks>::Get();
    int mapWidth = 0;
    int mapHeight = 0;
    if (!links.MapWindowSize(mapWidth, mapHeight) || links.IsMapTaskEditing()) {
        return;
    }
    const CMapProfile* profile = PlacementProfile(this);
    if (profile == nullptr) {
        return;
    }
    if (!IsPlaced() && !links.LayoutForMapWindow(*this, *profile)) {
        return;
    }
    // Steps of at least a pixel, so that the search always moves on and ends at the top.
    const int width = GetWidth();
    const int dx = std::max(1, width / 5);
    const int dy = std::max(1, GetHeight() / 5);
    int x = m_rect.left;
    int y = m_rect.top;
    while (y >= 0 && FindOverlapping(x, y, dx, dy, *profile) != nullptr) {
        // A box of 60 x 40 steps by 12 and 8. On a map 240 wide, x = 168 may still move to 180;
        // from there 180 + 12 + 60 exceeds 240, so the search goes on at x = 0, 8 pixels higher.
        if (static_cast<std::int64_t>(x) + dx + width > mapWidth) {
            x = 0;
            y -= dy;
        } else {
            x += dx;
        }
    }
    // The corner is chosen first because MoveTo ends by computing the offsets for the current
    // anchor. MoveTo also brings a y that ran below 0 back to the top edge.
    SetAnchorFromPosition(x, y, mapWidth, mapHeight);
    MoveTo(x, y, mapWidth, mapHeight);
}
