#pragma once

#include "core/types/Color.h"
#include "core/types/ScreenRect.h"
#include "live/computer/Thermals.h"

#include <string>

class CFlightStat;
class CSettings;
class CTask;
namespace plat {
class DC;
}

// The statistics page that the map window shows in place of the map (page -1). The upper third
// shows the newest climbs of the flight as bars, each as high as the climb's height gain on a
// scale common to all of them and coloured after its average climb against the MacCready
// value, with the average of the newest four beside them. The lower part shows one of three
// statistics texts: the whole flight, the flown task, or the last "StatTime" seconds (the
// setting "StatPage", 0 to 2, picks which). Grey labels at its left and right edges name the
// texts that a tap on that half of the page turns to.
//
// Drawing runs on the user-interface thread. The climbs are read as one consistent copy; the
// task is read under "TaskCS".
class CMapStatisticsPage {
public:
    // Climbs shown as bars, and how many the average beside them covers.
    static constexpr int kMaxBars = 4;
    static constexpr int kAverageCount = 4;
    // Pixels the page keeps free at its left and right edges.
    static constexpr int kSideMargin = 8;
    static constexpr Color kLabelColor = 0x808080;
    static constexpr Color kBarOutline = 0x000000;
    static constexpr wchar_t kLeftMark = L'\u00AB';
    static constexpr wchar_t kRightMark = L'\u00BB';

    // The title of the lower part and the names of its neighbouring texts.
    struct Labels {
        std::wstring title;
        std::wstring left;
        std::wstring right;
    };

    // What the page shows, gathered before it is drawn.
    struct Content {
        ThermalRing climbs;
        double mc = 0.0; // MacCready value the bar colours compare with (m/s)
        Labels labels;
        std::wstring statistics; // CR LF between lines
    };

    // "StatPage" as a page of 0 (flight), 1 (task) or 2 (last minutes); every other value
    // wraps around, so -1 is page 2.
    static int NormalizePage(int statPage);
    // The title and side labels of a page; statTime in seconds, taskStarted whether the flown
    // task has been started.
    static Labels MakeLabels(int statPage, int statTime, bool taskStarted);

    // Gathers the content from the stores: the climbs from thermals, the figures from
    // flightStat, the task's statistics and state from task (under "TaskCS"), "StatPage",
    // "StatTime" and the MacCready value from settings. A missing store shows as no climbs or
    // unknown figures.
    static Content Gather(const CSettings& settings, const CThermals* thermals,
                          const CFlightStat* flightStat, const CTask* task);

    // Draws the content into rect on dc (the fonts from settings).
    static void Draw(plat::DC& dc, const ScreenRect& rect, const CSettings& settings,
                     const Content& content);

    // Gather and Draw in one.
    static void Fill(plat::DC& dc, const ScreenRect& rect, const CSettings& settings,
                     const CThermals* thermals, const CFlightStat* flightStat, const CTask* task);
    // Fill with the program's stores: "Settings", "Thermals", "FlightStat" and "Task"; nothing
    // without settings.
    static void Fill(plat::DC& dc, const ScreenRect& rect);

    // Where the bar of the k-th shown climb goes (0 the oldest shown), in a thermal box of
    // that rectangle: its left edge and width.
    static int BarLeft(const ScreenRect& box, int index);
    static int BarWidth(const ScreenRect& box);
};
