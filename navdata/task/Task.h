#pragma once

#include "core/base/ZelBase.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"
#include "navdata/target/HistoryPoint.h"
#include "navdata/task/TaskFix.h"
#include "navdata/task/TaskOptions.h"
#include "navdata/task/TaskPoint.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CBinArchive;
struct CDeclaration;
class CMapProfile;
class CMapProjection;
class CRte;
class CWpContainer;
namespace plat {
class DC;
}
struct GlidePolar;

// A soaring task: an ordered list of task points from the start over the turnpoints to the
// finish, with a takeoff and a landing point of its own, the task options, the leg and task
// distances, a classification text ("300km-FAItr.(300km)") and the navigation state of the
// flight. The program has two: "Task", the task being flown, which the target thread navigates
// for every fix, and "EditTask", the copy that the task dialogs and the map's task editing
// change and that replaces "Task" (CopyFrom) when the pilot accepts it.
//
// The points live in an array of GetCapacity() points, of which the first GetCount() are in
// use; it grows by doubling from 10 and never shrinks. A pointer to a point (a target's
// source, the result of AddPoint) stays valid only until the array grows or points move
// (AddPoint, InsertPoint, RemovePoint, Reverse, SetCapacity, CopyFrom).
//
// Threads: "TaskCS" (CTaskLock) guards "Task". Every operation of the task takes it for its
// own duration; whoever reads or writes points and fields of "Task" directly while the worker
// threads run holds a CTaskLock around that (the target thread around each navigation step,
// the user-interface thread around an edit made of several calls). "EditTask" belongs to the
// user-interface thread; its operations take the lock too, which costs nothing but a short
// wait while the target thread navigates.
class CTask : public CZelBase {
public:
    static constexpr int kInitialCapacity = 10;
    // The most points a task can hold: a declaration or a recovery file asking for more is
    // refused rather than followed into an allocation of any size.
    static constexpr int kMaxCapacity = 1280;
    // A five-point task is a triangle only when its start lies this near its finish (metres).
    static constexpr double kClosedTriangle = 10.0;

    explicit CTask(std::wstring name);
    ~CTask() override;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // No points in use, no assigned area selected, no turn sum.
    void ResetLegState();
    // Grows the array to n points (kept points keep their contents and zones); n < 1 empties
    // it. A smaller positive n, one above kMaxCapacity, or no memory change nothing else.
    // Clears the selected area. Returns the capacity.
    int SetCapacity(int n);
    int GetCapacity() const { return m_capacity; }
    int GetCount() const { return m_count; }
    // Point index, 0 .. GetCount() - 1; null outside.
    CTaskPoint* GetPoint(int index);
    const CTaskPoint* GetPoint(int index) const;

    // A reset point appended, the array grown when full (to twice its size, at least 10);
    // recalculated when asked. Null when the array cannot grow.
    CTaskPoint* AddPoint(bool recalculate);
    // A reset point at index, the points from there on moved up by one. index == count
    // appends without recalculation; outside 0 .. count, or with a full array, null. The
    // caller recalculates.
    CTaskPoint* InsertPoint(int index);
    // Removes point index (ignored outside the points), the later points moving down; no
    // recalculation. Returns the count.
    int RemovePoint(int index);
    // Links every point, the takeoff and the landing to the nearest waypoint within 50 m of
    // its zone centre (none without a container): after waypoints were loaded.
    void LinkWaypoints(CWpContainer* container);

