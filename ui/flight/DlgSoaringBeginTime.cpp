/*
 * Lets the pilot pick one moment of the flight and keeps the candidate time in the edit field
 * itself: ShowTime writes it there and GetShownTime reads it back, so strip strokes, typed text
 * and OK work on the same value. Times are UTC everywhere but in that field, and only these two
 * methods convert. Whatever ShowTime displays has first passed through Bounded, while typed text
 * stays unchecked until OnOK compares it with both bounds. The result leaves the dialog through
 * SetSoaringBegin alone.
 */
#include "ui/flight/DlgSoaringBeginTime.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/text/Format.h"
#include "core/types/Unknown.h"
#include "live/computer/FlightStat.h"
#include "live/computer/HistBuf.h"
#include "live/computer/SoaringBegin.h"
#include "live/state/PlaneData.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/os/Clock.h"

#include <QFont>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

using D = CDlgSoaringBeginTime;

constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Altitude:", DlgRect(4, 4, 44, 10), 0},
    {ControlKind::Static, D::kAltitudeId, 0, nullptr, DlgRect(50, 4, 81, 10), 0},
    {ControlKind::Edit, D::kTimeId, 0, nullptr, DlgRect(4, 16, 127, 24), plat::kCtlCenter},
    {ControlKind::ListView, D::kStripId, 0, L"Slide", DlgRect(4, 44, 127, 22), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Drag on slider to select different soaring time",
     DlgRect(4, 68, 127, 20), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Current soaring begin", DlgRect(2, 92, 131, 48), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Altitude:", DlgRect(8, 106, 40, 10), 0},
    {ControlKind::Static, D::kStoredAltitudeId, 0, nullptr, DlgRect(50, 106, 79, 10), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Time:", DlgRect(8, 122, 40, 10), 0},
    {ControlKind::Static, D::kStoredTimeId, 0, nullptr, DlgRect(50, 122, 79, 10), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Soaring begin time", 135, 145,
                                         kControls};

// Times closer than this (about a millisecond) are the same time.
constexpr double kSameTime = 1e-8;
// Times count in days, so a second is 1/86400, roughly 1.16e-5 and well above kSameTime.
constexpr double kOneSecond = 1.0 / 86400.0;

// A strip series steps 10 times as far after this many steps, 30 times after kFastAfter.
constexpr int kMediumAfter = 10;
constexpr int kFastAfter = 30;
constexpr int kMediumFactor = 10;
constexpr int kFastFactor = 30;
constexpr int kMinutesPerPage = 60;

// A copy of the font scaled in height (the width follows the face) by num / den.
QFont ScaledFont(QFont font, int num, int den) {
    // A QFont is sized either in pixels or in points and reports -1 for the other, so the one in
    // use is scaled. Integer division could reach 0 pixels, which Qt refuses, hence the minimum of
    // 1.
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, font.pixelSize() * num / den));
    } else if (font.pointSizeF() > 0.0) {
        font.setPointSizeF(font.pointSizeF() * num / den);
    }
    return font;
}

// Rejects the unknown marker as well as NaN and infinity, so the comparisons with bounds below are
// meaningful.
bool IsTime(double t) {
    return IsKnown(t) && std::isfinite(t);
}

} // namespace

int CDlgSoaringBeginTime::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// RegisterTemplate runs while the base class argument is evaluated, so the template is registered
// before the base constructor receives its id.
CDlgSoaringBeginTime::CDlgSoaringBeginTime(plat::Window* parent, const CPlaneData* plane)
    : CTimeoutDialog(RegisterTemplate(), parent, L"soaringbegintime"), m_plane(plane),
      m_minute(TimeFromHms(0, 1, 0, 0)) {
    SetFullScreen(false);
}

CDlgSoaringBeginTime::~CDlgSoaringBeginTime() {
    Destroy();
}

// Falls back to 0, which makes the field show UTC, when there are no settings or the offset is not
// finite.
double CDlgSoaringBeginTime::UtcOffset() const {
    const CSettings* settings = GetAppSettings();
    return settings != nullptr && std::isfinite(settings->utcOffset) ? settings->utcOffset : 0.0;
}

// Read from the aircraft state at each call, so the upper bound moves on with new fixes while the
// dialog is open.
double CDlgSoaringBeginTime::FixTime() const {
    return m_plane != nullptr && IsTime(m_plane->time) ? m_plane->time : UnknownValue;
}

double CDlgSoaringBeginTime::Bounded(double utc) const {
    const double takeoff = GetTakeoffTime();
    if (IsTime(takeoff) && utc < takeoff) {
        utc = takeoff;
    }
    // The upper bound is applied last and wins if the takeoff should lie after the fix time. A
    // time less than kSameTime past the fix is left as it is.
    const double now = FixTime();
    if (IsKnown(now) && utc >= now + kSameTime) {
        utc = now;
    }
    return utc;
}

