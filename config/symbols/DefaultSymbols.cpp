#include "config/symbols/DefaultSymbols.h"

#include "config/symbols/AirplaneSym.h"
#include "config/symbols/DragSym.h"
#include "config/symbols/FileSym.h"
#include "config/symbols/FinalGlideSym.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/OrientationSym.h"
#include "config/symbols/SimArrowSym.h"
#include "config/symbols/StfSym.h"
#include "config/symbols/TaskSym.h"
#include "config/symbols/WarnSym.h"
#include "config/symbols/WindSym.h"
#include "config/symbols/ZoomSym.h"

#include <array>
#include <cstddef>

namespace {

// Which unit name a box shows in its unit line when it is made.
enum class UnitKind { None, VertSpeed, Altitude, Speed, Distance, Magnetic, True };

struct NavBoxRow {
    const wchar_t* name;
    int id;
    const wchar_t* description;
    int descriptionId;
    bool visible1; // first profile
    bool visible2; // second profile
    const wchar_t* valueText;
    UnitKind unit;
};

constexpr int kAlignTarget = CNavBoxSym::kAlignLeft; // the target name reads from the left
constexpr int kTeamMenuId = 29031;                   // the menu entry "Team"

// clang-format off
constexpr std::array<NavBoxRow, kDefaultNavBoxCount> kNavBoxes = {{
    {L"Vario",   20, L"Vertical speed (Vario)",         45095, false, false, L"", UnitKind::VertSpeed},
    {L"VarA",    21, L"Average vertical speed (VarA)",  45100, false, false, L"", UnitKind::VertSpeed},
    {L"VarT",    22, L"Last thermal vario (VarT)",      45101, true,  true,  L"", UnitKind::VertSpeed},
    {L"Netto",   57, L"Netto vertical speed (Netto)",   45499, false, false, L"", UnitKind::None},
    {L"Alt",     23, L"Altitude QNH (Alt)",             45097, false, false, L"", UnitKind::Altitude},
    {L"Gnd",     24, L"Ground elevation (Gnd)",         45098, false, false, L"", UnitKind::Altitude},
    {L"Agl",     25, L"Height AGL (Agl)",               45210, true,  true,  L"", UnitKind::Altitude},
    {L"FL",      26, L"Flight level (FL)",              45211, false, false, L"", UnitKind::Altitude},
    {L"GS",      27, L"Speed over ground (GS)",         45094, false, false, L"", UnitKind::Speed},
    {L"TAS",     28, L"True airspeed (TAS)",            45096, false, false, L"", UnitKind::Speed},
    {L"STF",     51, L"Speed to fly (STF)",             45343, false, false, L"", UnitKind::None},
    {L"Trk",     29, L"Track over ground (Trk)",        45093, false, false, L"", UnitKind::Magnetic},
    {L"Cur.L/D", 30, L"Flown L/D (Cur.L/D)",            45108, false, true,  L"", UnitKind::None},
    {L"Time",    31, L"Local time (Time)",              45214, false, false, L"", UnitKind::None},
    {L"GPS",     52, L"GPS status (GPS)",               45344, false, false, L"", UnitKind::None},
    {L"Opt",     32, L"Optimized distance (Opt)",       45212, true,  true,  L"", UnitKind::None},
    {L"Tri",     33, L"Triangle distance (Tri)",        45213, false, false, L"", UnitKind::None},
    {L"Dis",     34, L"Distance to target (Dis)",       45104, true,  true,  L"", UnitKind::Distance},
    {L"Arrival", 35, L"Arrival altitude (Arrival)",     45099, false, false, L"", UnitKind::Altitude},
    {L"ReqAlt",  59, L"Required altitude (ReqAlt)",     45523, false, false, L"", UnitKind::Altitude},
    {L"Brg",     36, L"Bearing to target (Brg)",        45103, false, true,  L"", UnitKind::True},
    {L"To",      37, L"Steering course (To)",           45102, true,  true,  L"", UnitKind::True},
    {L"ETA",     38, L"Arrival time (ETA)",             45105, false, false, L"", UnitKind::None},
    {L"ETE",     39, L"Estimated time enroute (ETE)",   45106, false, false, L"", UnitKind::None},
    {L"Req.L/D", 40, L"Required L/D (Req.L/D)",         45107, false, false, L"", UnitKind::None},
    {L"Target",  53, L"Target name (Target)",           45345, false, false, L"MMMMMM", UnitKind::None},
    {L"tDis",    42, L"Task remaining distance (tDis)", 45329, false, true,  L"", UnitKind::Distance},
    {L"tArr",    43, L"Task arrival altitude (tArr)",   45330, false, false, L"-99999", UnitKind::Altitude},
    {L"tETA",    45, L"Task arrival time (tETA)",       45332, false, true,  L"", UnitKind::None},
    {L"tETE",    44, L"Task estimated time (tETE)",     45331, false, false, L"", UnitKind::None},
    {L"tRemain", 47, L"Task remaining time (tRemain)",  45340, false, false, L"", UnitKind::None},
    {L"tDelta",  46, L"Task delta Time (tDelta)",       45333, false, false, L"", UnitKind::None},
    {L"tL/D",    48, L"Task required L/D (tL/D)",       45334, false, true,  L"", UnitKind::None},
    {L"Tsk.Sp",  49, L"Task speed (Tsk.Sp)",            45341, false, false, L"", UnitKind::None},
    {L"tReq.Sp", 56, L"Task required speed (tReq.Sp)", 45498, false, false, L"", UnitKind::None},
    {L"60'.Sp",  50, L"Last XX mins. speed (60'.Sp)",   45342, false, false, L"", UnitKind::None},
    {L"Req.Mc",  55, L"Required Mc (Req.Mc)",           45497, false, false, L"", UnitKind::None},
    {L"Wind",    41, L"Current wind (Wind)",            45209, false, false, L"000\u00B0/000", UnitKind::None},
    {L"As.Dis",  54, L"Distance to airspace (As.Dis)",  45346, false, false, L"MMMMMM", UnitKind::None},
    {L"cWind",   58, L"Current wind componet (cWind)",  45508, false, false, L"-00/-00", UnitKind::None},
    {L"Team",    60, L"Team position code (Team)",      45529, false, false, L"WWWWW", UnitKind::None},
}};
// clang-format on

std::wstring UnitText(UnitKind kind, const NavBoxUnitNames& units) {
    switch (kind) {
    case UnitKind::VertSpeed:
        return units.vertSpeed;
    case UnitKind::Altitude:
        return units.altitude;
    case UnitKind::Speed:
        return units.speed;
    case UnitKind::Distance:
        return units.distance;
    case UnitKind::Magnetic:
        return L"mag";
    case UnitKind::True:
        return L"true";
    case UnitKind::None:
        break;
    }
    return std::wstring();
}

} // namespace

