#include "navdata/waypoints/WpContainer.h"

#include "config/settings/Settings.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Geometry.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrBuffer.h"
#include "core/text/StrList.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/DeviceName.h"
#include "navdata/waypoints/WpMessages.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

namespace {

// The sliced update starts at the last entry.
constexpr int kNavIndexAtEnd = std::numeric_limits<int>::max();

// Each "&" doubled, so that a name shows as it is in a dialog text.
std::wstring DoubleAmpersands(std::wstring_view text) {
    std::wstring out;
    for (const wchar_t ch : text) {
        out.push_back(ch);
        if (ch == L'&') {
            out.push_back(L'&');
        }
    }
    return out;
}

// The sort key of SortByDistance: the distance, unknown ones counting as the farthest.
double DistanceKey(const CWp* wp) {
    const double dist = wp != nullptr ? wp->GetNav().dist : UnknownValue;
    return IsUnknown(dist) || !std::isfinite(dist) ? std::numeric_limits<double>::infinity() : dist;
}

// Farthest first; equal keys by ascending list index.
bool FartherFirst(double ka, int a, double kb, int b) {
    return ka > kb || (ka == kb && a < b);
}

} // namespace

int CWpContainer::SpareSlots() {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr ? settings->system.wpContainerSlots : kDefaultSlots;
}

CWpContainer::CWpContainer(std::wstring name)
    : CZelTypedList<CWp>(std::move(name)), m_target(L"TargetData") {
    Reset();
}

CWpContainer::~CWpContainer() {
    FreeAll();
}

void CWpContainer::Reset() {
    m_labelScale = kDefaultLabelScale;
    m_mapRotation = 0.0;
    m_routes = nullptr;
    m_profile = nullptr;
    m_visibleCount = 0;
    m_modified = false;
    // The records go before the block their shared texts lie in.
    AllocSlots(SpareSlots());
    m_strings.reset();
}

void CWpContainer::FreeAll() {
    FreeSlots();
    m_strings.reset();
}

void CWpContainer::SetStrings(std::unique_ptr<CStrBuffer> strings) {
    m_strings = std::move(strings);
}

void CWpContainer::AllocSlots(int n, int /*growBy*/) {
    CZelList::RemoveAll();
    m_navIndex = kNavIndexAtEnd;
    m_pool.Reset(n, kMaxSlots);
    for (int i = 0; i < m_pool.Size(); ++i) {
        m_pool[i].flags &= ~CWp::kRouteOwned;
    }
    Changed();
}

CWp* CWpContainer::AddNew() {
    CWp* wp = HasFreeSlot() ? m_pool.Take() : nullptr;
    if (wp == nullptr) {
        Installed<WpMessages>::Get().ShowError(LoadStr(kFullPoolStringId, kFullPoolText));
        return nullptr;
    }
    CZelList::Add(wp);
    m_modified = true;
    Changed();
    return wp;
}

void CWpContainer::Release(CWp& wp) {
    // The texts of a free record are empty, also those that lay in the string block.
    wp.flags &= ~CWp::kSharedStrings;
    wp.FreeStrings();
}

void CWpContainer::RemoveAt(int index, int count) {
    if (index < 0 || count <= 0 || index >= GetCount() || count > GetCount() - index) {
        return;
    }
    for (int i = index; i < index + count; ++i) {
        if (CWp* wp = At(i)) {
            Release(*wp);
            m_pool.Free(*wp);
        }
    }
    CZelList::RemoveAt(index, count);
    m_modified = true;
    Changed();
}

void CWpContainer::RemoveAll() {
    if (GetCount() > 0) {
        RemoveAt(0, GetCount());
    }
}

void CWpContainer::SetSize(int n) {
    n = std::max(n, 0);
    if (n < GetCount()) {
        RemoveAt(n, GetCount() - n);
    }
}

CWp* CWpContainer::FindByName(std::wstring_view text) const {
    for (int i = 0; i < GetCount(); ++i) {
        CWp* wp = At(i);
        if (wp != nullptr && CStrList::EqualNoCase(wp->name.View(), text)) {
            return wp;
        }
    }
    return nullptr;
}

