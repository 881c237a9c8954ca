#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <memory>

class CColourPicker;

// The "Airspace" page of the settings sheet (template 142): how the edited map profile draws
// the airspace. For each of the 15 airspace types, picked in the type combo, a zoom limit, a
// fill style (none, transparent, solid), a colour and a line width (1 .. 10); for all airspace
// the label zoom limit, hiding of inactive zones and whether airspace is shown at all.
//
// Switching the type stores the controls into the type shown so far, so the profile's type
// entries change while the page is open (the sheet's Cancel restores them from its snapshot).
// OK stores the shown type and the common values, turns the airspace file's own colours off
// and adds the airspace change bit. A width that does not read keeps the page open and stores
// nothing of it.
class CPageAirspace : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 142;

    static constexpr int kTypeId = 1023;
    static constexpr int kZoomId = 1024;
    static constexpr int kFillId = 1025;
    static constexpr int kColourId = 1026;
    static constexpr int kWidthId = 1077;
    static constexpr int kWidthSpinId = 1078;
    static constexpr int kLabelsZoomId = 1027;
    static constexpr int kHideInactiveId = 1076;
    static constexpr int kShowAirspaceId = 1075;

    static constexpr int kTypeCount = 15;
    static constexpr int kWidthMin = 1;
    static constexpr int kWidthMax = 10;

    CPageAirspace();
    ~CPageAirspace() override;

    // Makes template 142 known (done by the constructor).
    static int RegisterTemplate();

    // The type whose values the controls show (0 "Class A" .. 14 "Other").
    int ShownType() const { return m_shownType; }
    // Null before the page is shown.
    CColourPicker* ColourButton() const { return m_colour.get(); }

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void LoadType(int type);
    // False when the width does not read (it then has the focus).
    bool StoreType(int type);
    bool ReadWidth(int& width);
    void ClampWidthEdit();

    std::unique_ptr<CColourPicker> m_colour;
    int m_shownType = 0;
    bool m_loaded = false; // the controls show a profile's values
};
