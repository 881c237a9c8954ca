#pragma once

#include "ui/TimeoutDialog.h"
#include "ui/base/DateTimeEdit.h"
#include "ui/base/SlideStrip.h"

#include <cstdint>

class CPlaneData;

// The moment of the flight from which soaring counts (template 227), with the altitude the
// glider had then. The time is typed or moved on the finger-scroll strip: a sideways stroke
// steps by minutes (lines) or hours (pages); a quick series in one direction steps 10 times
// as far after eleven steps and 30 times after thirty.
//
// The time shown is never before the takeoff nor after "now" (the fix time of the aircraft
// state); OK with a time outside sets the field to the nearer bound and keeps the dialog
// open. OK with a time inside stores it as the soaring begin and ends with 1; the caller
// resets the flight optimisation then. Cancel and the time-out end with 2. A stroke on the
// strip counts as input for the time-out. Without a stored soaring begin the dialog opens at
// the takeoff; without a known takeoff (then there is no lower bound) at the fix time.
//
// Times are OLE dates in UTC inside; the field shows local time (UTC + the settings' offset).
class CDlgSoaringBeginTime : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 227;
    static constexpr int kTimeId = 1215;
    static constexpr int kStripId = 1217;
    static constexpr int kAltitudeId = 1223;
    static constexpr int kStoredAltitudeId = 1224;
    static constexpr int kStoredTimeId = 1225;
    // Strip moves of one code closer than this count as one series.
    static constexpr std::uint32_t kRepeatMs = 1000;

    // plane: the map window's aircraft state (null: no map window, no upper bound). It must
    // outlive the dialog.
    CDlgSoaringBeginTime(plat::Window* parent, const CPlaneData* plane);
    ~CDlgSoaringBeginTime() override;

    // The field's time as stored on OK (UTC); false when the text does not read.
    bool GetShownTime(double& utc) const;
    // Shows the time `utc`, kept inside takeoff .. now, and its altitude.
    void ShowTime(double utc);

    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

private:
    // One scroll step of the strip (SB_LINEUP .. SB_PAGEDOWN).
    void OnStrip(unsigned code);
    double UtcOffset() const;
    // The aircraft state's fix time ("now"); unknown without one.
    double FixTime() const;
    // utc kept inside takeoff .. now (a bound that is not known does not count).
    double Bounded(double utc) const;

    const CPlaneData* m_plane;
    CDateTimeEdit m_time;
    CSlideStrip m_strip;
    double m_minute;
    unsigned m_lastScrollCode = ~0U;
    std::uint32_t m_lastScrollTick = 0;
    int m_repeat = 0;
};