int CWpContainer::WrapIndex(int index, int step) const {
    const int count = GetCount();
    if (count == 0) {
        return 0;
    }
    const long long wrapped = (static_cast<long long>(index) + step) % count;
    return static_cast<int>(wrapped < 0 ? wrapped + count : wrapped);
}

void CWpContainer::SortByName() {
    Sort([](const CWp* a, const CWp* b) {
        return codec::CompareNoCaseUnicode(a->name.View(), b->name.View());
    });
}

void CWpContainer::SortByDistance(std::vector<int>& order) const {
    if (order.size() != static_cast<std::size_t>(m_pool.Size())) {
        order.resize(static_cast<std::size_t>(m_pool.Size()));
        std::iota(order.begin(), order.end(), 0);
    }
    const int count = GetCount();
    const auto valid = [count](int i) { return i >= 0 && i < count; };
    const auto end = std::stable_partition(order.begin(), order.end(), valid);

    // One look at each distance, so that the target thread rewriting them meanwhile cannot
    // change the order under the sort. Unknown distances count as the farthest.
    std::vector<double> key(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        key[static_cast<std::size_t>(i)] = DistanceKey(At(i));
    }
    std::sort(order.begin(), end, [&key](int a, int b) {
        return FartherFirst(key[static_cast<std::size_t>(a)], a, key[static_cast<std::size_t>(b)],
                            b);
    });
}

void CWpContainer::SortByDistance(const GeoRect& box, std::vector<int>& order) const {
    order.clear();
    Grid()->Inside(box, order);
    // One look at each distance, as in the whole sort.
    std::vector<std::pair<double, int>> keyed;
    keyed.reserve(order.size());
    for (const int i : order) {
        keyed.emplace_back(DistanceKey(At(i)), i);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return FartherFirst(a.first, a.second, b.first, b.second);
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        order[k] = keyed[k].second;
    }
}

void CWpContainer::IndexesInBox(const GeoRect& box, std::vector<int>& out) const {
    out.clear();
    Grid()->Inside(box, out);
    std::sort(out.begin(), out.end());
}

std::shared_ptr<const CWpGrid> CWpContainer::Grid() const {
    const std::uint64_t changes = GetChangeCount();
    const std::lock_guard lock(m_gridMx);
    // The count too: a reader appends records without telling each one.
    if (m_grid == nullptr || m_gridChanges != changes || m_grid->GetCount() != GetCount()) {
        std::vector<GeoPoint> positions(static_cast<std::size_t>(GetCount()),
                                        GeoPoint{UnknownValue, UnknownValue});
        for (int i = 0; i < GetCount(); ++i) {
            if (const CWp* wp = At(i)) {
                positions[static_cast<std::size_t>(i)] = GeoPoint{wp->lat, wp->lon};
            }
        }
        m_grid = std::make_shared<const CWpGrid>(positions);
        m_gridChanges = changes;
    }
    return m_grid;
}

