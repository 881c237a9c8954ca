/*
 * Edits the wind of altitude layers. Clicking a list row sends its layer through ShowLayer into
 * the direction and speed fields; typing or the step buttons change only those fields and the
 * graph, and Apply writes them to every selected layer. Writes go to the container from
 * CWindListCtrl::EditWind, while the running one from LiveWind is only read, for layer lookup and
 * boundaries. The step buttons act on m_focusedItem, which TrackFocus keeps up to date, because a
 * click can take the focus away from the field it is meant for. OK applies first and then calls
 * UpdateData(true), which must succeed before the dialog closes.
 */
#include "ui/flight/DlgWind.h"

#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/computer/WindContainer.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/base/StepButtons.h"
#include "ui/flight/WindGraph.h"
#include "ui/lists/WindListCtrl.h"

#include <QApplication>
#include <QFont>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

using plat::ControlKind;
using plat::DlgCell;
using plat::DlgControl;
using D = CDlgWind;

// The cells of a row add up to this width: the bottom buttons take 3 + 2 + 2 + 3 columns.
constexpr int kColumns = 10;

// The list first, so that it has the focus when the dialog opens.
constexpr DlgControl kControls[] = {
    {ControlKind::ListView, D::kListId, 0, nullptr, DlgCell(0, 0, 4, 8), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Dir", DlgCell(0, 4, 3), 0},
    {ControlKind::Static, D::kSpeedLabelId, 0, L"Sp.", DlgCell(0, 7, 3), 0},
    {ControlKind::Edit, D::kDirectionEditId, 0, nullptr, DlgCell(1, 4, 3, 2), 0},
    {ControlKind::Edit, D::kSpeedEditId, 0, nullptr, DlgCell(1, 7, 3, 2), 0},
    {ControlKind::Static, D::kRangeId, 0, L"Range", DlgCell(3, 4, 6), plat::kCtlCenter},
    {ControlKind::ListView, D::kGraphId, 0, nullptr, DlgCell(4, 4, 6, 4), 0},
    {ControlKind::Button, D::kSelectAllId, 0, L"Select all", DlgCell(8, 0, 5), 0},
    {ControlKind::Button, D::kApplyId, 0, L"Apply", DlgCell(8, 5, 5), 0},
    {ControlKind::Button, D::kBigPlusId, 0, L"+", DlgCell(9, 0, 3, 2), 0},
    {ControlKind::Button, D::kSmallPlusId, 0, L"+", DlgCell(9, 3, 2, 2), 0},
    {ControlKind::Button, D::kSmallMinusId, 0, L"-", DlgCell(9, 5, 2, 2), 0},
    {ControlKind::Button, D::kBigMinusId, 0, L"-", DlgCell(9, 7, 3, 2), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Wind", 160, 167, kControls, kColumns};

// OnInitDialog pairs these with m_stepButtons by index, so there must be at least as many ids as
// buttons.
constexpr int kStepIds[] = {D::kBigPlusId, D::kSmallPlusId, D::kSmallMinusId, D::kBigMinusId};

// The hardware key that moves to the next control, as the right arrow does.
constexpr unsigned kNextControlKey = 193;

constexpr double kDirectionSmallStep = 1.0;
// Far above any wind, so in practice only the lower limit of 0 restrains a speed step.
constexpr double kSpeedCeiling = 1e10;
// The time stamp of an edited layer lies this far (days) after the fix, so that the
// estimators' blending treats the pilot's value as the newest.
constexpr double kEditedLayerDays = 100.0;

// A copy of the font scaled in height and width by num / den.
QFont ScaledFont(QFont font, int num, int den) {
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, font.pixelSize() * num / den));
    } else if (font.pointSizeF() > 0.0) {
        font.setPointSizeF(font.pointSizeF() * num / den);
    }
    return font;
}

// May be null; the callers then fall back on the edited container.
const CWindContainer* LiveWind() {
    return FindGlobal<CWindContainer>(L"WindContainer");
}

// Held within 0..kLayerCount, so that an index below the result is a valid layer index.
int UsedCount(const CWindContainer& wind) {
    return std::clamp(wind.GetTopLayer(), 0, CWindContainer::kLayerCount);
}

} // namespace

int CDlgWind::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgWind::CDlgWind(plat::Window* parent, const CPlaneData* plane)
    : CTimeoutDialog(RegisterTemplate(), parent, L"wind"), m_graph(std::make_unique<CWindGraph>()),
      m_list(std::make_unique<CWindListCtrl>()) {
    SetTimeout(0);
    // The dialog works on a copy of the aircraft state as it was at opening, so later fixes change
    // neither the preselected layer nor the time stamps. Without a plane no row is preselected and
    // edited layers keep their old time.
    if (plane != nullptr) {
        m_plane.emplace();
        m_plane->CopyFrom(*plane);
    }
}