    // Every point, the takeoff and the landing reset; no points; recalculated.
    void Clear();
    // Every point reset; no points; recalculated. The takeoff and landing stay.
    void ClearPoints();
    // The points in reverse order: the start keeps its zone's shape (the zone moving with it
    // to the new start's position), the new finish gets a zone of the defaults, the points
    // between swap with their zones. Recalculated.
    void Reverse();
    // Kinds, zones (defaults, orientation, assigned-area targets), legs, distances, elevations,
    // auto-names and the classification. Every edit ends with it.
    void Recalculate();
    // The whole task of other with its navigation state, under "TaskCS". Not copied: the
    // sound block, the notice and the selected area.
    void CopyFrom(const CTask& other);
    // The task of a stored route: its name and options, and a point for every position
    // between the route's takeoff and landing that holds a point (the point's name, position
    // and elevation; a waypoint of the list stays linked), with a copy of the route's zone
    // there. With the assigned-area marker the last point's zone becomes an area (none with
    // fewer than two points). Recalculated. Defined in TaskFromRoute.cpp.
    void FromRoute(const CRte& route);

    // Draws the zone of every point (only that of point onlyZone when it is 0 or more) and the
    // task line through the points in the profile's TaskColor pen; nothing without a profile
    // or points. points is the caller's array, grown as needed. Drawing half:
    // gui/TaskDraw.cpp.
    void Draw(plat::DC& dc, const CMapProjection& projection, const CMapProfile* profile,
              std::vector<ScreenPoint>& points, int onlyZone);

    // The highest index of a point nearer than maxDist metres to the position (radians); -1.
    int FindPointNear(double lon, double lat, double maxDist) const;
    // The first leg (the index of the point that ends it, 1 .. count - 1) that passes the
    // position nearer than maxDist metres across and lies beside it, not beyond either end;
    // -1.
    int FindLegNear(double lon, double lat, double maxDist) const;

    // ---- navigation (TaskNavigation.cpp) ----
    //
    // For every fix the target thread navigates "Task" (Navigate, holding "TaskCS"): it
    // detects the start (leaving the start zone or crossing the start line) and the reaching
    // of each point (entering its zone or crossing its line), advances the active point,
    // plays the zone sounds and posts the leg changes (TaskNavigationEvents), keeps the task
    // notice that the map shows, scores the path flown through assigned areas, and computes
    // the figures of the rest of the task. active 0: not started, the start zone is watched;
    // k: flying to point k; count: finished.
    //
    // What navigation needs of the flight computer (wind by altitude, the flight history and
    // its statistics) comes through TargetEnvironment; the settings are the live "Settings"
    // (none: no polar, so no glide figures, no time en route, no UTC offset, no automatic
    // advance). Every navigation operation and getter takes "TaskCS" for its duration.

    // The flown state back to before the start: nothing active, no figures, no notice, every
    // zone not entered and without track, the scored positions at the points, no previous
    // fix. Start and turnpoint sounds stay blocked until 180 s after the newest history
    // sample, so that a restarted task does not sound at once.
    void ResetNavigation();
    // One navigation step for a fix; with save the task recovery file is written afterwards
    // (SaveRecovery). A fix without time or position changes nothing. The figures become
    // unknown first; a task of fewer than 2 points, or one finished, changes nothing more.
    // True when the step changed the flown state (the recovery file has something new).
    bool Navigate(const TaskFix& fix, bool save);
    // Makes the pending leg active (clearing the notice) and, when it is a task point, posts
    // the leg change. Called by navigation with automatic advance, by the map's next-point
    // command and by the task dialog after it set pendingLeg.
    void ApplyNextLeg();
    // The task time still left (days) at the fix's time: the options' task time less the time
    // since the start, not below 0; the whole task time before the start or without a time.
    double GetRemainingTime(double fixTime) const;
    // ete - GetRemainingTime (days); unknown while ete is.
    double GetDeltaTime(double fixTime) const;
    // The required glide ratio over the rest of the task ("N/A" when unknown).
    std::wstring GetRequiredGlideText() const;
    // The speed (m/s) that flies the remaining distance in the remaining task time; unknown
    // when either is unknown or no time is left.
    double GetRequiredSpeed(double fixTime) const;
    // The task speed (m/s) over the last window days up to the fix's time (or the finish):
    // the scored distance gained over the time; 1.0 day gives the whole task. Unknown before
    // the start or without an elapsed time.
    double GetSpeed(double fixTime, double window) const;
    // The scored distance (metres) at the time and place of a history sample; 0 without a
    // sample or points.
    double GetDistanceAtSample(const HistoryPoint* sample) const;
    // The statistics page's six lines for the flown task, from the start to the finish (or
    // the newest history sample), over the scored distance.
    std::wstring GetStatisticsText() const;
    // The task has points, its start has a reach time and the glider flies beyond the start.
    bool IsStarted() const;
    // The inner steps of Navigate. ScoreTrack scores the unscored track entries of point
    // index's zone (and first those of the zones before it that need it): each entry gets
    // the longest path from the start zone through earlier entries of every zone before it
    // (radians of arc) and the time of its best predecessor. UpdateAchieved turns the best
    // path to the active point into the scored distance and the scored positions and times
    // of the points behind. ComputeTaskEte sets the time to the finish (days).
    void ScoreTrack(int index);
    void UpdateAchieved(const TaskFix& fix);
    void ComputeTaskEte(double distA, double height, int eteKind);

