#include "app/ProgramDialogs.h"

#include "app/ZelDrawThread.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "core/types/Unknown.h"
#include "live/state/PlaneData.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TargetPoint.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/dialog/DialogIds.h"
#include "ui/airspace/DlgAirspaceWarning.h"
#include "ui/flight/DlgDisplayOptions.h"
#include "ui/flight/DlgFlightProperties.h"
#include "ui/flight/DlgWind.h"
#include "ui/lists/WpListCtrl.h"
#include "ui/map/CursorInfoContext.h"
#include "ui/map/DlgCursorInfo.h"
#include "ui/replay/DlgFileReader.h"
#include "ui/settings/DlgSettings.h"
#include "ui/task/DlgTask.h"
#include "ui/task/DlgTaskCopy.h"
#include "ui/task/DlgTaskOptions.h"
#include "ui/task/DlgTaskPoint.h"
#include "ui/team/DlgTeam.h"
#include "ui/waypoints/DlgGoto.h"
#include "ui/waypoints/DlgWpEdit.h"

namespace {

// The map window the dialogs belong to: the parent the actions give, else the program's.
CMapWnd* MapOf(plat::Window* parent) {
    if (auto* map = dynamic_cast<CMapWnd*>(parent)) {
        return map;
    }
    const CZelmarApp* app = GetApp();
    return app != nullptr ? dynamic_cast<CMapWnd*>(app->GetMapWnd()) : nullptr;
}

// A course sort for one opening of the go-to list: the saved sort key becomes the course key
// and the reference course the given one; both are put back when the opening ends, so that the
// pilot's own sort is kept, unless the pilot chose another sort in that opening.
class CourseSortForOneOpening {
public:
    CourseSortForOneOpening(CSettings* settings, double course)
        : m_settings(IsKnown(course) ? settings : nullptr),
          m_savedCourse(CWpListCtrl::GetReferenceCourse()) {
        if (m_settings == nullptr) {
            return;
        }
        m_savedSort = m_settings->dlgGoto.sort;
        m_settings->dlgGoto.sort = CWpListCtrl::kSortCourse;
        m_course = course;
    }
    // The list takes the aircraft's track as its reference when it is made: the swipe's
    // course replaces it once the list exists.
    void AimList() const {
        if (m_settings != nullptr) {
            CWpListCtrl::SetReferenceCourse(m_course);
        }
    }
    ~CourseSortForOneOpening() {
        if (m_settings == nullptr) {
            return;
        }
        const std::int32_t now = m_settings->dlgGoto.sort;
        if (now == CWpListCtrl::kSortCourse || now == -CWpListCtrl::kSortCourse) {
            m_settings->dlgGoto.sort = m_savedSort;
        }
        CWpListCtrl::SetReferenceCourse(m_savedCourse);
    }
    CourseSortForOneOpening(const CourseSortForOneOpening&) = delete;
    CourseSortForOneOpening& operator=(const CourseSortForOneOpening&) = delete;

private:
    CSettings* m_settings;
    double m_savedCourse;
    double m_course = 0.0;
    std::int32_t m_savedSort = 0;
};

} // namespace

CProgramDialogs::CProgramDialogs() = default;

CProgramDialogs::~CProgramDialogs() = default;

int CProgramDialogs::RunGoto(plat::Window* parent, double sortCourse, CTargetData& chosen) {
    const CourseSortForOneOpening courseSort(FindGlobal<CSettings>(L"Settings"), sortCourse);
    CDlgGoto dialog(parent, CDlgGoto::kNavigate);
    courseSort.AimList();
    dialog.List().SetUseSavedSort(true);
    // Details measures from the map point last tapped; without one the dialog takes the
    // aircraft ("cur. pos."). The tapped point has no name of its own.
    if (const CMapWnd* map = MapOf(parent)) {
        const GeoPoint& cursor = map->Input().TapPosition();
        if (IsKnown(cursor.lat) && IsKnown(cursor.lon)) {
            dialog.SetDetailsReference(cursor.lat, cursor.lon, std::wstring());
        }
    }
    const int result = dialog.DoModal();
    if (result == plat::IDOK) {
        const CTargetPoint* point = dialog.GetSelectedPoint();
        if (point == nullptr) {
            return plat::IDCANCEL; // nothing chosen: the target stays
        }
        chosen.SetFrom(*point, /*addToHistory=*/false);
    }
    return result;
}

int CProgramDialogs::RunTask(plat::Window* parent, int& selectedPoint) {
    CDlgTask dialog(parent);
    const int result = dialog.DoModal();
    selectedPoint = dialog.GetSelectedPointIndex();
    return result;
}

int CProgramDialogs::RunPointEdit(plat::Window* parent, CWp& point, const CTargetData& reference) {
    CDlgWpEdit dialog(parent, kPointEditPage, &point, reference.lat, reference.lon, reference.name);
    return dialog.DoModal();
}

