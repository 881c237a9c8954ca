/*
 * Builds and paints a statistics page: recent climbs as bars with their average in the top third,
 * and a block of text between two side labels below. Fill runs Gather and then Draw. Gather reads
 * the live objects and settings into a Content, picking text and labels by page number, and Draw
 * paints from that Content, the settings and the current units. Missing live objects lead to
 * default content, so the page can still be drawn.
 */
#include "app/map/MapStatisticsPage.h"

#include "config/glide/GliderPolar.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/gui/FontHelpers.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/types/Unknown.h"
#include "live/computer/FlightStat.h"
#include "live/computer/FlownTaskStatistics.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "platform/gui/draw/DC.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixels between the bars and their labels, and between a side label and the text.
constexpr int kGap = 2;
constexpr int kLabelGap = 6;

// The lower and upper altitude of a climb (a climb that lost height spans the same range);
// false when either altitude is unknown.
bool ClimbRange(const ThermalEntry& climb, double& low, double& high) {
    const double a = climb.entryAltitude;
    const double b = climb.exitAltitude;
    if (!IsKnown(a) || !IsKnown(b)) {
        return false;
    }
    low = std::min(a, b);
    high = std::max(a, b);
    return true;
}

// Runs over the climbs twice: first to find the altitude range they share, then to draw each bar
// on that common scale, so the bars can be compared in height and position.
void DrawThermalBox(plat::DC& dc, ScreenRect box, const CSettings& settings,
                    const CMapStatisticsPage::Content& content) {
    const int width = box.Width();
    DrawCaption(dc, box, LoadStr(45221, L"Thermals"));
    settings.fonts.statSmall.Select(&dc);
    // Measured right after the small font is selected, because the extent depends on the current
    // font. The bar area gives up this height plus two gaps.
    const int labelHeight = dc.GetTextExtent(L"Hg").cy;
    const ScreenRect bars{box.left, box.top + kGap, box.right, box.bottom - labelHeight - kGap};

    // The shown climbs, oldest first, so that the newest stands nearest to the average.
    const int shown = std::clamp(content.climbs.count, 0, CMapStatisticsPage::kMaxBars);
    double low = 0.0;
    double high = 0.0;
    bool anyRange = false;
    for (int k = 0; k < shown; ++k) {
        double a = 0.0;
        double b = 0.0;
        if (const ThermalEntry* climb = content.climbs.Newest(k);
            climb != nullptr && ClimbRange(*climb, a, b)) {
            // The first known range sets both limits. Comparing with the initial 0.0 instead would
            // stretch the scale down to altitude zero and flatten the bars.
            low = anyRange ? std::min(low, a) : a;
            high = anyRange ? std::max(high, b) : b;
            anyRange = true;
        }
    }
    // With no known range or only level climbs the span would be 0; 1.0 keeps the division in yOf
    // valid.
    const double span = high - low > 0.0 ? high - low : 1.0;
    const int barHeight = std::max(bars.Height(), 0);
    // Screen y grows downwards, so altitude is subtracted from the bottom. With low 500, high 1500
    // and a bar height of 100, altitude 1000 lies 50 pixels above the bottom.
    auto yOf = [&](double altitude) {
        return bars.bottom - static_cast<int>(std::lround((altitude - low) / span * barHeight));
    };

    const plat::Pen oldPen =
        dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, CMapStatisticsPage::kBarOutline});
    // Saved before the loop, which selects a new brush for each bar; both old objects go back once
    // the bars are done.
    const plat::Brush oldBrush = dc.GetBrush();
    const int barWidth = CMapStatisticsPage::BarWidth(box);
    for (int i = 0; i < shown; ++i) {
        // Newest counts back from the latest climb. With four shown, slot 0 takes Newest(3) and
        // slot 3 takes Newest(0). A null entry leaves its slot empty, and the others keep their
        // places.
        const ThermalEntry* climb = content.climbs.Newest(shown - 1 - i);
        if (climb == nullptr) {
            continue;
        }
        const int left = CMapStatisticsPage::BarLeft(box, i);
        double a = 0.0;
        double b = 0.0;
        // A climb with an unknown altitude gets no bar, but its label with the average climb is
        // still drawn below.
        if (barHeight > 0 && ClimbRange(*climb, a, b)) {
            // A climb without height gain still shows as a thin bar.
            const int bottom = yOf(a);
            const int top = std::min(yOf(b), bottom - 2);
            dc.SelectBrush(
                plat::Brush::Solid(WorkingPolar::ClimbColor(climb->averageClimb, content.mc)));
            dc.Rectangle(ScreenRect{left, top, left + barWidth, bottom});
        }
        // Wider than the bar by kLabelGap on both sides, which keeps the text centred under it.
        ScreenRect label{left - kLabelGap, bars.bottom + kGap, left + barWidth + kLabelGap,
                         bars.bottom + kGap + labelHeight};
        dc.DrawText(FormatVario(L"%.1f", climb->averageClimb, false), label,
                    plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_NOCLIP);
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);

    // The average of the newest climbs, centred at five sixths of the width.
    const int centre = box.left + width * 5 / 6;
    const int half = std::max(width / 6, 1);
    settings.fonts.statLarge.Select(&dc);
    const int largeHeight = dc.GetTextExtent(L"Hg").cy;
    // Centres the large figure and the unit line below it as one block. In a box too low for both,
    // the block starts at the top edge and does not move above it.
    const int top = box.top + std::max((box.Height() - largeHeight - labelHeight) / 2, 0);
    ScreenRect average{centre - half, top, centre + half, top + largeHeight};
    dc.DrawText(
        FormatVario(L"%.1f", content.climbs.AverageClimb(CMapStatisticsPage::kAverageCount), false),
        average, plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_NOCLIP);
    settings.fonts.statSmall.Select(&dc);
    ScreenRect unit{centre - half, average.bottom, centre + half, average.bottom + labelHeight};
    dc.DrawText(Units()->vario.name, unit,
                plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_NOCLIP);
}

