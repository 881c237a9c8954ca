/*
 * Marks each of these dialog calls as a reached fall-back and returns kNotShown without using the
 * parent window. Target and waypoint references stay as the caller passed them, while the two
 * index outputs are reset to -1. A caller therefore has to test the result before it reads a
 * target.
 */
#include "app/ActionDialogs.h"

#include "core/base/Fallbacks.h"

int ActionDialogs::RunSettingsSheet(plat::Window* /*parent*/, int /*page*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunFlightProperties(plat::Window* /*parent*/, int /*field*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunWind(plat::Window* /*parent*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunGoto(plat::Window* /*parent*/, double /*sortCourse*/,
                           CTargetData& /*chosen*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunTask(plat::Window* /*parent*/, int& selectedPoint) {
    ZEL_FALLBACK_REACHED();
    // Written although nothing was shown, so that an index left over in the caller's variable
    // cannot pass for a selected point.
    selectedPoint = -1;
    return kNotShown;
}

int ActionDialogs::RunCursorInfo(plat::Window* /*parent*/, int /*pageFlags*/,
                                 CTargetData& /*chosen*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunDisplayOptions(plat::Window* /*parent*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunFileReplay(plat::Window* /*parent*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunPointEdit(plat::Window* /*parent*/, CWp& /*point*/,
                                const CTargetData& /*reference*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunTeam(plat::Window* /*parent*/, CTargetData& /*teamPoint*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}

int ActionDialogs::RunStoredTasks(plat::Window* /*parent*/, int& chosenTask) {
    ZEL_FALLBACK_REACHED();
    // Index 0 could be a real task, so -1 stands for none chosen.
    chosenTask = -1;
    return kNotShown;
}

int ActionDialogs::RunTaskOptions(plat::Window* /*parent*/) {
    ZEL_FALLBACK_REACHED();
    return kNotShown;
}
