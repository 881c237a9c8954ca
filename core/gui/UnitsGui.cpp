#include "core/gui/UnitsGui.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "platform/gui/dialog/Dialog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The number parsers take any text and read what digits they find; a field without a single
// digit would silently become 0. Such a field is taken as a typing error instead.
bool HasDigitOrIsEmpty(const std::wstring& text) {
    const bool blank = codec::Trim(text, codec::Blanks::SpaceTab).empty();
    return blank ||
           std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool Refuse(plat::Dialog& dialog, int editId) {
    dialog.Send(plat::WM_NEXTDLGCTL, static_cast<plat::WParam>(editId), 1);
    return false;
}

} // namespace

bool GetAngleFromEdit(plat::Dialog& dialog, int editId, double& radians) {
    const std::wstring text = dialog.GetItemText(editId);
    bool err = !HasDigitOrIsEmpty(text);
    const double value = ParseAngle(text, err);
    if (err) {
        return Refuse(dialog, editId);
    }
    radians = value;
    return true;
}

bool GetDistanceFromEdit(plat::Dialog& dialog, int editId, std::int32_t& meters) {
    const std::wstring text = dialog.GetItemText(editId);
    bool err = !HasDigitOrIsEmpty(text);
    const double value = RoundHalfUp(ParseLength(text, err, Units()->distance.factor));
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (err || !std::isfinite(value) || value > kMax || value < kMin) {
        return Refuse(dialog, editId);
    }
    meters = static_cast<std::int32_t>(value);
    return true;
}

void ComboFillZoomLimits(plat::ComboBox combo, double widthMeters, int& index, bool rebuild) {
    ZoomTable& table = ZoomLimitTable();
    GetScaleIndex(rebuild, widthMeters, index, &table);
    int unused = -1;
    ComboFillTable(table.Rows(), combo, nullptr, unused, true);
    combo.SetCurSel(index);
}

double GetComboZoomLimit(plat::ComboBox combo) {
    const int selected = std::max(0, combo.GetCurSel());
    return ZoomRowWidth(ZoomLimitTable(), selected);
}
