/*
 * Builds the info page in two steps: the aircraft state is first turned into a list of finished
 * texts, then the list is drawn from top to bottom. The drawing step knows nothing of the
 * aircraft; it measures each text to find where the next section starts. Both Fill overloads end
 * in that same pair of steps, the shorter one looking up the settings, reader kind and UTC offset
 * first. Nothing is kept between calls.
 */
#include "app/map/MapStatusPage.h"

#include "config/settings/Settings.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "core/gui/AppLinks.h"
#include "core/gui/FontHelpers.h"
#include "core/text/LoadStr.h"
#include "core/types/Unknown.h"
#include "live/state/PlaneData.h"
#include "live/state/PlaneTexts.h"
#include "platform/gui/draw/DC.h"

#include <algorithm>
#include <cmath>

namespace {

// A time of day (days, any whole days dropped) as the program shows times.
std::wstring TimeOfDay(double days) {
    if (!IsKnown(days)) {
        return L"---";
    }
    // Rounding down also brings negative values into the day: 0.05 shifted by -0.125 is -0.075,
    // which gives 0.925, or 22:12 of the day before.
    const double fraction = days - std::floor(days);
    const std::wstring text = FormatTime(fraction);
    return text.empty() ? L"---" : text;
}

} // namespace

std::wstring CMapStatusPage::FormatSunTimes(const CPlaneData& state, double utcOffset) {
    double sunrise = UnknownValue;
    double sunset = UnknownValue;
    // If time or position is missing, both values stay unknown and the text becomes "--- - ---".
    if (IsKnown(state.time) && IsKnown(state.latitude) && IsKnown(state.longitude)) {
        GetSunTimes(state.Position(), state.time, sunrise, sunset);
    }
    const double offset = IsKnown(utcOffset) ? utcOffset : 0.0;
    // An unknown time must skip the addition, since the marker plus an offset would no longer be
    // recognised as unknown.
    auto shifted = [&](double t) { return IsKnown(t) ? t + offset : UnknownValue; };
    return TimeOfDay(shifted(sunrise)) + L" - " + TimeOfDay(shifted(sunset));
}

std::vector<CMapStatusPage::Section> CMapStatusPage::MakeSections(const CPlaneData& state,
                                                                  int source, double utcOffset) {
    std::wstring status = FormatGpsStatus(state, source);
    if (const std::wstring letters = FormatDataFlags(state); !letters.empty()) {
        status += L", " + letters;
    }
    std::vector<Section> sections;
    sections.push_back({LoadStr(45223, L"Status"), std::move(status), FormatSatellites(state)});
    sections.push_back({LoadStr(45224, L"Position"), FormatPositionText(state), {}});
    sections.push_back({LoadStr(45225, L"Altitude"), FormatAltitudeLines(state), {}});
    sections.push_back({LoadStr(45509, L"Sunrise & Sunset"), FormatSunTimes(state, utcOffset), {}});
    return sections;
}

int CMapStatusPage::Draw(plat::DC& dc, const ScreenRect& rect, const CSettings* settings,
                         const std::vector<Section>& sections) {
    ScreenRect r = rect;
    r.left += kSideMargin;
    r.right -= kSideMargin;
    // Leaves before the DC is touched, so there is nothing to restore here.
    if (r.IsEmpty()) {
        return rect.top;
    }
    const plat::BkMode oldMode = dc.SetBkMode(plat::BkMode::Transparent);
    const plat::Font oldFont = dc.GetFont();
    const Color oldColor = dc.GetTextColor();
    for (const Section& section : sections) {
        // Only a section's start is checked against the bottom edge; the last one drawn may reach
        // below it.
        if (r.top >= r.bottom) {
            break;
        }
        DrawCaption(dc, r, section.caption);
        if (settings != nullptr) {
            settings->fonts.statSmall.Select(&dc);
        }
        // Measured after the font is selected, because the height depends on it.
        const int lineHeight = dc.GetTextExtent(L"Hg").cy;
        ScreenRect measure{r.left, r.top, r.right, r.top};
        dc.DrawText(section.text, measure, plat::DT_CALCRECT | plat::DT_NOPREFIX);
        // An empty text still takes one line: with a line height of 14 the next section starts 14
        // + 4 = 18 pixels further down.
        const int height = std::max(measure.Height(), lineHeight);
        ScreenRect text{r.left, r.top, r.right, r.top + height};
        dc.DrawText(section.text, text, plat::DT_NOPREFIX);
        if (!section.right.empty()) {
            // Shares the first line of the text just drawn and adds no height, so a long text on
            // the left could run into it.
            ScreenRect right{r.left, r.top, r.right, r.top + lineHeight};
            dc.DrawText(section.right, right,
                        plat::DT_RIGHT | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
        }
        r.top += height + kSectionGap;
    }
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
    dc.SetBkMode(oldMode);
    return r.top;
}

void CMapStatusPage::Fill(plat::DC& dc, const ScreenRect& rect, const CSettings* settings,
                          const CPlaneData& state, int source, double utcOffset) {
    Draw(dc, rect, settings, MakeSections(state, source, utcOffset));
}

void CMapStatusPage::Fill(plat::DC& dc, const ScreenRect& rect, const CPlaneData& state) {
    const CSettings* settings = GetAppSettings();
    // Without settings the sun times appear in UTC.
    Fill(dc, rect, settings, state, GetReaderKind(),
         settings != nullptr ? settings->utcOffset : 0.0);
}
