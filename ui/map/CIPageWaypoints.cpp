/*
 * Binds a waypoint list and three target-history buttons to a sheet page and turns a press on
 * either into a choice the sheet can read later. Opening sorts the list first, then labels and
 * places the buttons. From then on work arrives as messages: a new fix recolours the buttons from
 * the aircraft state the list holds, and a size change lays the page out again. A history press
 * stores a copy of its entry and posts OK to the sheet, while a list choice is taken from the
 * selected row when OK comes. Editing a waypoint ends with a full refill of rows and buttons.
 */
#include "ui/map/CIPageWaypoints.h"

#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "core/gui/FontHelpers.h"
#include "core/text/LoadStr.h"
#include "core/types/Unknown.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "live/readers/ReaderThread.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TargetData.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/base/HoverButton.h"
#include "ui/base/ZelListCtrl.h"
#include "ui/map/CursorInfoContext.h"
#include "ui/waypoints/DlgWpEdit.h"

#include <algorithm>
#include <cstddef>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// These rectangles are a starting point, as Layout moves every control; of the buttons it keeps
// just the height. Here they join without gaps: 2 + 52 = 54, 54 + 52 = 106, and 106 + 52 = 158,
// which is also the list's right edge (2 + 156).
constexpr DlgControl kControls[] = {
    {ControlKind::ListView, CCIPageWaypoints::kListId, 0, nullptr, DlgRect(2, 2, 156, 128), 0},
    {ControlKind::Button, CCIPageWaypoints::kHistoryIds[0], 0, nullptr, DlgRect(2, 132, 52, 18), 0},
    {ControlKind::Button, CCIPageWaypoints::kHistoryIds[1], 0, nullptr, DlgRect(54, 132, 52, 18),
     0},
    {ControlKind::Button, CCIPageWaypoints::kHistoryIds[2], 0, nullptr, DlgRect(106, 132, 52, 18),
     0},
};

constexpr plat::DialogTemplate kTemplate{
    CCIPageWaypoints::kTemplateId, 0, L" Waypoints ", 160, 152, kControls};

} // namespace

// Returning the number lets the constructor call this inside the base class's argument, so the
// template is known before the base receives its id.
int CCIPageWaypoints::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CCIPageWaypoints::CCIPageWaypoints(const CursorInfoContext& context)
    : plat::PropertyPage(RegisterTemplate()), m_context(context) {}

// The window goes here, while the list and the button helper still exist; after this body the
// members are destroyed before the base class is.
CCIPageWaypoints::~CCIPageWaypoints() {
    Destroy();
}

CHoverButton* CCIPageWaypoints::HistoryButton(int slot) const {
    return m_historyButtons.Button(*this, slot);
}

const CTargetHistPoint* CCIPageWaypoints::HistoryEntry(int slot) const {
    return m_historyButtons.Entry(slot);
}

// The pointer leads to a member, so it is good for as long as the page lives, but a later press
// overwrites what it points to.
const CTargetHistPoint* CCIPageWaypoints::ChosenHistory() const {
    return m_chosenHistory ? &m_chosen : nullptr;
}

QWidget* CCIPageWaypoints::CreateControl(const plat::DlgControl& row, QWidget* parent) {
    return CTargetHistoryButtons::MakeControl(row, parent);
}

// The list must be attached before it can be sorted or coloured, and the buttons need their font
// before names are fitted to their width. The result is false because the focus has already been
// put on the list.
bool CCIPageWaypoints::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_list.SubclassDlgItem(kListId, *this, CZelListCtrl::kSingleSel);
    SortByCursorDistance();
    m_list.SetColourByReachability(true);

    // The untouched background is kept as the colour a button returns to when its place has no
    // reach colour; it has to be read before the first painting.
    if (CHoverButton* first = HistoryButton(0)) {
        first->GetColor(CHoverButton::kBackgroundHovered, m_defaultColor);
    }
    const QFont font = CZelListCtrl::ListItemFont().QtFont();
    for (std::size_t slot = 0; slot < kHistoryIds.size(); ++slot) {
        if (CHoverButton* button = HistoryButton(static_cast<int>(slot))) {
            button->SetFlat(false);
            button->setFont(font);
        }
    }
    SetupHistoryButtons();
    Layout();
    GotoDlgCtrl(kListId);
    return false;
}

