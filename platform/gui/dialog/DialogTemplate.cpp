#include "platform/gui/dialog/DialogTemplate.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace plat {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int, const DialogTemplate*> templates;
    TextLookup lookup;
    DialogTextLookup dialogLookup;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

// Rounded to the nearest pixel, halves away from zero.
int Scale(int units, int numerator, int denominator) {
    const long long n = static_cast<long long>(units) * numerator;
    const long long half = denominator / 2;
    const long long r = n >= 0 ? (n + half) / denominator : -((-n + half) / denominator);
    return static_cast<int>(std::clamp<long long>(r, -1000000, 1000000));
}

} // namespace

ScreenRect CellToDialogUnits(const DialogTemplate& tmpl, const DlgPos& pos) {
    if (!pos.cell) {
        return ScreenRect{pos.a, pos.b, pos.a + std::max(0, pos.c), pos.b + std::max(0, pos.d)};
    }
    const int columns = std::max(1, tmpl.gridColumns);
    const int inner = tmpl.width - 2 * kGridMargin - (columns - 1) * kGridGap;
    const int columnWidth = std::max(1, inner / columns);
    const int row = std::max(0, pos.a);
    const int column = std::clamp(pos.b, 0, columns - 1);
    const int span = std::clamp(pos.c, 1, columns - column);
    const int rowSpan = std::max(1, pos.d);
    ScreenRect r;
    r.left = kGridMargin + column * (columnWidth + kGridGap);
    r.top = kGridMargin + row * kGridRow;
    r.right = r.left + span * columnWidth + (span - 1) * kGridGap;
    r.bottom = r.top + rowSpan * kGridRow - kGridGap;
    return r;
}

int DialogUnitsToPixelsX(int units) {
    const int dpi = Screen::Get().dpiY;
    return Scale(units, 6 * dpi, 4 * 96);
}

int DialogUnitsToPixelsY(int units) {
    const int dpi = Screen::Get().dpiY;
    return Scale(units, 13 * dpi, 8 * 96);
}

ScreenRect DialogUnitsToPixels(const ScreenRect& units) {
    return ScreenRect{DialogUnitsToPixelsX(units.left), DialogUnitsToPixelsY(units.top),
                      DialogUnitsToPixelsX(units.right), DialogUnitsToPixelsY(units.bottom)};
}

void RegisterDialogTemplate(const DialogTemplate& tmpl) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.templates[tmpl.id] = &tmpl;
}

const DialogTemplate* FindDialogTemplate(int id) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    const auto it = r.templates.find(id);
    return it != r.templates.end() ? it->second : nullptr;
}

void SetTextLookup(TextLookup lookup) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.lookup = std::move(lookup);
}

std::wstring LookupText(unsigned id, const wchar_t* defaultText) {
    TextLookup lookup;
    {
        Registry& r = GetRegistry();
        std::lock_guard lock(r.mutex);
        lookup = r.lookup;
    }
    if (id != 0 && lookup) {
        return lookup(id, defaultText);
    }
    return defaultText != nullptr ? std::wstring(defaultText) : std::wstring();
}

void SetDialogTextLookup(DialogTextLookup lookup) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.dialogLookup = std::move(lookup);
}

namespace {

bool LookupDialogText(int templateId, DialogTextPlace place, int id, std::wstring& out) {
    DialogTextLookup lookup;
    {
        Registry& r = GetRegistry();
        std::lock_guard lock(r.mutex);
        lookup = r.dialogLookup;
    }
    return lookup && lookup(templateId, place, id, out);
}

} // namespace

std::wstring LookupCaption(const DialogTemplate& tmpl) {
    std::wstring text;
    if (LookupDialogText(tmpl.id, DialogTextPlace::Caption, 0, text)) {
        return text;
    }
    return LookupText(tmpl.captionId, tmpl.caption);
}

std::wstring LookupControlText(const DialogTemplate& tmpl, std::size_t row) {
    if (row >= tmpl.controls.size()) {
        return {};
    }
    const DlgControl& control = tmpl.controls[row];
    std::wstring text;
    if ((control.id != -1 &&
         LookupDialogText(tmpl.id, DialogTextPlace::Control, control.id, text)) ||
        LookupDialogText(tmpl.id, DialogTextPlace::Row, static_cast<int>(row), text)) {
        return text;
    }
    return LookupText(control.stringId, control.text);
}

} // namespace plat
