#pragma once

#include <string>

// What a page reaches of the settings sheet it sits in: the Units page moves the unit texts and
// the UTC offset in and out (the sheet applies them after OK, before the change mask), the Misc
// page asks for one map page to be copied onto the other. The sheet implements it; the pages
// and their factory know only this.
//
// User-interface thread only.
class SettingsSheetAccess {
public:
    // The unit texts, in the order of the settings' Units group.
    enum UnitText {
        kUnitDistance,
        kUnitAltitude,
        kUnitSpeed,
        kUnitVertSpeed,
        kUnitXcSpeed,
        kUnitPressure,
        kUnitLoad,
        kUnitLatLonMask,
        kUnitTextCount
    };

    virtual ~SettingsSheetAccess() = default;

    // Empty until the Units page fills them.
    virtual std::wstring& UnitTextAt(UnitText which) = 0;
    // Hours; below -99 automatic.
    virtual double& UtcOffsetHours() = 0;
    // Notes a copy of map profile `source` (0 or 1) onto `target` and closes the sheet as with
    // OK; the copy follows once the change mask has been applied.
    virtual void RequestMapPageCopy(int source, int target) = 0;
    // The map page (0 or 1) the sheet was opened on; negative on a page without a map.
    virtual int MapPage() const = 0;
};