void CCIPageWaypoints::Layout() {
    // The page fills the sheet's tab area, whatever the map window's size: the buttons keep
    // their height along the bottom, the list takes the rest.
    const ScreenRect client = GetClientRect();
    const ScreenRect button = GetItemRect(kHistoryIds[0]);
    // With an empty client area or a button without height there is nothing to divide, so the
    // controls stay where they are.
    if (client.Width() <= 0 || client.Height() <= 0 || button.Height() <= 0) {
        return;
    }
    const int margin = plat::DialogUnitsToPixelsX(2);
    const int width = client.Width() - 2 * margin;
    // In a very low window the buttons stop at the top margin. With height 20, margin 2 and
    // buttons 18 high, 20 - 2 - 18 gives 0, so top becomes 2 and the list below gets no height
    // instead of a negative one.
    const int top = std::max(margin, client.Height() - margin - button.Height());
    const int count = static_cast<int>(kHistoryIds.size());
    for (int slot = 0; slot < count; ++slot) {
        // Multiplying before dividing makes each right edge the next left edge and spreads the
        // rounding. With margin 2 and width 236 the edges are 2, 80, 159 and 238, so the buttons
        // are 78, 79 and 79 wide and end exactly at the list's edge.
        const int left = margin + width * slot / count;
        const int right = margin + width * (slot + 1) / count;
        MoveItem(kHistoryIds[static_cast<std::size_t>(slot)],
                 ScreenRect{left, top, right, top + button.Height()});
    }
    MoveItem(kListId, ScreenRect{margin, margin, margin + width, std::max(margin, top - margin)});
    for (std::size_t slot = 0; slot < kHistoryIds.size(); ++slot) {
        if (CHoverButton* b = HistoryButton(static_cast<int>(slot)); b != nullptr) {
            // The text is cut anew from the entry's full name, since a name shortened for a narrow
            // button could not grow back in a wider one.
            const CTargetHistPoint* entry = HistoryEntry(static_cast<int>(slot));
            FitTextWithEllipsis(b, entry != nullptr ? entry->name : std::wstring());
        }
    }
}

void CCIPageWaypoints::SortByCursorDistance() {
    // Without a map window there is no tapped point: the list keeps its own order.
    CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    if (!m_context.hasMap || waypoints == nullptr || !IsKnown(m_context.cursor.lat) ||
        !IsKnown(m_context.cursor.lon)) {
        return;
    }
    const GeoPoint& cursor = m_context.cursor;
    // Passing the cursor's latitude twice gives one factor for the whole loop, instead of a cosine
    // for each waypoint.
    const double cosLat = CosMeanLat(cursor.lat, cursor.lat);
    for (int i = 0; i < waypoints->GetCount(); ++i) {
        if (CWp* wp = waypoints->GetAt(i)) {
            // The distance is written into the shared waypoint record, replacing any earlier
            // reference distance, and all of them must be in place before the sort.
            wp->refDist = AngularDistance(cursor, GeoPoint{wp->lat, wp->lon}, cosLat);
        }
    }
    m_list.Sort(CWpListCtrl::kSortRefDistance, true); // the nearest first, and selected
}

void CCIPageWaypoints::SetupHistoryButtons() {
    m_historyButtons.Fill(*this, /*fit=*/true);
}