CDlgWind::~CDlgWind() {
    // Done in the destructor body, while the list and the graph that belong to the window's
    // controls still exist.
    Destroy();
}

bool CDlgWind::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    for (std::size_t i = 0; i < m_stepButtons.size(); ++i) {
        m_stepButtons[i].SubclassDlgItem(kStepIds[i], *this);
    }
    m_list->SubclassDlgItem(kListId, *this, 0);
    m_graph->SubclassDlgItem(kGraphId, *this, kDirectionEditId, kSpeedEditId);

    if (QWidget* reference = GetDlgItem(kDirectionEditId)) {
        // Taken once, before any setFont, because the direction field is itself enlarged below.
        // From a 12 pixel font the big buttons get 48 pixels, the small ones and the fields 27.
        const QFont base = reference->font();
        const QFont large = ScaledFont(base, 4, 1);
        const QFont medium = ScaledFont(base, 9, 4);
        for (const int id : {kBigPlusId, kBigMinusId}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->setFont(large);
            }
        }
        for (const int id : {kSmallPlusId, kSmallMinusId, kDirectionEditId, kSpeedEditId}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->setFont(medium);
            }
        }
    }
    SetItemText(kSpeedLabelId, GetItemText(kSpeedLabelId) + L" [" + Units()->speed.name + L"]");
    // Negative bounds clear the template's "Range" text until a layer range is known.
    ShowRange(-1, -1);

    UpdateData(false);
    // The list is no step target, so the step buttons do nothing until one of the two fields has
    // had the focus.
    m_focusedItem = kListId;
    m_focusWatch = std::make_unique<QObject>();
    // The application object outlives the dialog and the lambda holds this, so the connection is
    // tied to m_focusWatch: deleting that object disconnects it.
    QObject::connect(qApp, &QApplication::focusChanged, m_focusWatch.get(),
                     [this](QWidget* /*old*/, QWidget* now) { TrackFocus(now); });

    const CWindContainer* wind = CWindListCtrl::EditWind();
    if (m_plane.has_value() && wind != nullptr && m_list->GetItemCount() > 0) {
        const CWindContainer* live = LiveWind();
        const int layer = (live != nullptr ? *live : *wind).GetLayerIndex(m_plane->baroAltitude);
        int row = m_list->RowOfLayer(layer);
        // A layer without a row of its own falls back to the first row.
        if (row < 0) {
            row = 0;
        }
        m_list->SetSelectionMark(row);
        m_list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list->EnsureVisible(row);
        // The fields are filled directly here, since ShowLayer is otherwise reached only by a
        // click in the list.
        ShowLayer(row);
        // The range of the row selected: above the used layers that is the highest of them.
        const int shown = m_list->LayerOfRow(row);
        // Posted, so OnMessage handles it after the initialisation has returned. The second number
        // is exclusive: layer 3 is sent as 3 and 4.
        Post(kMsgLayerRange, static_cast<plat::WParam>(shown),
             static_cast<plat::LParam>(shown + 1));
    }
    return true;
}

// Only kFocusDirection and kFocusSpeed make Step act. Moving to the list, Apply or Select all
// replaces the target, so the step buttons rest until a field is entered again.
void CDlgWind::TrackFocus(QWidget* now) {
    switch (ItemId(now)) {
    case kDirectionEditId:
        m_focusedItem = kFocusDirection;
        break;
    case kSpeedEditId:
        m_focusedItem = kFocusSpeed;
        break;
    case kListId:
        m_focusedItem = kListId;
        break;
    case kApplyId:
        m_focusedItem = kApplyId;
        break;
    case kSelectAllId:
        m_focusedItem = kSelectAllId;
        break;
    default:
        break; // the step buttons keep what they act on
    }
}

void CDlgWind::RepaintGraph() {
    if (m_graph->IsCreated()) {
        m_graph->Invalidate();
    }
}

// A row without a layer leaves the fields as they are. The speed is shown in whole units, and
// Apply reads the text: a layer at 12.4 that is shown and applied unchanged is stored as 12.
void CDlgWind::ShowLayer(int row) {
    const CWindContainer* wind = CWindListCtrl::EditWind();
    const int layerIndex = m_list->LayerOfRow(row);
    if (wind == nullptr || layerIndex < 0) {
        return;
    }
    const WindLayer layer = wind->GetLayer(layerIndex);
    SetItemText(kDirectionEditId, FormatBearing(layer.direction, true, true));
    SetItemText(kSpeedEditId, FormatSpeed(L"%.0f", layer.speed, false));
    RepaintGraph();
}