int CProgramDialogs::RunStoredTasks(plat::Window* parent, int& chosenTask) {
    chosenTask = -1;
    CDlgTaskCopy dialog(parent);
    const int result = dialog.DoModal();
    const auto* routes = FindGlobal<CRteContainer>(L"RteContainer");
    if (result == plat::IDOK && routes != nullptr && dialog.GetSelectedTask() != nullptr) {
        // -1 when the chosen route is no longer stored (deleted in the same dialog).
        chosenTask = routes->IndexOf(dialog.GetSelectedTask());
    }
    return result;
}

int CProgramDialogs::RunTaskOptions(plat::Window* parent) {
    CDlgTaskOptions dialog(parent);
    return dialog.DoModal();
}

bool CProgramDialogs::RunTaskPoint(plat::Window* parent, CTask& task, int index) {
    CTaskPoint* point = task.GetPoint(index);
    if (point == nullptr) {
        return false;
    }
    CDlgTaskPoint dialog(parent, point);
    return dialog.DoModal() == plat::IDOK;
}

int CProgramDialogs::RunFlightProperties(plat::Window* parent, int field) {
    CMapWnd* map = MapOf(parent);
    if (map != nullptr) {
        map->CancelAutoPopup();
    }
    CDlgFlightProperties dialog(parent, field, map != nullptr ? &map->ViewData() : nullptr);
    return dialog.DoModal();
}

int CProgramDialogs::RunWind(plat::Window* parent) {
    const CMapWnd* map = MapOf(parent);
    CDlgWind dialog(parent, map != nullptr ? &map->ViewData() : nullptr);
    return dialog.DoModal();
}

int CProgramDialogs::RunCursorInfo(plat::Window* parent, int pageFlags, CTargetData& chosen) {
    CursorInfoContext context;
    if (const CMapWnd* map = MapOf(parent)) {
        context.hasMap = true;
        const GeoRect& tapped = map->Input().CursorGeoRect();
        context.cursor =
            GeoPoint{(tapped.north + tapped.south) / 2.0, (tapped.west + tapped.east) / 2.0};
        context.plane.CopyFrom(map->ViewData());
        context.currentTarget.CopyFrom(map->ViewTarget());
        context.taskPoint = map->Input().GetCursorTaskPoint();
        if (CZelDrawThread* draw = map->GetDrawThread()) {
            context.mapRotation = draw->GetRotation();
        }
    }
    CDlgCursorInfo sheet(LoadStr(45238, L"Cursor Info"), parent, pageFlags, context);
    const int result = sheet.DoModal();
    if (result == plat::IDOK) {
        sheet.GetChosenPoint(chosen);
    }
    return result;
}

int CProgramDialogs::RunDisplayOptions(plat::Window* parent) {
    CDlgDisplayOptions dialog(parent);
    return dialog.DoModal();
}

int CProgramDialogs::RunFileReplay(plat::Window* parent) {
    CDlgFileReader dialog(parent);
    return dialog.DoModal();
}

int CProgramDialogs::RunTeam(plat::Window* parent, CTargetData& teamPoint) {
    CDlgTeam dialog(parent);
    const int result = dialog.DoModal();
    if (result == plat::IDOK) {
        // The frame adds the target to the history when it makes it the target.
        teamPoint.SetFrom(dialog.GetTeamPoint(), /*addToHistory=*/false);
    }
    return result;
}

void CProgramDialogs::RunAirspaceWarning(plat::Window* parent, int airspace,
                                         const CPlaneData& plane) {
    CDlgAirspaceWarning dialog(parent);
    dialog.SetAirspace(airspace, plane);
    // The fixes go on while the warning is up: it shows the map window's latest state.
    dialog.SetPlaneSource([](CPlaneData& out) {
        const CMapWnd* map = MapOf(nullptr);
        if (map == nullptr) {
            return false;
        }
        out.CopyFrom(map->ViewData());
        return true;
    });
    dialog.DoModal();
}

int CProgramDialogs::RunSettingsSheet(plat::Window* parent, int page) {
    m_settingsSheet.reset();
    int mapPage = -1;
    CMapProfile* profile = nullptr;
    if (CSettings* settings = FindGlobal<CSettings>(L"Settings")) {
        settings->GetPageAndMapProfile(mapPage, profile);
    }
    const bool mapShown = mapPage >= 0 && profile != nullptr;
    m_settingsSheet =
        std::make_unique<CDlgSettings>(LoadStr(CDlgSettings::kTitleId, L"Settings"), parent,
                                       CDlgSettings::FullTableIndex(page, mapShown));
    const int result = m_settingsSheet->DoModal();
    if (result != plat::IDOK) {
        m_settingsSheet.reset();
    }
    return result;
}

void CProgramDialogs::ApplySheetUnits() {
    if (m_settingsSheet != nullptr) {
        m_settingsSheet->ApplyUnits();
    }
}

void CProgramDialogs::ApplySheetMapPageCopy() {
    if (m_settingsSheet != nullptr) {
        m_settingsSheet->ApplyMapPageCopy();
    }
    m_settingsSheet.reset();
}