    // ---- task recovery file (TaskRecovery.cpp) ----
    //
    // Navigation writes the whole task with its flown state every few seconds to "mzm_task.rcv"
    // in the settings' RecoverFolder, so that a restart in the air continues the task; the
    // start-up recovery loads it and an orderly stop deletes it. Each takes "TaskCS".
    static constexpr wchar_t kRecoveryFile[] = L"mzm_task.rcv";

    // Writes the recovery file anew (replacing the last one whole); false without settings
    // or a recovery folder, or when it could not be written (the old file then stays). The
    // file is written after "TaskCS" is let go, so a caller that does not hold it keeps the
    // lock free of the disk's wait.
    bool SaveRecovery();
    // Replaces the task by that of the recovery file; false, with the task as it was, when
    // there are no settings or the file is missing, of another version, short or damaged.
    bool LoadRecovery();
    // Forgets the archive and deletes the file (the one it wrote even without settings);
    // false only without settings.
    bool DeleteRecovery();
    // The task record: the navigation state, the classification, the capacity, the points
    // with their zones, the takeoff, the landing and the options. The result is the archive's
    // state.
    bool WriteBinary(CBinArchive& archive) const;
    // Replaces the task by the record read, its points linked to the waypoints of
    // "WpContainer"; not recalculated (the classification and distances are those saved). A
    // record that fails to read (short, a count beyond the capacity or the bytes left, values
    // its writer never writes) leaves the task as it was and the archive failed.
    bool ReadBinary(CBinArchive& archive);

    // ---- IGC declaration texts (TaskDeclaration.cpp) ----
    // The declaration of the task, lines separated by CR LF: with a record, its "HP" lines of
    // the pilot, glider type, glider id, competition class and competition id (those not
    // empty); with two or more points, the C records (the header made at localTime, an OLE
    // date, now when unknown; the takeoff, the points, the landing), one zone line per point
    // "<zonePrefix>=<index - 1>,..." and last, without a line end, the options line
    // "<optionsPrefix>,TaskTime=...". Control characters of the texts are written as blanks,
    // so no field can add a line. A recorder upload uses the prefixes "OZ" and "TSK", the
    // flight log "LZMMOZ" and "LZMMTSK".
    std::wstring WriteIgcDeclaration(const CDeclaration* record, std::wstring_view zonePrefix,
                                     std::wstring_view optionsPrefix,
                                     double localTime = UnknownValue) const;
    // Replaces the task (points, takeoff, landing, options) by the declared one, and the
    // record (when given) by the declaration's H lines; lines after the first empty one are
    // not read. After the C header, the first C record is the takeoff, the last the landing
    // and those between are the points; a zone line (containing "OZ=") applies to the point
    // of its index + 1 when that point was read before it; a line containing "TSK," holds
    // the options; other lines are ignored. Recalculated.
    void ReadIgcDeclaration(std::wstring_view text, CDeclaration* record);