// Shows the altitudes spanned by the layers from first up to, but not including, end. The label is
// cleared when a bound is negative or is no boundary of the used layers.
void CDlgWind::ShowRange(int first, int end) {
    const CWindContainer* wind = CWindListCtrl::EditWind();
    if (wind == nullptr || first < 0 || end < 0) {
        SetItemText(kRangeId, L"");
        return;
    }
    const int count = UsedCount(*wind);
    const CWindContainer* live = LiveWind();
    // A boundary is the base of a used layer, or the top of the highest one.
    const auto boundary = [&](int index, double& altitude) {
        if (index < count) {
            altitude = (live != nullptr ? *live : *wind).GetLayer(index).lowerEdge;
            return true;
        }
        // With 5 used layers, index 5 is the top of layer 4: its lower edge plus the layer
        // thickness. Index 6 is no boundary, and with no used layers there is none at all.
        if (index == count && count > 0) {
            altitude = wind->GetLayer(count - 1).lowerEdge + wind->GetLayerThickness();
            return true;
        }
        return false;
    };
    double low = 0.0;
    double high = 0.0;
    if (!boundary(first, low) || !boundary(end, high)) {
        SetItemText(kRangeId, L"");
        return;
    }
    SetItemText(kRangeId, StrPrintf(L"%s - %s", FormatAltitude(L"%.0f", low, true),
                                    FormatAltitude(L"%.0f", high, true)));
}

// Here id is the step target, one of the kFocus values, and kind tells size and sign. Any other
// target or kind changes nothing.
void CDlgWind::Step(int id, int kind) {
    int editId = 0;
    double small = kDirectionSmallStep;
    double large = -1.0;
    if (id == kFocusDirection) {
        editId = kDirectionEditId;
    } else if (id == kFocusSpeed) {
        editId = kSpeedEditId;
        int decimals = 0;
        GetSpeedSteps(small, large, decimals);
    } else {
        return;
    }
    large = stepbuttons::LargeStep(small, large);
    double step = 0.0;
    switch (kind) {
    case kSmallMinus:
        step = -small;
        break;
    case kSmallPlus:
        step = small;
        break;
    case kBigMinus:
        step = -large;
        break;
    case kBigPlus:
        step = large;
        break;
    default:
        return;
    }
    std::wstring number = GetItemText(editId);
    std::wstring unit;
    // The unit is split off so that the rest parses as a number, and is put back unchanged when
    // the new value is written.
    SplitUnitSuffix(number, unit);
    double value = ParseDouble(number);
    if (!std::isfinite(value)) {
        return; // no number to step from
    }
    if (editId == kDirectionEditId) {
        // Whole degrees 1 .. 360: 0 is 360 and 361 is 1.
        value = std::floor(value + step + 0.5);
        // Shifting by one maps 1..360 to 0..359 for the modulo: 361 becomes 360, then 0, and ends
        // as 1.
        value = std::fmod(value - 1.0, 360.0);
        // fmod keeps the sign of its first argument. Stepping from 5 by -10 gives -5, shifted -6,
        // then 354, and ends as 355.
        if (value < 0.0) {
            value += 360.0;
        }
        value += 1.0;
    } else {
        value = stepbuttons::Stepped(value, step, 0.0, kSpeedCeiling);
    }
    SetItemText(editId, StrPrintf(L"%.0f", value) + unit);
    // Brings the focus back from the pressed button to the field, so that typing and the arrow
    // keys carry on there.
    GotoDlgCtrl(editId);
    RepaintGraph();
}

