#pragma once

#include <string_view>

class CTask;
class CZelConfig;

// The two program-wide groups that the settings load and save among their own (CSettings::Load
// and Save, in their places of the key table): the flown task, group "Task", and the zoom steps
// of the map, group "Zoom". Neither belongs to a settings object: the task is the global
// "Task", the zoom steps are the program's zoom-step table (core/geo/Units.h).

// Group "Task": nothing unless NumPoints is above 0; then the task is cleared and gets the
// options text (Options), the takeoff and landing point texts (TakeoffPoint, LandingPoint),
// NumPoints points from the point texts Point<i> with the zone texts Point<i>Oz where they are
// not empty, and is recalculated. At most CTask::kMaxCapacity points are read: a count beyond
// what a task holds is no reason to read on. Under "TaskCS". No task: nothing.
void ReadTaskGroup(CZelConfig& store, std::wstring_view section, CTask* task);
// Deletes the section, then writes the options text, the takeoff and landing point texts,
// NumPoints and every point's text, with its zone text (name "ObsZone", the point's index)
// for a zone that does not use the defaults. Under "TaskCS". No task: the section is only
// deleted. True when every write succeeded.
[[nodiscard]] bool WriteTaskGroup(CZelConfig& store, std::wstring_view section, const CTask* task);

// Group "Zoom": the stored item list, up to its end entry (an index below 0), replaces the zoom
// steps in use when it has at least two entries; a shorter one is ignored. Entries whose factor
// is no finite number are left out, and at most kMaxZoomSteps are taken.
inline constexpr int kMaxZoomSteps = 100;
void ReadZoomGroup(CZelConfig& store, std::wstring_view section);
// The zoom steps in use as an item list, the texts of the special steps kept and those of the
// plain steps (built from the distance unit) left empty. True when written.
[[nodiscard]] bool WriteZoomGroup(CZelConfig& store, std::wstring_view section);