void DrawStatistics(plat::DC& dc, ScreenRect area, const CSettings& settings,
                    const CMapStatisticsPage::Content& content) {
    DrawCaption(dc, area, content.labels.title);
    if (area.IsEmpty()) {
        return;
    }
    settings.fonts.statSmall.Select(&dc);
    dc.SetTextColor(CMapStatisticsPage::kLabelColor);
    const std::wstring left = CMapStatisticsPage::kLeftMark + content.labels.left;
    const std::wstring right = content.labels.right + CMapStatisticsPage::kRightMark;
    constexpr unsigned kLabelFormat = plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX;
    ScreenRect box = area;
    dc.DrawText(left, box, kLabelFormat | plat::DT_LEFT);
    box = area;
    dc.DrawText(right, box, kLabelFormat | plat::DT_RIGHT);
    // Both widths have to be measured while the small font that drew the labels is still selected.
    const int leftWidth = dc.GetTextExtent(left).cx;
    const int rightWidth = dc.GetTextExtent(right).cx;

    // The text as one block, centred between the labels where it fits there, else across the
    // whole width.
    settings.fonts.statSmall.Select(&dc);
    // DT_CALCRECT draws nothing and writes the needed size back into the rectangle, which starts
    // with the full width and no height.
    ScreenRect measure{0, 0, area.Width(), 0};
    dc.DrawText(content.statistics, measure, plat::DT_CALCRECT | plat::DT_NOPREFIX);
    const int textWidth = measure.Width();
    const int textHeight = measure.Height();
    const int freeLeft = area.left + leftWidth + kLabelGap;
    const int freeRight = area.right - rightWidth - kLabelGap;
    int x = area.left + std::max((area.Width() - textWidth) / 2, 0);
    // In an area from 0 to 300 with labels 50 and 40 wide, the free part runs from 56 to 254. A
    // text 100 wide then starts at 56 + 49 = 105, while one 250 wide does not fit and starts at
    // 25. Labels that leave no free room also end in the second case.
    if (textWidth <= freeRight - freeLeft) {
        x = freeLeft + (freeRight - freeLeft - textWidth) / 2;
    }
    // A text taller than the area starts at its top, so its first lines stay visible.
    const int y = area.top + std::max((area.Height() - textHeight) / 2, 0);
    ScreenRect text{x, y, x + textWidth, y + textHeight};
    dc.DrawText(content.statistics, text, plat::DT_NOPREFIX | plat::DT_NOCLIP);
}

} // namespace

int CMapStatisticsPage::NormalizePage(int statPage) {
    // The remainder of a negative number is negative in C++, hence the added 3: -1 becomes 2 and 4
    // becomes 1. Stepping back from the first page therefore reaches the last.
    return (statPage % 3 + 3) % 3;
}

CMapStatisticsPage::Labels CMapStatisticsPage::MakeLabels(int statPage, int statTime,
                                                          bool taskStarted) {
    // Whole minutes, rounded down: a statTime of 1799 seconds shows 29.
    const int minutes = statTime / 60;
    const std::wstring recent = StrPrintf(LoadStr(45489, L"%d mins."), minutes);
    const std::wstring task = LoadStr(45505, L"Task");
    const std::wstring flight = LoadStr(45488, L"Flight");
    // The left label names the page before this one and the right label the page after it, going
    // round in a circle. Page 0 has the recent minutes (2) on the left and the task (1) on the
    // right. A changed page order has to be carried through all three cases and Gather.
    switch (NormalizePage(statPage)) {
    case 0:
        return Labels{LoadStr(45222, L"Flight statistics"), recent, task};
    case 1:
        return Labels{LoadStr(45338, L"Task statistics"), flight, recent};
    default: {
        std::wstring title = StrPrintf(LoadStr(45479, L"Last %d minutes statistics"), minutes);
        if (taskStarted) {
            title += L" (" + LoadStr(45503, L"On Task") + L")";
        }
        return Labels{std::move(title), task, flight};
    }
    }
}