// Returns false only when the fields do not read as a wind, after telling the pilot. It returns
// true even when there was no container or no selected row to write to.
bool CDlgWind::Apply() {
    double direction = 0.0;
    double speed = 0.0;
    if (!windgraph::ReadWind(GetItemText(kDirectionEditId), GetItemText(kSpeedEditId), direction,
                             speed)) {
        plat::ShowMessageBox(LoadStr(kInvalidWindId, L"Invalid wind entry!"), std::wstring(),
                             plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    CWindContainer* wind = CWindListCtrl::EditWind();
    if (wind == nullptr) {
        return true;
    }
    // Without a usable fix time the edited layers keep the time stamp they had.
    const bool dated =
        m_plane.has_value() && !IsUnknown(m_plane->time) && std::isfinite(m_plane->time);
    for (int row = m_list->GetNextSelected(-1); row >= 0; row = m_list->GetNextSelected(row)) {
        const int index = m_list->LayerOfRow(row);
        // A selected row that stands for no valid layer is passed over and the loop goes on with
        // the next.
        if (index < 0 || index >= CWindContainer::kLayerCount) {
            continue;
        }
        // Starts from the stored layer, so that what is not edited here, such as its lower edge,
        // survives the write.
        WindLayer layer = wind->GetLayer(index);
        if (dated) {
            layer.time = m_plane->time + kEditedLayerDays;
        }
        layer.direction = direction;
        layer.speed = speed;
        // The components must be renewed together with direction and speed, or the layer would
        // contradict itself. The angle is in radians from north: a quarter turn at speed 10 gives
        // east 10 and north 0.
        layer.east = speed * std::sin(direction);
        layer.north = speed * std::cos(direction);
        wind->SetLayer(index, layer);
    }
    // Set even when no row is selected, as long as the fields hold a valid wind.
    wind->SetLastWind(WindVector{direction, speed});
    m_list->Invalidate();
    RepaintGraph();
    return true;
}

void CDlgWind::OnOK() {
    // With nothing selected there is nothing to write, and empty fields are no error then.
    double direction = 0.0;
    double speed = 0.0;
    const bool reads = windgraph::ReadWind(GetItemText(kDirectionEditId), GetItemText(kSpeedEditId),
                                           direction, speed);
    // A readable wind is applied even without a selection, which then sets only the last wind.
    // Unreadable fields with rows selected bring up Apply's message and keep the dialog open.
    if (reads || m_list->GetSelectedCount() > 0) {
        if (!Apply()) {
            return; // the pilot corrects the entry or cancels
        }
    }
    // When this fails the dialog stays open, but what Apply wrote to the edited container remains.
    if (UpdateData(true)) {
        EndDialog(plat::IDOK);
    }
}

bool CDlgWind::OnCommand(int id, unsigned code) {
    switch (id) {
    case kDirectionEditId:
    case kSpeedEditId:
        if (code == plat::EN_CHANGE) {
            // Typing only redraws the graph; no layer changes before Apply or OK.
            RepaintGraph();
        }
        break;
    case kSmallPlusId:
    case kBigPlusId:
    case kSmallMinusId:
    case kBigMinusId:
        if (code == plat::BN_CLICKED) {
            const int kind = id == kSmallPlusId    ? kSmallPlus
                             : id == kBigPlusId    ? kBigPlus
                             : id == kSmallMinusId ? kSmallMinus
                                                   : kBigMinus;
            // Uses the remembered target rather than the current focus, which may be on the
            // clicked button by now.
            Step(m_focusedItem, kind);
            return true;
        }
        break;
    case kApplyId:
        if (code == plat::BN_CLICKED) {
            Apply();
            return true;
        }
        break;
    case kSelectAllId:
        if (code == plat::BN_CLICKED) {
            m_list->SelectAll(true);
            m_list->ReportRange();
            return true;
        }
        break;
    default:
        break;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

bool CDlgWind::PreTranslateMessage(const plat::Message& msg) {
    if (msg.msg == plat::WM_KEYDOWN) {
        const auto key = static_cast<unsigned>(msg.wParam);
        // Handled before the focused control sees the key, so in the edit fields Left and Right
        // change the control instead of moving the caret.
        if (key == plat::VK_LEFT || key == plat::VK_RIGHT || key == kNextControlKey) {
            TouchActivity();
            // For this message 1 means the previous control and 0 the next one.
            Send(plat::WM_NEXTDLGCTL, key == plat::VK_LEFT ? 1 : 0, 0);
            return true;
        }
        if (key == plat::VK_UP || key == plat::VK_DOWN) {
            const int focus = FocusedItem();
            // On the list and on these two buttons Up and Down go on to the base class; elsewhere
            // they stand for the small steps.
            if (focus != kListId && focus != kSelectAllId && focus != kApplyId) {
                TouchActivity();
                // Notification code 0 is BN_CLICKED, so the key takes the same way through
                // OnCommand and Step as a click on the button.
                Post(plat::WM_COMMAND,
                     plat::MakeWParam(key == plat::VK_UP ? kSmallPlusId : kSmallMinusId, 0), 0);
                return true;
            }
        }
    }
    return CTimeoutDialog::PreTranslateMessage(msg);
}

plat::LResult CDlgWind::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case kMsgLayerRange:
        // Goes through the signed type first, so that a negative index packed into the unsigned
        // wParam comes out negative and clears the range.
        ShowRange(static_cast<int>(static_cast<plat::LParam>(wParam)), static_cast<int>(lParam));
        return 0;
    case plat::WM_NOTIFY:
        if (static_cast<int>(wParam) == kListId && lParam != 0) {
            const auto& note = *reinterpret_cast<const ListNotify*>(lParam);
            // A click beside the rows carries a negative item and leaves the fields alone.
            if (note.code == NM_CLICK && note.item >= 0) {
                ShowLayer(note.item);
            }
            return 0;
        }
        break;
    case plat::WM_DESTROY:
        // Ends the focus tracking before the controls go, since focus changes during the teardown
        // would otherwise still call TrackFocus.
        m_focusWatch.reset();
        break;
    default:
        break;
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}
