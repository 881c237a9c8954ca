#pragma once

#include "live/devices/GpsDevice.h"

#include <cstdint>
#include <string>

// The LX1600 variometer: identified while "$LXWP1" (of type 1600), "$LXWP2", "$LXWP3" and
// "$LXWP5" are all heard; its block ends with "$LXWP0". Until then it is sent its output
// configuration (which sentences at which rates) every kConfigMs. The first "$LXWP2",
// "$LXWP3" and "$LXWP5" are answered with the program's values ("$PFLX2", "$PFLX3",
// "$PFLX5"); later ones bring the instrument's values: MacCready, ballast, bugs and volume,
// the altitude offset, and the instrument's settings block (the setting LX1600Setting).
class CLX1600Device : public CGpsDevice {
public:
    static constexpr std::uint32_t kConfigMs = 4000;
    static constexpr std::int32_t kType = 1600;

    // Largest magnitude of a double of the block taken from the instrument.
    static constexpr double kMaxBlockValue = 1.0e6;

    CLX1600Device();

    bool Check() override;
    bool ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                       bool& valuesChanged) override;
    // MacCready changed: PFLX2, PFLX3. Settings sheet: the polar gives PFLX2, the LX1600
    // pages and the units give PFLX3 and PFLX5, "store in the instrument" gives EEPROM.
    void OnSettingsEvent(int event, std::uint32_t changeMask) override;
    // PFLX2 with that volume (the settings' volume stays as it is).
    void SetVolume(double volume) override;
    // Any kind but 0 sounds the instrument's alarm.
    void Alarm(int kind, int deviceIndex) override;
    // PFLX4: the target's distance and arrival height, and the time since takeoff.
    void SendNavData(const CPlaneData& state, const CTargetData& target) override;

    // Commands of the LX1600 settings pages.
    void AutoZero();
    void AudioDemo();

    // The unit bits of PFLX5 for the units in use.
    static int UnitBits();

private:
    void SendConfiguration();
    void SendPflx2(bool withVolume, double volume);
    void SendPflx3();
    void SendPflx5();
    void ReadLxwp2(const CNMEAString& sentence, bool& valuesChanged);
    void ReadLxwp3(const CNMEAString& sentence, bool& valuesChanged);
    void ReadLxwp5(const CNMEAString& sentence);
    bool AllHeard() const;
    // "$LXWP2", "$LXWP3" and "$LXWP5": the first one heard is answered (and the configuration
    // sent when it never was), later ones are read while updates are allowed.
    template <class Read, class Answer>
    void TakeOrAnswer(Heard& heard, bool updatesAllowed, std::uint32_t now, Read read,
                      Answer answer);

    std::int32_t BlockInt(int offset);
    double BlockDouble(int offset);
    void SetBlockInt(int offset, std::int32_t value);
    void SetBlockDouble(int offset, double value);

    Heard m_lxwp1;
    Heard m_lxwp2;
    Heard m_lxwp3;
    Heard m_lxwp5;
    bool m_configSent = false;
    std::uint32_t m_configTick = 0;
};
