/*
 * Lets the user pick a glider polar, edit its figures and see the glide and sink they give.
 * FillList builds the list from m_userPolars and the built-in table; ShowSelection puts the chosen
 * polar into the fields and remembers what was written, so that ReadFields can keep the exact
 * value of an untouched field. StoreFigures turns edits into a user polar and publishes
 * m_userPolars to the settings; OnOK also applies the figures. List entries refer to polars by
 * index, so m_userPolars may grow, but its elements must not be moved or erased.
 */
#include "ui/settings/PagePolar.h"

#include "config/glide/BuiltInPolars.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"

#include <QLineEdit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// The control sorts the polar list, so an entry's position does not tell which polar it is; the
// code goes by the item data.
constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Saved polars", DlgRect(4, 4, 50, 9), 0},
    {ControlKind::ComboDropList, CPagePolar::kPolarListId, 0, nullptr, DlgRect(56, 2, 100, 120),
     plat::kCtlSorted},
    {ControlKind::Button, CPagePolar::kRevertId, 0, L"Revert", DlgRect(4, 18, 48, 13), 0},
    {ControlKind::Button, CPagePolar::kDeleteId, 0, L"Delete", DlgRect(56, 18, 48, 13), 0},
    {ControlKind::Static, CPagePolar::kKindLabelId, 0, nullptr, DlgRect(108, 20, 48, 9), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Name", DlgRect(4, 36, 34, 9), 0},
    {ControlKind::Edit, CPagePolar::kNameId, 0, nullptr, DlgRect(40, 34, 116, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Min. load", DlgRect(4, 52, 44, 9), 0},
    {ControlKind::Edit, CPagePolar::kMinLoadId, 0, nullptr, DlgRect(48, 50, 42, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Stall speed", DlgRect(4, 68, 44, 9), 0},
    {ControlKind::Edit, CPagePolar::kStallId, 0, nullptr, DlgRect(48, 66, 42, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"a", DlgRect(98, 52, 8, 9), 0},
    {ControlKind::Edit, CPagePolar::kCoefAId, 0, nullptr, DlgRect(106, 50, 50, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"b", DlgRect(98, 68, 8, 9), 0},
    {ControlKind::Edit, CPagePolar::kCoefBId, 0, nullptr, DlgRect(106, 66, 50, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"c", DlgRect(98, 84, 8, 9), 0},
    {ControlKind::Edit, CPagePolar::kCoefCId, 0, nullptr, DlgRect(106, 82, 50, 13), 0},
    {ControlKind::Check, CPagePolar::kUserOnlyId, 0, L"User polars only", DlgRect(4, 83, 90, 12),
     0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Info", DlgRect(2, 98, 156, 55), 0},
    {ControlKind::Static, CPagePolar::kBestGlideId, 0, nullptr, DlgRect(8, 107, 144, 9), 0},
    {ControlKind::Static, CPagePolar::kMinSinkId, 0, nullptr, DlgRect(8, 116, 144, 9), 0},
    {ControlKind::Static, CPagePolar::kSample1Id, 0, nullptr, DlgRect(8, 125, 144, 9), 0},
    {ControlKind::Static, CPagePolar::kSample2Id, 0, nullptr, DlgRect(8, 134, 144, 9), 0},
    {ControlKind::Static, CPagePolar::kSample3Id, 0, nullptr, DlgRect(8, 143, 144, 9), 0},
};

constexpr plat::DialogTemplate kTemplate{CPagePolar::kTemplateId, 0, L"Polar", 160, 153, kControls};

constexpr unsigned kPredefinedId = 45067;
constexpr unsigned kUserId = 45068;
constexpr unsigned kCannotDeleteId = 45069;
constexpr unsigned kInvalidEntryId = 45072;

// The best glide's distance over height: km/h per 100 in m/s.
constexpr double kGlideDistance = 27.77777777777778;
// Built-in and edited figures closer than this count as the same.
constexpr double kSameFigure = 0.001;

std::wstring TrimBlanks(std::wstring_view text) {
    return std::wstring(codec::Trim(text, codec::Blanks::CSpace));
}

// Blanks at the ends and case do not count, so " Club" and "CLUB" are one polar. This rule decides
// which built-in row a user polar hides.
bool SameName(std::wstring_view a, std::wstring_view b) {
    return codec::EqualsNoCaseUnicode(codec::Trim(a, codec::Blanks::CSpace),
                                      codec::Trim(b, codec::Blanks::CSpace));
}

// A number with an optional unit after it: the number plain ('.' as the point, whatever the
// locale), the unit the quantity's display unit or one its parser knows. The existing parsers
// read whatever digits they find; a text such as "12,5" or "3x" must not pass as 12 or 3.
using QuantityParser = double (*)(std::wstring_view, bool&, double);

// Splits the text into number and unit, checks each, and only then parses the two joined: "35
// kg/m2" is parsed as "35kg/m2". After a false result si must not be used, as it may have been
// written already.
bool ReadQuantity(std::wstring_view text, QuantityParser parse, const UnitSetting& unit,
                  double& si) {
    const std::wstring_view trimmed = codec::Trim(text, codec::Blanks::CSpace);
    if (trimmed.empty()) {
        return false;
    }
    std::size_t end = 0;
    while (end < trimmed.size() &&
           ((trimmed[end] >= L'0' && trimmed[end] <= L'9') || trimmed[end] == L'.' ||
            (end == 0 && (trimmed[end] == L'-' || trimmed[end] == L'+')))) {
        ++end;
    }
    // from_chars takes no leading plus, so it is left out here. The loop above let only ASCII
    // characters through, so the narrowing cast loses nothing.
    std::string number;
    for (std::size_t i = trimmed[0] == L'+' ? 1 : 0; i < end; ++i) {
        number += static_cast<char>(trimmed[i]);
    }
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The stop position must be the end of the number: "1.2.3" gets through the loop above, but
    // from_chars stops at the second point and the text is refused. The parsed value serves only
    // for this check.
    if (number.empty() || ec != std::errc() || stop != number.data() + number.size() ||
        !std::isfinite(value)) {
        return false;
    }
    const std::wstring_view rest = codec::Trim(trimmed.substr(end), codec::Blanks::CSpace);
    if (!rest.empty() && !codec::EqualsNoCaseUnicode(rest, unit.name)) {
        // A unit the parser knows gives the same value whatever the display unit.
        const std::wstring one = L"1" + std::wstring(rest);
        bool err = false;
        // The unit is tried with two different factors. If the factor shows in the result, the
        // parser did not take a unit from the text. "12,5" leaves ",5" as the rest, so "1,5" is
        // tried and, its two results being different, refused.
        if (parse(one, err, 1.0) != parse(one, err, 2.0)) {
            return false;
        }
    }
    bool err = false;
    const std::wstring plain = std::wstring(trimmed.substr(0, end)) + std::wstring(rest);
    si = parse(plain, err, unit.factor);
    return !err && std::isfinite(si);
}

// The difference must be below the limit: 1.2504 and 1.25 are the same, 1.252 and 1.25 are not.
// NaN is near nothing.
bool Near(double a, double b) {
    return std::fabs(a - b) < kSameFigure;
}

// %g keeps six significant digits, so 0.123456789 shows as 0.123457. ReadCoefficient therefore
// returns the remembered value while the text is unchanged. A value that is not finite gives an
// empty field.
std::wstring CoefficientText(double value) {
    return std::isfinite(value) ? StrPrintf(L"%g", value) : std::wstring();
}

} // namespace

int CPagePolar::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPagePolar::CPagePolar() : plat::PropertyPage(RegisterTemplate()) {}

// Destroy runs here while the members still exist. In the base destructor they would already be
// gone, and virtual calls would no longer reach this class.
CPagePolar::~CPagePolar() {
    Destroy();
}

// Each set is round in its own unit: 25, 35, 45 m/s, about 50, 65, 80 kts, about 60, 75, 95 mph,
// and 100, 120, 150 km/h.
std::array<double, 3> CPagePolar::SampleSpeedsFor(const std::wstring& speedUnit) {
    if (codec::EqualsNoCaseAscii(speedUnit, L"m/s")) {
        return {25.0, 35.0, 45.0};
    }
    if (codec::EqualsNoCaseAscii(speedUnit, L"kts")) {
        return {25.73862121, 33.460207573, 41.181793936};
    }
    if (codec::EqualsNoCaseAscii(speedUnit, L"mph")) {
        return {26.822383332, 33.527979165, 42.468773609};
    }
    return {27.77777777, 33.333333324, 41.666666655};
}

bool CPagePolar::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    CSettings* settings = GetAppSettings();
    m_userPolars.clear();
    std::wstring speedUnit;
    if (settings != nullptr) {
        m_userPolars =
            CGliderPolar::GetUserPolars(settings->userPolars.polarLen, settings->userPolars.polars);
        speedUnit = settings->units.speed.name;
    }
    m_sampleSpeeds = SampleSpeedsFor(speedUnit);
    if (auto* name = GetItem<QLineEdit>(kNameId)) {
        name->setMaxLength(static_cast<int>(kMaxNameLength));
    }
    m_initialised = true;
    // FillList sets m_selected, which ShowSelection then reads. The sample speeds must be set by
    // now too, because ShowSelection leads to UpdateInfo.
    FillList();
    ShowSelection();
    return true;
}

// A built-in row is left out when a user polar that is not deleted has its name. Item data is the
// index plus one, negative for built-in rows: user polar 0 gets 1 and built-in row 0 gets -1, so 0
// never names a polar.
void CPagePolar::FillList() {
    plat::ComboBox list = GetCombo(kPolarListId);
    list.ResetContent();
    auto userHas = [this](const std::wstring& name) {
        for (const CGliderPolar& polar : m_userPolars) {
            if ((polar.flags & kFlagDeleted) == 0 && SameName(polar.name, name)) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < m_userPolars.size(); ++i) {
        if ((m_userPolars[i].flags & kFlagDeleted) == 0) {
            list.AddString(m_userPolars[i].name, static_cast<std::intptr_t>(i + 1));
        }
    }
    if (GetCheck(kUserOnlyId) != 1) {
        const auto builtIns = BuiltInPolars();
        for (std::size_t row = 0; row < builtIns.size(); ++row) {
            if (!userHas(builtIns[row].name)) {
                list.AddString(builtIns[row].name, -static_cast<std::intptr_t>(row + 1));
            }
        }
    }
    const CSettings* settings = GetAppSettings();
    // Selects the polar in use by its name, not the entry chosen before the list was rebuilt. If
    // that name is not listed, the result is -1 and ShowSelection shows the polar from the
    // settings.
    m_selected = settings != nullptr ? list.FindStringExact(-1, settings->system.polar.name) : -1;
    list.SetCurSel(m_selected);
}

void CPagePolar::ShowSelection() {
    EnableItem(kDeleteId, true);
    plat::ComboBox list = GetCombo(kPolarListId);
    const auto builtIns = BuiltInPolars();
    if (m_selected < 0 || m_selected >= list.GetCount()) {
        m_selected = -1;
        const CSettings* settings = GetAppSettings();
        SetItemText(kKindLabelId, LoadStr(kUserId, L"(user)"));
        ShowPolar(settings != nullptr ? PolarSiToPage(settings->system.polar) : CGliderPolar{});
        return;
    }
    const std::intptr_t data = list.GetItemData(m_selected);
    // The row is recovered as -(data + 1): -1 gives row 0, -3 gives row 2.
    if (data < 0 && static_cast<std::size_t>(-(data + 1)) < builtIns.size()) {
        SetItemText(kKindLabelId, LoadStr(kPredefinedId, L"(predefined)"));
        EnableItem(kDeleteId, false);
        ShowPolar(builtIns[static_cast<std::size_t>(-(data + 1))]);
    } else if (data > 0 && static_cast<std::size_t>(data) <= m_userPolars.size()) {
        SetItemText(kKindLabelId, LoadStr(kUserId, L"(user)"));
        ShowPolar(m_userPolars[static_cast<std::size_t>(data - 1)]);
    } else {
        m_shown = CGliderPolar{};
        m_shownName = m_shownLoad = m_shownStall = m_shownA = m_shownB = m_shownC = L"";
        for (const int id : {kNameId, kMinLoadId, kStallId, kCoefAId, kCoefBId, kCoefCId}) {
            SetItemText(id, L"");
        }
        UpdateInfo();
    }
}

// The texts are remembered exactly as formatted, so that a later comparison can tell an edited
// field. UpdateInfo comes last because it reads the coefficients back from the fields.
void CPagePolar::ShowPolar(const CGliderPolar& polar) {
    m_shown = polar;
    m_shownName = polar.name;
    m_shownLoad = FormatWingLoad(L"%.0f", polar.loadmin, true);
    m_shownStall = FormatSpeed(L"%2.0f", polar.vstall, true);
    m_shownA = CoefficientText(polar.a);
    m_shownB = CoefficientText(polar.b);
    m_shownC = CoefficientText(polar.c);
    SetItemText(kNameId, m_shownName);
    SetItemText(kMinLoadId, m_shownLoad);
    SetItemText(kStallId, m_shownStall);
    SetItemText(kCoefAId, m_shownA);
    SetItemText(kCoefBId, m_shownB);
    SetItemText(kCoefCId, m_shownC);
    UpdateInfo();
}

bool CPagePolar::ReadCoefficient(int id, double shown, double& value) const {
    const std::wstring text = GetItemText(id);
    const std::wstring& shownText = id == kCoefAId   ? m_shownA
                                    : id == kCoefBId ? m_shownB
                                                     : m_shownC;
    if (text == shownText && std::isfinite(shown)) {
        value = shown;
        return true;
    }
    return GetItemDouble(id, value) && std::isfinite(value);
}

void CPagePolar::UpdateInfo() {
    double a = 0.0, b = 0.0, c = 0.0;
    // The first field that fails stops the reading and leaves its later neighbours at 0; the flag
    // keeps such zeros from being shown as sink values.
    const bool read = ReadCoefficient(kCoefAId, m_shown.a, a) &&
                      ReadCoefficient(kCoefBId, m_shown.b, b) &&
                      ReadCoefficient(kCoefCId, m_shown.c, c);
    // Sink is a * x * x + b * x + c, with x in km/h / 100. Sink over speed is lowest at x = sqrt(c
    // / a), where it is 2 * sqrt(a * c) + b. For a = 1, b = -1, c = 1 that is 1 at 100 km/h, a
    // glide ratio of about 27.8.
    const bool flyable = read && IsFlyablePolar(a, b, c);
    // Figures without a minimum sink show as unknown rather than as a number.
    SetItemText(kBestGlideId, L"Emax = " + (flyable ? FormatGlideRatioOf(kGlideDistance,
                                                                         2.0 * std::sqrt(a * c) + b)
                                                    : std::wstring(NotAvailableText)));
    // The curve is lowest at x = -b / (2 * a). For a = 1, b = -1, c = 1 that is 50 km/h with a
    // sink of 1 - 1 / 4 = 0.75 m/s. The division is reached only once IsFlyablePolar has accepted
    // the figures.
    SetItemText(kMinSinkId,
                L"Wmin = " +
                    FormatVario(L"%.2f", flyable ? c - b * b / (4.0 * a) : UnknownValue, true));
    const int lines[] = {kSample1Id, kSample2Id, kSample3Id};
    for (std::size_t i = 0; i < m_sampleSpeeds.size(); ++i) {
        // m/s times 3.6 is km/h, and a hundredth of that is x: 27.78 m/s becomes 1.0. These lines
        // need only readable coefficients, so they can show a sink while the two figures above are
        // unknown.
        const double x = m_sampleSpeeds[i] * 0.036;
        const double sink = (a * x + b) * x + c;
        SetItemText(
            lines[i],
            FormatSpeed(L"%3.0f", m_sampleSpeeds[i], true) + L" ....... " +
                FormatVario(L"%.02f", read && std::isfinite(sink) ? sink : UnknownValue, true));
    }
}

// The checks stop at the first failure, so one field is named and the figures after it keep their
// defaults. The figures may be used only when bad is 0.
CPagePolar::Edited CPagePolar::ReadFields() const {
    Edited edited;
    edited.name = TrimBlanks(GetItemText(kNameId));
    if (edited.name.size() > kMaxNameLength) {
        edited.name.resize(kMaxNameLength);
    }
    CGliderPolar& polar = edited.polar;
    polar.name = edited.name;

    const std::shared_ptr<const UnitConfig> units = Units();
    const std::wstring loadText = GetItemText(kMinLoadId);
    double load = 0.0;
    if (loadText == m_shownLoad) {
        load = m_shown.loadmin;
    } else if (!ReadQuantity(loadText, &ParseWingLoad, units->wingLoad, load)) {
        edited.bad = kMinLoadId;
        return edited;
    }
    // Written as a negated range so that NaN fails as well. The upper limit keeps the cast below
    // within eight bits: 254.9 becomes 254.
    if (!(load > 0.0 && load < 255.0)) {
        edited.bad = kMinLoadId;
        return edited;
    }
    polar.loadmin = static_cast<std::uint8_t>(load); // whole kg/m2, the fraction cut
    // A load such as 0.5 passes the range but is cut to 0.
    if (polar.loadmin == 0) {
        edited.bad = kMinLoadId;
        return edited;
    }

    const std::wstring stallText = GetItemText(kStallId);
    double stall = 0.0;
    if (stallText == m_shownStall) {
        stall = m_shown.vstall;
    } else if (!ReadQuantity(stallText, &ParseSpeed, units->speed, stall)) {
        edited.bad = kStallId;
        return edited;
    }
    if (!std::isfinite(stall) || stall < 0.0) {
        edited.bad = kStallId;
        return edited;
    }
    polar.vstall = stall;

    if (!ReadCoefficient(kCoefAId, m_shown.a, polar.a)) {
        edited.bad = kCoefAId;
    } else if (!ReadCoefficient(kCoefBId, m_shown.b, polar.b)) {
        edited.bad = kCoefBId;
    } else if (!ReadCoefficient(kCoefCId, m_shown.c, polar.c)) {
        edited.bad = kCoefCId;
    } else if (!IsFlyablePolar(polar.a, polar.b, polar.c)) {
        // No minimum sink: the flight computer could not fly it.
        edited.bad = polar.a <= 0.0 ? kCoefAId : polar.c <= 0.0 ? kCoefCId : kCoefBId;
    }
    return edited;
}

bool CPagePolar::IsEdited() const {
    return GetItemText(kNameId) != m_shownName || GetItemText(kMinLoadId) != m_shownLoad ||
           GetItemText(kStallId) != m_shownStall || GetItemText(kCoefAId) != m_shownA ||
           GetItemText(kCoefBId) != m_shownB || GetItemText(kCoefCId) != m_shownC;
}

void CPagePolar::Refuse(int id) {
    plat::ShowMessageBox(LoadStr(kInvalidEntryId, L"Invalid entry on page [Polar]!"),
                         std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
    // The focus is set after the message box has closed, since the box takes the focus while it is
    // open.
    GotoDlgCtrl(id);
}

int CPagePolar::FindEntry(const std::wstring& name) const {
    const plat::ComboBox list = GetCombo(kPolarListId);
    for (int i = 0; i < list.GetCount(); ++i) {
        if (SameName(list.GetLBText(i), name)) {
            return i;
        }
    }
    return -1;
}

// Figures that match the built-in row of the same name are used as they are; others go into a user
// polar. Adding and deleting entries moves list positions, so OnNameKillFocus and OnListDropDown
// look the name up again afterwards.
bool CPagePolar::StoreFigures(bool apply) {
    const Edited edited = ReadFields();
    if (edited.name.empty()) {
        return true; // nothing to keep under no name
    }
    if (edited.bad != 0) {
        Refuse(edited.bad);
        return false;
    }
    plat::ComboBox list = GetCombo(kPolarListId);
    const CGliderPolar& figures = edited.polar;
    const auto builtIns = BuiltInPolars();
    int entry = FindEntry(edited.name);
    std::size_t user = m_userPolars.size(); // the user polar to write, none yet
    if (entry >= 0) {
        const std::intptr_t data = list.GetItemData(entry);
        if (data < 0 && static_cast<std::size_t>(-(data + 1)) < builtIns.size()) {
            const CGliderPolar& row = builtIns[static_cast<std::size_t>(-(data + 1))];
            if (Near(row.a, figures.a) && Near(row.b, figures.b) && Near(row.c, figures.c) &&
                Near(row.loadmin, figures.loadmin) && Near(row.vstall, figures.vstall)) {
                if (apply) {
                    Apply(row);
                }
                return true;
            }
            // Changed figures under a built-in name become a user polar. The built-in entry goes,
            // just as FillList would leave it out.
            list.DeleteString(entry);
            entry = -1;
        } else if (data > 0 && static_cast<std::size_t>(data) <= m_userPolars.size()) {
            user = static_cast<std::size_t>(data - 1);
        } else {
            entry = -1;
        }
    }
    if (user == m_userPolars.size()) {
        CGliderPolar made;
        made.name = edited.name;
        // The variable user still holds the old size, which is the index of the added polar: with
        // three polars before, it lands at index 3 and its entry gets data 4.
        m_userPolars.push_back(made);
        list.AddString(made.name, static_cast<std::intptr_t>(m_userPolars.size()));
    }
    // The reference is taken only after push_back, which may move the elements. The name of an
    // existing polar is not rewritten: typing "club" updates "Club" and keeps its spelling.
    CGliderPolar& target = m_userPolars[user];
    target.a = figures.a;
    target.b = figures.b;
    target.c = figures.c;
    target.vstall = figures.vstall;
    target.loadmin = figures.loadmin;
    target.flags = kFlagUser;
    PublishUserPolars();
    if (apply) {
        Apply(target);
    }
    return true;
}

void CPagePolar::Apply(const CGliderPolar& pagePolar) const {
    if (CSettings* settings = GetAppSettings()) {
        settings->system.polar = PolarPageToSi(pagePolar);
    }
}

// The record length is written with the data because OnInitDialog passes both to GetUserPolars.
// The whole vector is handed over, flagged polars included.
void CPagePolar::PublishUserPolars() const {
    if (CSettings* settings = GetAppSettings()) {
        settings->userPolars.polarLen = static_cast<std::int32_t>(CGliderPolar::kRecordBytes);
        settings->userPolars.polars = CGliderPolar::SetUserPolars(m_userPolars);
    }
}

void CPagePolar::OnDelete() {
    plat::ComboBox list = GetCombo(kPolarListId);
    if (m_selected < 0 || m_selected >= list.GetCount()) {
        return;
    }
    const std::intptr_t data = list.GetItemData(m_selected);
    if (data < 0) {
        plat::ShowMessageBox(LoadStr(kCannotDeleteId, L"Cannot delete predefined polar!"),
                             std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
        return;
    }
    if (data == 0 || static_cast<std::size_t>(data) > m_userPolars.size()) {
        return;
    }
    CGliderPolar& deleted = m_userPolars[static_cast<std::size_t>(data - 1)];
    // Flagged, not erased: erasing would shift the later polars and make their item data name the
    // wrong ones. The flag must be set before the search through m_userPolars below, or that would
    // find the deleted polar again.
    deleted.flags |= kFlagDeleted;
    list.DeleteString(m_selected);
    m_selected = m_selected > 0 ? m_selected - 1 : -1;
    // What the deleted polar hid comes back: another user polar of that name, else the
    // built-in one (when the built-ins are listed).
    int back = FindEntry(deleted.name);
    if (back < 0) {
        for (std::size_t i = 0; i < m_userPolars.size() && back < 0; ++i) {
            if ((m_userPolars[i].flags & kFlagDeleted) == 0 &&
                SameName(m_userPolars[i].name, deleted.name)) {
                back = list.AddString(m_userPolars[i].name, static_cast<std::intptr_t>(i + 1));
            }
        }
    }
    if (back < 0 && GetCheck(kUserOnlyId) != 1) {
        const auto builtIns = BuiltInPolars();
        for (std::size_t row = 0; row < builtIns.size() && back < 0; ++row) {
            if (SameName(builtIns[row].name, deleted.name)) {
                back = list.AddString(builtIns[row].name, -static_cast<std::intptr_t>(row + 1));
            }
        }
    }
    // AddString gives the place in the sorted list, and a new entry may shift the others, so this
    // position replaces the one worked out above.
    if (back >= 0) {
        m_selected = back;
    }
    list.SetCurSel(m_selected);
    PublishUserPolars();
    ShowSelection();
}

void CPagePolar::OnNameKillFocus() {
    if (!StoreFigures(false)) {
        return; // the edits stay for the pilot to mend
    }
    // An empty name also gets this far. When no entry matches it, ShowSelection brings back the
    // polar in use and the typed figures are dropped.
    m_selected = FindEntry(ReadFields().name);
    GetCombo(kPolarListId).SetCurSel(m_selected);
    ShowSelection();
}

void CPagePolar::OnListDropDown() {
    // Without edits nothing is stored, so just opening the list cannot create a user polar.
    if (!IsEdited()) {
        return;
    }
    const std::wstring name = ReadFields().name;
    if (StoreFigures(false)) {
        // The edited figures are now an entry of their own: the list shows it chosen.
        m_selected = FindEntry(name);
        GetCombo(kPolarListId).SetCurSel(m_selected);
        ShowSelection();
    }
}

bool CPagePolar::OnCommand(int id, unsigned code) {
    if (!m_initialised || m_busy) {
        return plat::PropertyPage::OnCommand(id, code);
    }
    // A store may show a message box, whose focus changes come back here.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        // The flag is cleared on every way out, early returns included. A plain false is enough,
        // because OnCommand starts a handler only while the flag is down.
        ~Busy() { flag = false; }
    };
    switch (id) {
    case kPolarListId:
        if (code == plat::CBN_SELCHANGE) {
            const Busy busy(m_busy);
            m_selected = GetCombo(kPolarListId).GetCurSel();
            ShowSelection();
            return true;
        }
        if (code == plat::CBN_SETFOCUS) {
            // The list is about to open (a tap both focuses and opens it).
            const Busy busy(m_busy);
            OnListDropDown();
            return true;
        }
        break;
    case kRevertId:
        if (code == plat::BN_CLICKED) {
            const Busy busy(m_busy);
            ShowSelection();
            return true;
        }
        break;
    case kDeleteId:
        if (code == plat::BN_CLICKED) {
            const Busy busy(m_busy);
            OnDelete();
            return true;
        }
        break;
    case kUserOnlyId:
        if (code == plat::BN_CLICKED) {
            const Busy busy(m_busy);
            // Rebuilding the list selects the polar in use again, so the previous choice and
            // unsaved edits in the fields are dropped.
            FillList();
            ShowSelection();
            return true;
        }
        break;
    case kNameId:
        if (code == plat::EN_KILLFOCUS) {
            const Busy busy(m_busy);
            OnNameKillFocus();
            return true;
        }
        break;
    case kCoefAId:
    case kCoefBId:
    case kCoefCId:
        if (code == plat::EN_KILLFOCUS) {
            // The busy flag is not needed here: UpdateInfo reads the coefficients, writes labels
            // and shows no message box.
            UpdateInfo();
            return true;
        }
        break;
    default:
        break;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

bool CPagePolar::OnKillActive() {
    if (!m_initialised) {
        return true;
    }
    const Edited edited = ReadFields();
    if (!edited.name.empty() && edited.bad != 0) {
        // Unlike OnCommand, this method also runs while the flag is up, so the old state is put
        // back instead of a plain false.
        const bool wasBusy = m_busy;
        m_busy = true;
        Refuse(edited.bad);
        m_busy = wasBusy;
        return false;
    }
    return true;
}

void CPagePolar::OnOK() {
    if (!m_initialised) {
        return;
    }
    m_busy = true;
    StoreFigures(true);
    m_busy = false;
    // StoreFigures returns without publishing when the name is empty or a built-in polar is
    // unchanged, so the user polars are published here in any case.
    PublishUserPolars();
    MarkSettingsChanged(SettingsChange::kPolar);
}