int CWpContainer::FindNearest(double lon, double lat, double radius, bool airfieldsOnly) const {
    if (IsUnknown(lon) || IsUnknown(lat) || IsUnknown(radius)) {
        return -1;
    }
    const GeoPoint query{lat, lon};
    const double cosFactor = CosMeanLat(lat, lat);
    double best = radius * EarthRadiusInv;
    int found = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const CWp* wp = At(i);
        if (wp == nullptr || IsUnknown(wp->lat) || IsUnknown(wp->lon)) {
            continue;
        }
        if (airfieldsOnly && !IsAirfieldStyle(wp->style)) {
            continue;
        }
        const double d = AngularDistance(query, GeoPoint{wp->lat, wp->lon}, cosFactor);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

bool CWpContainer::AnyInBox(const GeoRect& box) const {
    for (int i = 0; i < GetCount(); ++i) {
        const CWp* wp = At(i);
        if (wp != nullptr && wp->lat >= box.south && wp->lat <= box.north && wp->lon >= box.west &&
            wp->lon <= box.east && !IsUnknown(wp->lat) && !IsUnknown(wp->lon)) {
            return true;
        }
    }
    return false;
}

bool CWpContainer::Inside(const CWp& wp, const GeoRect& box) const {
    return wp.lat > box.south && wp.lat < box.north && wp.lon > box.west && wp.lon < box.east;
}

void CWpContainer::UpdateNavValuesSliced(const TargetFix& fix) {
    UpdateNavValuesSliced(fix, GlidePolar::Live());
}

void CWpContainer::UpdateNavValuesSliced(const TargetFix& fix, const GlidePolar& polar) {
    const int count = GetCount();
    // An index beyond the list starts at its last entry; so does the -1 left by an empty list.
    if (m_navIndex >= count || m_navIndex < 0) {
        m_navIndex = count - 1;
    }
    const std::uint32_t start = plat::TickCount();
    while (m_navIndex >= 0) {
        if (MsSince(start) > kNavSliceMs) {
            return;
        }
        if (CWp* wp = At(m_navIndex)) {
            wp->UpdateNavValues(fix, polar);
        }
        --m_navIndex;
    }
    m_navIndex = count - 1;
}

void CWpContainer::SelectVisible(const GeoRect& box, const CMapProfile* profile, double scale,
                                 double rotation) {
    m_profile = profile;
    if (profile == nullptr) {
        return;
    }
    m_labelScale = scale < 0.0 ? profile->screenDist : scale;
    m_mapRotation = rotation;
    std::vector<int> inside;
    Grid()->Inside(box, inside);
    m_visibleCount = static_cast<int>(inside.size());
}

bool CWpContainer::CheckDeviceLimits() {
    WpMessages& messages = Installed<WpMessages>::Get();
    if (m_nameRules.maxWaypoints < GetCount()) {
        const std::wstring question =
            StrPrintf(L"Number of waypoints exceeded (%d, max=%d). Continue?", GetCount(),
                      m_nameRules.maxWaypoints);
        if (!messages.AskYesNo(question)) {
            return false;
        }
    }
    if (m_routes != nullptr) {
        if (m_nameRules.maxRoutes < m_routes->GetCount()) {
            const std::wstring question =
                StrPrintf(L"Number of routes exceeded (%d, max=%d). Continue?",
                          m_routes->GetCount(), m_nameRules.maxRoutes);
            if (!messages.AskYesNo(question)) {
                return false;
            }
        }
        for (int i = 0; i < m_routes->GetCount(); ++i) {
            const CRte* route = m_routes->At(i);
            if (route != nullptr && route->GetCount() > m_nameRules.maxRoutePoints) {
                const std::wstring question =
                    StrPrintf(L"Number of waypoints in route exceeded (%d, max=%d). Continue?",
                              route->GetCount(), m_nameRules.maxRoutePoints);
                if (!messages.AskYesNo(question)) {
                    return false;
                }
                break;
            }
        }
    }
    int answer = WpMessages::kYes;
    for (int i = 0; i < GetCount(); ++i) {
        if (CWp* wp = At(i)) {
            CheckDeviceName(m_nameRules, *wp, answer);
        }
        if (answer == WpMessages::kNoToAll) {
            return true;
        }
        if (answer == WpMessages::kCancel) {
            return false;
        }
    }
    return true;
}

void CWpContainer::CheckDeviceName(const CWpNameRules& rules, CWp& wp, int& answer) {
    CWpText& text = rules.useCode ? wp.code : wp.name;
    const std::wstring checked(text.View());
    const std::wstring candidate = DeviceNameCandidate(checked, rules);
    if (!CStrList::EqualNoCase(candidate, checked) &&
        (answer == WpMessages::kYes || answer == WpMessages::kNo)) {
        const std::wstring question = StrPrintf(
            L"Waypoint name '%s' doesn't meet required format.\rWould you like to change it to "
            L"'%s' ?",
            DoubleAmpersands(checked), DoubleAmpersands(candidate));
        answer = Installed<WpMessages>::Get().AskYesNoAll(question);
    }
    if ((answer == WpMessages::kYes || answer == WpMessages::kYesToAll) && candidate != checked) {
        wp.MakeOwnStrings();
        text.Assign(candidate);
    }
}
