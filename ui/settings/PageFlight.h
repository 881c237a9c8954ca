#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <memory>

class CColourPicker;

// The "Flight" page of the settings sheet: how the map profile draws the flown track (colour,
// length in minutes, vario colouring, current track vector), the optimised track (colour,
// number of legs) and the FAI area (colour, fill, shown). The number of optimisation legs is a
// program setting, the rest belongs to the map profile of the sheet (GetEditedMapProfile).
class CPageFlight : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 140;
    static constexpr int kTrackColourId = 1083;
    static constexpr int kLengthId = 1121;
    static constexpr int kLengthSpinId = 1122;
    static constexpr int kShowTrackId = 1074;
    static constexpr int kShowVarioId = 1071;
    static constexpr int kShowVectorId = 1076;
    static constexpr int kOptColourId = 1085;
    static constexpr int kLegsId = 1123;
    static constexpr int kLegsSpinId = 1124;
    static constexpr int kShowOptId = 1072;
    static constexpr int kFaiColourId = 1202;
    static constexpr int kFaiFillId = 1203;
    static constexpr int kShowFaiId = 1073;
    // Track length in minutes, optimisation legs.
    static constexpr int kMaxLengthMinutes = 1440;
    static constexpr int kMaxLegs = 5;

    CPageFlight();
    ~CPageFlight() override;

    // Makes template 140 known (done by the constructor).
    static int RegisterTemplate();

    // The colour buttons (track, optimised track, FAI area); null before the page exists.
    CColourPicker* TrackColour() const;
    CColourPicker* OptColour() const;
    CColourPicker* FaiColour() const;

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // A number field with its spin: the value shown in the field and set as the spin's
    // position (which its range clamps).
    void ShowNumber(int editId, int value);
    // The field read as a whole number and brought into its spin's range; false, with the
    // focus on the field, when it does not read.
    bool ReadNumber(int editId, int& value);

    std::unique_ptr<CColourPicker> m_trackColour;
    std::unique_ptr<CColourPicker> m_optColour;
    std::unique_ptr<CColourPicker> m_faiColour;
    bool m_loaded = false; // the controls show a profile's values
};
