#include "core/gui/UnitsGui.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "platform/gui/dialog/Dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The number parsers take any text and read what digits they find; a field without a single
// digit would silently become 0. Such a field is taken as a typing error instead.
bool HasDigitOrIsEmpty(const std::wstring& text) {
    const bool blank = codec::Trim(text, codec::Blanks::SpaceTab).empty();
    return blank || codec::HasDigit(text);
}

bool Refuse(plat::Dialog& dialog, int editId) {
    dialog.Send(plat::WM_NEXTDLGCTL, static_cast<plat::WParam>(editId), 1);
    // The field of an editable combo box is shown selected, ready to be typed over, like an
    // edit that takes the focus.
    if (auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(editId))) {
        if (QLineEdit* edit = combo->lineEdit()) {
            edit->selectAll();
        }
    }
    return false;
}

bool IsEnabledField(const plat::Dialog& dialog, int editId) {
    const QWidget* w = dialog.GetDlgItem(editId);
    return w != nullptr && w->isEnabled();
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

bool ReadZoneAngle(plat::Dialog& dialog, int editId, double maxDegrees, double& radians) {
    if (!IsEnabledField(dialog, editId)) {
        return true;
    }
    double value = radians;
    if (!GetAngleFromEdit(dialog, editId, value)) {
        return false;
    }
    if (!std::isfinite(value) || value < 0.0 || value * kDegreesPerRadian > maxDegrees + 1e-9) {
        return Refuse(dialog, editId);
    }
    radians = value;
    return true;
}

bool ReadZoneRadius(plat::Dialog& dialog, int editId, std::int32_t& meters) {
    if (!IsEnabledField(dialog, editId)) {
        return true;
    }
    std::int32_t value = meters;
    if (!GetDistanceFromEdit(dialog, editId, value)) {
        return false;
    }
    if (value < 0) {
        return Refuse(dialog, editId);
    }
    meters = value;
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
