#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <array>
#include <memory>

class CColourPicker;

// The "Map" page of the settings sheet (template 141): how the edited map profile draws the
// terrain map. A track bar sets the terrain shading (Off, Low, Medium, High), five combos and
// colour buttons the zoom limit and colour of water, roads, highways, railroads and towns, one
// combo the zoom limit of the map labels; "Show map" turns the terrain map off, and
// "Alt. colors..." edits the terrain colour scheme.
//
// The colour scheme takes effect in the live settings as soon as its dialog ends with OK (the
// altitude fills are rebuilt with it); the sheet's Cancel restores it from its snapshot. The
// rest is stored on OK, adding the map change bit. Without an edited profile the controls stay
// empty and nothing is stored.
class CPageMap : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 141;

    static constexpr int kTerrainId = 1068; // track bar, 0 .. 3
    static constexpr int kWaterZoomId = 1078;
    static constexpr int kWaterColourId = 1024;
    static constexpr int kRoadsZoomId = 1079;
    static constexpr int kRoadsColourId = 1080;
    static constexpr int kHighwayZoomId = 1081;
    static constexpr int kHighwayColourId = 1028;
    static constexpr int kRailroadZoomId = 1029;
    static constexpr int kRailroadColourId = 1030;
    static constexpr int kTownsZoomId = 1031;
    static constexpr int kTownsColourId = 1032;
    static constexpr int kLabelsZoomId = 1033;
    static constexpr int kShowMapId = 1082;
    static constexpr int kAltColorsId = 1083;

    static constexpr int kTerrainMax = 3;
    // The map elements in the order of the profile's ZoomColor1 .. ZoomColor5.
    static constexpr int kElementCount = 5;

    CPageMap();
    ~CPageMap() override;

    // Makes template 141 known (done by the constructor).
    static int RegisterTemplate();

    // The colour button of element k (0 water, 1 roads, 2 railroads, 3 highways, 4 towns);
    // null for a bad index or before the page is shown.
    CColourPicker* ColourButton(int element) const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void EditAltitudeColours();

    std::array<std::unique_ptr<CColourPicker>, kElementCount> m_colours;
    bool m_loaded = false;          // the controls show a profile's values
    bool m_terrainNegative = false; // the stored terrain value's sign, kept on store
};
