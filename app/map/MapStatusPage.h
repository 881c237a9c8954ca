#pragma once

#include "core/types/ScreenRect.h"

#include <string>
#include <vector>

class CPlaneData;
class CSettings;
namespace plat {
class DC;
}

// The info page that the map window shows in place of the map (page -2): the position
// source's status, the position with the local time and team code, the altitudes, and the
// day's sunrise and sunset at the aircraft. Each section has a caption with a line under it
// and starts a few pixels below the previous one.
//
// Drawing runs on the user-interface thread, from the aircraft state the map window holds.
class CMapStatusPage {
public:
    // Pixels the page keeps free at its left and right edges, and between two sections.
    static constexpr int kSideMargin = 8;
    static constexpr int kSectionGap = 4;

    // One section as it is drawn: its caption, its text (CR LF between lines) and, for the
    // status, a text at the right end of its one line.
    struct Section {
        std::wstring caption;
        std::wstring text;
        std::wstring right;
    };

    // The four sections for an aircraft state: source is the position source (PositionSource,
    // 0 counts as serial), utcOffset the offset in use (days) that the sun times are shown in.
    static std::vector<Section> MakeSections(const CPlaneData& state, int source, double utcOffset);
    // "<sunrise> - <sunset>" at the aircraft's position on the day of its time, each as the
    // time of day shifted by utcOffset, "---" where it is unknown.
    static std::wstring FormatSunTimes(const CPlaneData& state, double utcOffset);

    // Draws the sections into rect on dc, the texts in the settings' small statistics font
    // (the default font without settings). Returns the top of the space left below the last.
    static int Draw(plat::DC& dc, const ScreenRect& rect, const CSettings* settings,
                    const std::vector<Section>& sections);

    // MakeSections and Draw in one.
    static void Fill(plat::DC& dc, const ScreenRect& rect, const CSettings* settings,
                     const CPlaneData& state, int source, double utcOffset);
    // Fill with the live settings ("Settings", their UTC offset in use) and the reader
    // thread's position source.
    static void Fill(plat::DC& dc, const ScreenRect& rect, const CPlaneData& state);
};
