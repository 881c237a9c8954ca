#pragma once

#include "live/state/PlaneData.h"
#include "ui/TimeoutDialog.h"

#include <cstdint>
#include <functional>

struct AirspaceRecord;

// Tells the pilot which airspace the glider is approaching or inside, its limits and the
// glider's distances to it, and switches the warning for it off for the rest of the day, an
// hour or the settings' number of minutes (template 215). The map window plays the looped
// alarm while it is open and stops it when DoModal returns, so every way out returns: a
// choice, Enter/OK (1), Cancel (2) or closing by itself (1) once the glider is outside the
// airspace, its warning mark is gone and no input has come for kAutoCloseMs.
//
// The airspace is held by its index and looked up again on every check, so a store that
// changed under the dialog shows nothing instead of a stale record. User-interface thread.
class CDlgAirspaceWarning : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 215;
    static constexpr int kNameId = 1182;
    static constexpr int kClassId = 1183;
    static constexpr int kTypeId = 1184;
    static constexpr int kUpperRefId = 1185;
    static constexpr int kUpperAltId = 1191;
    static constexpr int kLowerRefId = 1186;
    static constexpr int kLowerAltId = 1188;
    static constexpr int kHorzDistId = 1187;
    static constexpr int kVertDistId = 1189;
    static constexpr int kAltitudeId = 1192;
    static constexpr int kTodayId = 1190;
    static constexpr int kHourId = 1083;
    static constexpr int kMinutesId = 1085;
    static constexpr std::uint32_t kAutoCloseMs = 3000;
    static constexpr std::int32_t kHourSeconds = 3600;

    explicit CDlgAirspaceWarning(plat::Window* parent);
    ~CDlgAirspaceWarning() override;

    // The airspace of "AirspaceContainer" at index (below 0 or outside the store: none) and
    // the aircraft state to measure from.
    void SetAirspace(int index, const CPlaneData& plane);
    // Gives the map window's current aircraft state on each 100 ms check; false: no map window.
    void SetPlaneSource(std::function<bool(CPlaneData&)> source);

    // The shown record (null for none) and whether the glider was inside it at the last fill.
    const AirspaceRecord* GetShownRecord() const;
    bool IsInside() const { return m_inside; }
    const CPlaneData& PlaneData() const { return m_plane; }

    // The 100 ms check (the frame's tick): activation to the main frame, new figures, closing
    // by itself, then the base's time-out check.
    void CheckTimeout(std::uintptr_t timerId) override;

    static int RegisterTemplate();

    bool PreTranslateMessage(const plat::Message& msg) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void Fill(bool full);
    void Deactivate(std::int32_t seconds);
    void Close();

    int m_index = -1;
    // The last key or tap, for closing by itself (the base keeps its own for the time-out).
    std::uint32_t m_lastInput = 0;
    // IDOK is on its way; OK has run: neither is done twice.
    bool m_closing = false;
    bool m_ended = false;
    CPlaneData m_plane;
    bool m_inside = false;
    std::function<bool(CPlaneData&)> m_planeSource;
};