void CCIPageWaypoints::ColourHistoryButtons() {
    const bool hasPlane = m_list.HasPlaneData();
    const TargetFix fix = TargetFixOf(m_list.PlaneData());
    for (int slot = 0; slot < static_cast<int>(kHistoryIds.size()); ++slot) {
        // Each slot starts from the default and is painted in any case, so a colour from an
        // earlier fix disappears once the aircraft state is gone.
        Color color = m_defaultColor;
        if (hasPlane) {
            m_historyButtons.ReachColour(slot, fix, /*orLevel=*/false, m_defaultColor, color);
        }
        m_historyButtons.Paint(*this, slot, color);
    }
}

void CCIPageWaypoints::ChooseHistory(int slot) {
    const CTargetHistPoint* entry = m_historyButtons.Entry(slot);
    if (entry == nullptr) {
        return;
    }
    m_chosen.CopyFrom(*entry);
    m_chosenHistory = true;
    // As the sheet's own OK key: every page that was shown gets its OK.
    if (plat::PropertySheet* sheet = Sheet(); sheet != nullptr && sheet->IsCreated()) {
        sheet->Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
    }
}

void CCIPageWaypoints::OpenDetails() {
    m_list.UpdateSelected();
    CWp* waypoint = m_list.GetSelected();
    if (waypoint == nullptr || !m_context.hasMap) {
        return;
    }
    const CTargetData& target = m_context.currentTarget;
    double lat = target.lat;
    double lon = target.lon;
    std::wstring name = target.name;
    // If either coordinate is unknown, both are replaced together with the name, so that position
    // and name describe the same place.
    if (!IsKnown(lat) || !IsKnown(lon)) {
        lat = m_context.plane.latitude;
        lon = m_context.plane.longitude;
        name = LoadStr(kCurrentPositionId, L"cur. pos.");
    }
    {
        // The inner block destroys the dialog before the list and the buttons are filled again.
        CDlgWpEdit edit(Sheet(), 0, waypoint, lat, lon, std::move(name));
        edit.DoModal();
    }
    // The waypoint may have been changed or deleted: the rows, the taken selection and the
    // history's places are read afresh.
    m_list.Fill(true);
    m_list.UpdateSelected();
    SetupHistoryButtons();
    ColourHistoryButtons();
    m_list.Invalidate();
    GotoDlgCtrl(kListId);
}

// Takes over the row selected now, because GetChosenPoint reads the list's stored selection. This
// also runs when a history button caused the OK.
void CCIPageWaypoints::OnOK() {
    m_list.UpdateSelected();
    MarkSettingsChanged(SettingsChange::kWaypoints);
}

bool CCIPageWaypoints::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED) {
        const int slot = CTargetHistoryButtons::SlotOf(id);
        if (slot >= 0) {
            ChooseHistory(slot);
            return true;
        }
        // The tap-and-hold command is posted with code 0, the value of BN_CLICKED, and so arrives
        // here like a pressed key.
        if (id == kDetailsCommand) {
            OpenDetails();
            return true;
        }
    }
    return plat::PropertyPage::OnCommand(id, code);
}

plat::LResult CCIPageWaypoints::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                          plat::LParam lParam) {
    // The message's parameters are not used: the aircraft state is read from the list.
    if (msg == CReaderThread::kMsgNewData) {
        ColourHistoryButtons();
        return 0;
    }
    if (msg == plat::WM_NOTIFY && static_cast<int>(wParam) == kListId && lParam != 0) {
        const auto* notify = reinterpret_cast<const ListNotify*>(lParam);
        if (notify->code == kListTapAndHold) {
            // Posted, so that the details do not open inside the list's own press handling.
            Post(plat::WM_COMMAND, plat::MakeWParam(kDetailsCommand, 0), 0);
            return 1;
        }
    }
    // The base class handles a size change first, and the layout then measures the result.
    const plat::LResult result = plat::PropertyPage::OnMessage(msg, wParam, lParam);
    if (msg == plat::WM_SIZE) {
        Layout();
    }
    return result;
}