void CDlgSoaringBeginTime::ShowTime(double utc) {
    const double u = Bounded(utc);
    m_time.SetValue(u + UtcOffset());
    std::wstring altitude;
    if (const auto* history = FindGlobal<CHistBuf>(L"HistBuf")) {
        // A time read back from the field's text may lie a rounding below the sample it
        // names.
        const std::int32_t index = history->FindByTime(u + kSameTime);
        HistSample sample;
        // The altitude text stays empty when the lookup gives a negative index or the last one, or
        // when the sample can't be read.
        if (index >= 0 && index < history->GetCount() - 1 && history->GetSample(index, sample)) {
            altitude = FormatAltitude(L"%.0f", SampleValue(sample.altitude), true);
        }
    }
    SetItemText(kAltitudeId, altitude);
}

// The inverse of the conversion in ShowTime. When the text does not read, utc keeps the caller's
// value.
bool CDlgSoaringBeginTime::GetShownTime(double& utc) const {
    double local = 0.0;
    if (!m_time.GetValue(local)) {
        return false;
    }
    utc = local - UtcOffset();
    return true;
}

bool CDlgSoaringBeginTime::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    m_time.SubclassDlgItem(kTimeId, *this);
    if (QLineEdit* edit = m_time.Edit()) {
        edit->setFont(ScaledFont(edit->font(), 9, 4));
    }
    // Both controls are attached before the first ShowTime, which writes through m_time.
    m_strip.SubclassDlgItem(kStripId, *this);

    double start = HasSoaringBegin() ? GetSoaringBegin() : GetTakeoffTime();
    // Neither a soaring begin nor a takeoff known: the newest fix, else the clock.
    if (!IsTime(start)) {
        start = FixTime();
    }
    if (!IsTime(start)) {
        start = NowUtc();
    }
    ShowTime(start);
    // Copied from the fields just filled, so the group shows the start value after bounding, also
    // when no soaring begin was stored.
    SetItemText(kStoredTimeId, GetItemText(kTimeId));
    SetItemText(kStoredAltitudeId, GetItemText(kAltitudeId));
    return true;
}

void CDlgSoaringBeginTime::OnStrip(unsigned code) {
    // Only the line and page codes, 0 to 3, move the time; thumb and end-of-scroll codes are
    // dropped.
    if (code > plat::SB_PAGEDOWN) {
        return;
    }
    double utc = 0.0;
    if (!GetShownTime(utc)) {
        return;
    }
    const std::uint32_t now = plat::TickCount();
    // Each stroke is measured against the one before it, not against the first, so a series lasts
    // as long as no gap reaches kRepeatMs. The initial code ~0U matches no stroke, so the first
    // one starts at 0.
    if (code == m_lastScrollCode && TickDiff(m_lastScrollTick, now) < kRepeatMs) {
        ++m_repeat;
    } else {
        m_repeat = 0;
    }
    m_lastScrollCode = code;
    m_lastScrollTick = now;

    int factor = 1;
    // m_repeat is 0 on the first stroke, so the 12th is the first to count tenfold and the 32nd
    // the first to count thirtyfold.
    if (m_repeat > kFastAfter) {
        factor = kFastFactor;
    } else if (m_repeat > kMediumAfter) {
        factor = kMediumFactor;
    }
    const bool page = code == plat::SB_PAGEUP || code == plat::SB_PAGEDOWN;
    const bool forward = code == plat::SB_LINEDOWN || code == plat::SB_PAGEDOWN;
    // A page stroke that is 12th in its series moves 10 * 60 minutes, ten hours; ShowTime then
    // cuts the result to the bounds.
    const double step = factor * (page ? kMinutesPerPage : 1) * m_minute;
    ShowTime(forward ? utc + step : utc - step);
}

plat::LResult CDlgSoaringBeginTime::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                              plat::LParam lParam) {
    if (msg == plat::WM_VSCROLL) {
        TouchActivity(); // a stroke on the strip is the pilot at work
        OnStrip(plat::LowWord(wParam));
        return 0;
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}

void CDlgSoaringBeginTime::OnOK() {
    double utc = 0.0;
    if (!GetShownTime(utc)) {
        GotoDlgCtrl(kTimeId);
        return;
    }
    const double now = FixTime();
    const double takeoff = GetTakeoffTime();
    // The field shows whole seconds: a takeoff between two of them (an interpolated fix) reads
    // back up to a second early, and would never be taken.
    if (IsTime(takeoff) && utc < takeoff && takeoff - utc < kOneSecond) {
        utc = takeoff;
    }
    // An unknown bound passes its test. Both tests allow kSameTime, so a bound that went through
    // the field's text and back is still accepted.
    const bool notAfterNow = !IsKnown(now) || utc < now + kSameTime;
    const bool notBeforeTakeoff = !IsTime(takeoff) || !(utc + kSameTime < takeoff);
    if (notAfterNow && notBeforeTakeoff) {
        SetSoaringBegin(utc);
        EndDialog(plat::IDOK);
        return;
    }
    // The nearer bound, for the pilot to look at before pressing OK again.
    ShowTime(utc);
}