    // ---- navigation state ----
    double remainingDist = UnknownValue;     // task distance still to fly
    double glideMargin = UnknownValue;       // final-glide margin over the rest of the task
    double reachDist = UnknownValue;         // distance along the task the glide reaches
    double achievedDist = 0.0;               // scored distance flown so far
    double startAlt = UnknownValue;          // altitude at the start
    std::wstring ldText;                     // required glide ratio to the finish, "N/A"
    double ete = UnknownValue;               // time to the finish, days
    double soundBlockedUntil = UnknownValue; // no start or turnpoint sound before this date
    std::int32_t active = 0;                 // the point being flown to; count: finished
    std::int32_t pendingLeg = 0;             // the point that the next leg makes active
    double noticeUntil = UnknownValue;       // the map shows the notice until this date
    std::wstring noticeCaption;
    std::wstring noticeValue;
    TaskFix pd; // the previous fix navigation saw

    // ---- the task ----
    bool triangle = false;
    bool fai = false;               // the triangle meets the FAI rule
    std::int32_t selectedArea = -1; // the assigned area the map's task editing moves; -1
    double triangleDist = 0.0;      // 0 when not a triangle
    double taskDist = 0.0;          // start to finish along the points; unknown without positions
    // Sum over the legs of (lat_i - lat_i-1) x (lon_i-1 + lon_i): twice the signed area of the
    // points, whose sign tells in which sense the task turns.
    double turnSum = 0.0;
    std::wstring classText;
    std::wstring name; // the task's name (that of the route it came from)
    CTaskPoint takeoff;
    CTaskPoint landing;
    CTaskOptions options;

private:
    // Zone centres, defaults, leg figures and orientations, and the points' positions. True
    // when the last point's orientation was computed here (its style follows the legs).
    bool UpdateZones();
    void ClassifyTriangle();

    // Navigation steps (TaskNavigation.cpp).
    // The figures of the rest of the task from the fix (remaining distance, glide ratio,
    // glide margin, reach and time en route).
    void ComputeFigures(const TaskFix& fix);
    // The zone tests of a flying fix: the start, the point flown to, the scoring.
    void FollowZones(const TaskFix& fix);
    // The height the leg ending at point needs from altitude alt, gliding dist metres on
    // bearing at the MacCready speed against the wind of that height band; sets the point's
    // legAlt and legHeadwind and returns legAlt (unknown when the leg cannot be flown).
    double GlideLeg(CTaskPoint& point, double dist, double bearing, const GlidePolar& polar,
                    double alt);
    // The zone sound of a start or a reached point, unless sounds are blocked at the fix's
    // time; blocks them for 180 s.
    void PlayZoneSound(double fixTime);

    // Task recovery file steps (TaskRecovery.cpp).
    // Reads the record into this task, a fresh one; false at the first value that fails.
    bool ReadRecord(CBinArchive& archive);
    // Takes the whole record that read read in, its points moved over.
    void TakeRecord(CTask& read);
    // The task's archive (made on first use) opened on the recovery file; null without
    // settings or a recovery folder.
    CBinArchive* OpenRecovery(bool write);

    std::unique_ptr<CTaskPoint[]> m_points;
    std::int32_t m_capacity = 0;
    std::int32_t m_count = 0;
    // The archive the recovery file is read with, kept from the first load until
    // DeleteRecovery; guarded by "TaskCS".
    std::unique_ptr<CBinArchive> m_archive;
    // Saves are numbered under "TaskCS" and written under m_fileMx (taken after "TaskCS",
    // never before it): the newest state reaches the file, and none after a deletion.
    std::uint64_t m_saveSequence = 0;
    std::mutex m_fileMx;
    std::uint64_t m_fileSequence = 0;    // under m_fileMx
    std::filesystem::path m_writtenPath; // the file the last save wrote, under m_fileMx
};
