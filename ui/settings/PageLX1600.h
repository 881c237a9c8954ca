#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The LX 1600 variometer's settings record (Hardware/LX1600Setting) as the two LX 1600 pages
// edit it: little-endian ints and doubles at fixed offsets. Every access checks that the value
// lies inside the record: one outside reads as 0 and is not written.
namespace lx1600record {
inline constexpr std::size_t kValid = 0;          // byte: 1 once a page has stored
inline constexpr std::size_t kAudioStyle = 4;     // int 0-5
inline constexpr std::size_t kScAudioStyle = 8;   // int 0-2
inline constexpr std::size_t kScVolume = 12;      // int 0 low, 1 high
inline constexpr std::size_t kSwitchStyle = 16;   // int 0 closed, 1 open, 2 taster
inline constexpr std::size_t kStfMode = 20;       // int 0 external, 1 on circling, 2 auto
inline constexpr std::size_t kMinFrequency = 24;  // int, Hz
inline constexpr std::size_t kZeroFrequency = 28; // int, Hz
inline constexpr std::size_t kMaxFrequency = 32;  // int, Hz
inline constexpr std::size_t kTeLevel = 36;       // int, percent
inline constexpr std::size_t kAveraging = 40;     // int, seconds
inline constexpr std::size_t kIndicators = 44;    // int, the LCD indicator bit fields
inline constexpr std::size_t kSmartFilter = 48;   // double
inline constexpr std::size_t kStfSpeed = 56;      // double, m/s
inline constexpr std::size_t kTab = 64;           // double, vertical-speed figures
inline constexpr std::size_t kRange = 72;         // double, vertical-speed figures
inline constexpr std::size_t kVarioFilter = 80;   // double, seconds
inline constexpr std::size_t kTeFilter = 88;      // double

std::int32_t GetInt(std::span<const std::uint8_t> record, std::size_t offset);
double GetDouble(std::span<const std::uint8_t> record, std::size_t offset);
// False (nothing written) for a value that does not fit inside the record.
bool SetInt(std::span<std::uint8_t> record, std::size_t offset, std::int32_t value);
bool SetDouble(std::span<std::uint8_t> record, std::size_t offset, double value);
bool SetValid(std::span<std::uint8_t> record);
} // namespace lx1600record

// The "LX1600" page of the settings sheet, present while the LX 1600 variometer is the
// instrument in use: the vario's filter, range, averaging and TE compensation, and its
// speed-to-fly mode, switch, TAB and speed. The range and TAB are in the vertical-speed unit,
// the speed in the speed unit. "Autozero" sends its command to the instrument at once (also
// before OK). OK writes the record, adds change bit 0x20000 and, with "Write settings to
// eeprom" ticked, 0x100000: the instrument then gets the record after the sheet and keeps it.
//
// Leaving the page or OK reads the three number fields first: one that holds no whole number
// gets the focus and keeps the sheet on the page, and nothing of the page is stored. Numbers
// outside a field's range are held at its ends, as its spin holds them.
class CPageLX1600 : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 207;
    static constexpr int kFilterId = 1156;
    static constexpr int kRangeId = 1157;
    static constexpr int kRangeLabelId = 1164;
    static constexpr int kAveragingId = 1072;
    static constexpr int kAveragingSpinId = 1073;
    static constexpr int kTeFilterId = 1026;
    static constexpr int kTeLevelId = 1158;
    static constexpr int kTeLevelSpinId = 1160;
    static constexpr int kSmartFilterId = 1159;
    static constexpr int kAutozeroId = 1161;
    static constexpr int kModeId = 1024;
    static constexpr int kSwitchStyleId = 1028;
    static constexpr int kTabId = 1027;
    static constexpr int kTabLabelId = 1165;
    static constexpr int kSpeedId = 1162;
    static constexpr int kSpeedLabelId = 1166;
    static constexpr int kSpeedSpinId = 1163;
    static constexpr int kWriteEepromId = 1071;

    static constexpr int kMinAveraging = 1;
    static constexpr int kMaxAveraging = 255;
    static constexpr int kMinTeLevel = 0;
    static constexpr int kMaxTeLevel = 250;
    // The speed-to-fly speed's range, m/s.
    static constexpr double kMinSpeed = 5.0;
    static constexpr double kMaxSpeed = 60.0;

    CPageLX1600();
    ~CPageLX1600() override;

    // Makes template 207 known (done by the constructor).
    static int RegisterTemplate();

    // Whether the vertical-speed unit of that factor (figures per m/s) uses the knots ranges
    // (5, 10, 20) rather than those of m/s (2.5, 5, 10): knots and fpm do.
    static bool UsesKnotsRanges(double varioFactor);

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    struct Values {
        int averaging = 0;
        int teLevel = 0;
        int speed = 0; // in the speed unit
    };
    // Reads the three number fields; false with the focus on the first that does not read.
    bool ReadFields(Values& values);

    bool m_loaded = false;
    bool m_knotsRanges = false;
};
