#pragma once

#include "config/glide/GliderPolar.h"
#include "core/types/Unknown.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CSettings;

// The number of instrument kinds the registry holds (device indexes 0..9).
inline constexpr int kInstrumentDeviceCount = 10;

// The settings values the instrument devices read and write, copied out of the live settings
// on the user-interface thread (the devices work on the reader thread, which never touches
// the settings object). Defaults are those of a new settings object.
struct InstrumentSettings {
    static constexpr int kLx1600Bytes = 120;

    // Group Hardware.
    std::int32_t hwIndex = -1; // HwIndex: the chosen device, -1 automatic detection
    bool deviceToPocket = true;
    bool pocketToDevice = true;
    std::array<std::uint8_t, kLx1600Bytes> lx1600{}; // LX1600Setting
    // SerialReader/Last_In_Block: 0 lets an identified instrument choose the block end.
    std::int32_t lastInBlock = 0;
    // The instrument volume (the settings' instrument value), UnknownInt when none.
    std::int32_t volume = UnknownInt;
    // Group FlightProps and the polar.
    double mc = 0.0;
    double bugs = 0.0;
    double load = 0.0;
    CGliderPolar polar = CGliderPolar::Default();
    // Metres, not stored.
    double qnhCorrection = 0.0;
    double altOffset = 0.0;

    // The values of a settings object (a HwIndex outside -1..9 is taken as -1).
    static InstrumentSettings From(const CSettings& settings);
};

// The instrument devices' way out: the bytes they send, the pauses between them and the block
// end an identified instrument asks for are collected here and handed on by the instrument
// registry once it has let go of its lock (the reader thread's lock is never taken while the
// registry's is held). Also carries the settings values the devices work with and records
// which of them an instrument changed, for the registry to take into the live settings.
//
// No lock of its own: the registry guards it with "HardwareCS".
class CDeviceLink {
public:
    // One step of output: bytes, then a pause before whatever follows.
    struct Step {
        std::string bytes;
        std::uint32_t pauseMs = 0;
    };

    InstrumentSettings settings;
    bool volumeChanged = false; // the instrument set settings.volume
    bool lx1600Changed = false; // the instrument set settings.lx1600

    // Bytes for the instrument's port.
    void Output(std::string_view bytes);
    // A pause of ms milliseconds before the bytes that follow.
    void Pause(std::uint32_t ms);
    // The serial reader's block end is to become kind (applied when the reader is the serial
    // one and Last_In_Block is automatic).
    void SetBlockEnd(std::int32_t kind) { m_blockEnd = kind; }

    // What was collected since the last take, in order; empties it.
    std::vector<Step> TakeOutput();
    // The block end asked for since the last take (0: none); clears it.
    std::int32_t TakeBlockEnd();
    bool HasOutput() const { return !m_steps.empty(); }

private:
    std::vector<Step> m_steps;
    std::int32_t m_blockEnd = 0;
};
