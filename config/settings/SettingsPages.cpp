// The map pages of the settings under "MapCS", and the map scale's steps.

#include "config/settings/MapPageLock.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/symbols/MapSym.h"
#include "core/base/Installed.h"
#include "core/geo/Units.h"

namespace {

// Every change bit but 0x4 (flown task), 0x80 (position reader), 0x200, 0x800, 0x2000 and
// 0x8000: what a switch of the map page changes.
constexpr std::uint32_t kPageChangeMask = 0xFFFF557B;
constexpr std::uint32_t kZoomChangeMask = 0x1;

// Steps closer than this are the same step.
constexpr double kSameStep = 0.01;

} // namespace

bool CSettings::GetMapProfile(CMapProfile*& profile) {
    int page = 0;
    return GetPageAndMapProfile(page, profile);
}

bool CSettings::GetMapProfileOrFirst(CMapProfile*& profile) {
    if (!GetMapProfile(profile)) {
        profile = &profiles[0];
    }
    return true;
}

int CSettings::GetMapProfileIndex() {
    const CMapPageLock lock;
    return system.page;
}

bool CSettings::GetPageAndMapProfile(int& page, CMapProfile*& profile) {
    {
        const CMapPageLock lock;
        page = system.page;
    }
    // A page beyond the two profiles has no map (a stored page is made one of 0 and 1 when it
    // is loaded; this keeps a bad value from reaching past the profiles all the same).
    if (page >= 0 && page <= kLastPage) {
        profile = &profiles[static_cast<std::size_t>(page)];
        return true;
    }
    profile = nullptr;
    return false;
}

void CSettings::SelectMapProfile(int page) {
    if (page < kFirstPage) {
        page = kLastPage;
    } else if (page > kLastPage) {
        page = kFirstPage;
    }
    {
        const CMapPageLock lock;
        system.page = page;
    }
    SettingsServices& services = Installed<SettingsServices>::Get();
    if (!services.MapWindowExists()) {
        return; // at start-up: the page is all there is to set
    }
    CMapProfile* profile = nullptr;
    const bool hasProfile = GetMapProfile(profile);
    const bool drawThread = services.DrawThreadExists();
    if (hasProfile && drawThread) {
        services.KeepDrawPanState();
    }
    services.ApplySettingsChange(kPageChangeMask);
    if (!hasProfile || !drawThread) {
        return;
    }
    if (page == 0 || page == 1) {
        if (CSettings* live = GetAppSettings()) {
            if (const CMapSym* plane = FindNavItem(CMapSym::kIdAirplane, &live->profiles[page])) {
                ScreenPoint center;
                plane->GetCenter(center);
                services.SetPlaneScreenPos(center);
            }
        }
    }
    services.RedrawMapNow();
}

void CSettings::StepPage(int step) {
    // In 64 bits, so that no step can overflow; anything beyond the pages wraps round.
    const long long page = static_cast<long long>(GetMapProfileIndex()) + step;
    SelectMapProfile(page < kFirstPage  ? kFirstPage - 1
                     : page > kLastPage ? kLastPage + 1
                                        : static_cast<int>(page));
}

void CSettings::StepZoom(int direction) {
    CMapProfile* profile = nullptr;
    if (!GetMapProfile(profile)) {
        return;
    }
    ZoomTable& steps = CurrentZoomSteps();
    int current = -1;
    GetScaleIndex(true, profile->screenDist, current, &steps);
    if (current < 0) {
        return;
    }
    const double factor = steps.GetRow(current).value;
    // The nearest step beyond the current one; of two equally near the earlier.
    int best = -1;
    double bestDiff = 1e12;
    for (int i = 0; i < steps.GetCount(); ++i) {
        const double value = steps.GetRow(i).value;
        const double diff = direction > 0 ? value - factor : factor - value;
        if (diff > kSameStep && diff < bestDiff) {
            best = i;
            bestDiff = diff;
        }
    }
    if (best < 0) {
        return;
    }
    const ComboTableRow& row = steps.GetRow(best);
    if (row.stringId != 0 || row.id < 0 || row.value < 0.0) {
        return; // a special step such as "Target" is never stepped onto
    }
    profile->screenDist = ZoomRowWidth(steps, best);
    profile->zoomKind = 0;
    Installed<SettingsServices>::Get().ApplySettingsChange(kZoomChangeMask);
}

CMapSym* CSettings::FindNavItem(int id, const CMapProfile* profile) {
    return profile != nullptr ? profile->FindSymbol(id) : nullptr;
}