CMapStatisticsPage::Content CMapStatisticsPage::Gather(const CSettings& settings,
                                                       const CThermals* thermals,
                                                       const CFlightStat* flightStat,
                                                       const CTask* task) {
    Content content;
    if (thermals != nullptr) {
        // One snapshot serves the scale, the bars and the average, so they describe the same set
        // of climbs.
        content.climbs = thermals->Snapshot();
    }
    content.mc = settings.flightProps.mc;
    const int page = NormalizePage(settings.system.statPage);
    bool started = false;
    switch (page) {
    case 0:
        content.statistics = flightStat != nullptr
                                 ? flightStat->GetFlightStatistics()
                                 : CFlightStat::FormatStatistics(FlightStatValues{});
        break;
    case 1:
        content.statistics = task != nullptr ? task->GetStatisticsText()
                                             : CFlightStat::FormatStatistics(FlightStatValues{});
        break;
    default:
        if (task != nullptr) {
            // The task must not move on between its state and the figures bounded by it.
            CTaskLock lock;
            started = task->IsStarted();
            // Built from the task while the lock is held and declared after it, so it is destroyed
            // before the lock is released.
            const CFlownTaskStatistics flown(*task);
            content.statistics = flightStat != nullptr
                                     ? flightStat->GetRecentStatistics(&flown)
                                     : CFlightStat::FormatStatistics(FlightStatValues{});
        } else {
            // Without a task the recent figures are requested with no task bounds, and started
            // stays false, so the title gets no task suffix.
            content.statistics = flightStat != nullptr
                                     ? flightStat->GetRecentStatistics(nullptr)
                                     : CFlightStat::FormatStatistics(FlightStatValues{});
        }
        break;
    }
    // Comes after the switch because started is only settled there.
    content.labels = MakeLabels(page, settings.system.statTime, started);
    return content;
}

void CMapStatisticsPage::Draw(plat::DC& dc, const ScreenRect& rect, const CSettings& settings,
                              const Content& content) {
    ScreenRect r = rect;
    r.left += kSideMargin;
    r.right -= kSideMargin;
    // Leaves before anything in the device context has changed, so there is nothing to restore.
    if (r.IsEmpty()) {
        return;
    }
    const plat::BkMode oldMode = dc.SetBkMode(plat::BkMode::Transparent);
    // The two drawing helpers select fonts and set the text colour without putting them back; Draw
    // restores these for both of them.
    const plat::Font oldFont = dc.GetFont();
    const Color oldColor = dc.GetTextColor();
    // Pixels lost in the division go to the lower part: a height of 200 splits into 66 and 134.
    const int third = r.top + r.Height() / 3;
    DrawThermalBox(dc, ScreenRect{r.left, r.top, r.right, third}, settings, content);
    DrawStatistics(dc, ScreenRect{r.left, third, r.right, r.bottom}, settings, content);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
    dc.SetBkMode(oldMode);
}

void CMapStatisticsPage::Fill(plat::DC& dc, const ScreenRect& rect, const CSettings& settings,
                              const CThermals* thermals, const CFlightStat* flightStat,
                              const CTask* task) {
    Draw(dc, rect, settings, Gather(settings, thermals, flightStat, task));
}

void CMapStatisticsPage::Fill(plat::DC& dc, const ScreenRect& rect) {
    const CSettings* settings = GetAppSettings();
    // Settings are dereferenced below and so must exist. The other three may be null, as Gather
    // checks each before use.
    if (settings == nullptr) {
        return;
    }
    Fill(dc, rect, *settings, FindGlobal<CThermals>(L"Thermals"),
         FindGlobal<CFlightStat>(L"FlightStat"), FindGlobal<CTask>(L"Task"));
}

int CMapStatisticsPage::BarLeft(const ScreenRect& box, int index) {
    // Six slots span the box. Multiplying first keeps rounding errors from adding up: at width 100
    // slot 3 starts at 50, not at 3 * 16 = 48.
    return box.left + index * box.Width() / 6;
}

int CMapStatisticsPage::BarWidth(const ScreenRect& box) {
    // Has to be seen together with the slot width in BarLeft. A box 240 wide gives bars of 35 in
    // slots of 40; at 120 both are 20 and the gap between bars is gone.
    return box.Width() / 8 + 5;
}