std::vector<std::unique_ptr<CMapSym>> MakeDefaultMapSymbols(int profileIndex,
                                                            const NavBoxUnitNames& units) {
    std::vector<std::unique_ptr<CMapSym>> symbols;
    symbols.reserve(kDefaultMapSymbolCount + kDefaultNavBoxCount);
    symbols.push_back(std::make_unique<CAirplaneSym>(L"AirplaneSym", nullptr));
    symbols.push_back(std::make_unique<CFileSym>(L"FileSym"));
    symbols.push_back(std::make_unique<CTaskSym>(L"TaskSym"));
    symbols.push_back(std::make_unique<CWarnSym>(L"WarnSym"));
    symbols.push_back(std::make_unique<CZoomSym>(L"ZoomSym"));
    symbols.push_back(std::make_unique<CStfSym>(L"StfSym"));
    symbols.push_back(std::make_unique<CSimArrowSym>(L"SimArrowSym"));
    symbols.push_back(std::make_unique<COrientationSym>(L"OrientationSym", nullptr));
    symbols.push_back(std::make_unique<CWindSym>(L"WindSym", nullptr));
    symbols.push_back(std::make_unique<CDragSym>(L"DragSym"));
    symbols.push_back(std::make_unique<CFinalGlideSym>(L"FinalGlideSym", nullptr));

    for (const NavBoxRow& row : kNavBoxes) {
        const bool visible = profileIndex == 0 ? row.visible1 : row.visible2;
        auto box = std::make_unique<CNavBoxSym>(row.name, row.id, row.description,
                                                row.descriptionId, visible);
        box->SetValueText(row.valueText);
        box->SetUnitText(UnitText(row.unit, units));
        if (row.id == 53) {
            box->SetAlignment(kAlignTarget);
        } else if (row.id == 60) {
            box->SetMenuId(kTeamMenuId);
        }
        symbols.push_back(std::move(box));
    }
    return symbols;
}
