#pragma once

#include "platform/gui/dialog/PropertySheet.h"

// The "LX1600(2)" page of the settings sheet, present while the LX 1600 variometer is the
// instrument in use: the vario's audio (style, speed-command style and volume, the three
// frequencies) and what its display's needle and two numbers show in vario and in
// speed-command mode. "Test" makes the instrument play its audio at once (also before OK).
// OK writes the record and adds change bit 0x20000.
//
// Leaving the page or OK reads the three frequencies first: one that holds no whole number
// gets the focus and keeps the sheet on the page, and nothing of the page is stored.
// Frequencies outside 300 to 4000 Hz are held at those ends, as their spins hold them.
class CPageLX1600Audio : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 208;
    static constexpr int kStyleId = 1023;
    static constexpr int kScStyleId = 1025;
    static constexpr int kMinFrequencyId = 1074;
    static constexpr int kMinFrequencySpinId = 1075;
    static constexpr int kZeroFrequencyId = 1078;
    static constexpr int kZeroFrequencySpinId = 1079;
    static constexpr int kMaxFrequencyId = 1076;
    static constexpr int kMaxFrequencySpinId = 1077;
    static constexpr int kScVolumeId = 1029;
    static constexpr int kTestId = 1083;
    static constexpr int kVarioNeedleId = 1030;
    static constexpr int kVarioNumber1Id = 1034;
    static constexpr int kVarioNumber2Id = 1035;
    static constexpr int kScNeedleId = 1036;
    static constexpr int kScNumber1Id = 1037;
    static constexpr int kScNumber2Id = 1038;

    static constexpr int kMinFrequency = 300;
    static constexpr int kMaxFrequency = 4000;

    CPageLX1600Audio();
    ~CPageLX1600Audio() override;

    // Makes template 208 known (done by the constructor).
    static int RegisterTemplate();

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // Reads the three frequencies (min, zero, max); false with the focus on the first that
    // does not read.
    bool ReadFrequencies(int (&hz)[3]);

    bool m_loaded = false;
};
