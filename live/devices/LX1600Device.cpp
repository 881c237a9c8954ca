/*
 * Keeps the instrument and the program's settings in step through "$LXWP" sentences in and "$PFLX"
 * sentences out. The first LXWP2, LXWP3 or LXWP5 is answered with the program's values; later ones
 * are read into m_values, the volume or the settings block. Check lets old sentences lapse and
 * repeats the configuration until all four kinds it needs are heard. The two field tables drive
 * both reading and sending, so one entry fixes a value's place on the line and in the block.
 */
#include "live/devices/LX1600Device.h"

#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/codec/LittleEndian.h"
#include "core/geo/Units.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/computer/FlightStat.h"
#include "live/nmea/NMEAData.h"
#include "live/nmea/NMEAString.h"
#include "live/state/PlaneData.h"
#include "navdata/target/TargetData.h"
#include "platform/os/Clock.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kMetresToFeet = 3.280839895013123;
constexpr double kMsToKmh = 3.6;
// The polar on the line: speeds in units of 100 km/h.
constexpr double kPolarA = 771.604938271605;
// 100 km/h is 100 / 3.6 = 27.78 m/s; kPolarA is the square of this factor, 771.6.
constexpr double kPolarB = 27.77777777777778;
constexpr double kUnitTolerance = 1e-8;

// Int takes four bytes of the block, the other two take eight. Speed is km/h on the line but m/s
// in the block.
enum class Kind { Int, Double, Speed };

// One field of "$LXWP3" / "$PFLX3" or "$LXWP5" / "$PFLX5" and its place in the settings block.
struct BlockField {
    // The senders write the entries in table order, so each table must stay sorted by field.
    // Offsets must not overlap between the two tables, and the last one, 116 + 4, just reaches the
    // block's 120 bytes.
    int field;
    int offset;
    Kind kind;
};

// Field 1 of LXWP3 is the altitude offset, field 12 is not kept.
constexpr BlockField kLxwp3Fields[] = {
    {2, 20, Kind::Int},    {3, 80, Kind::Double},  {4, 88, Kind::Double}, {5, 36, Kind::Int},
    {6, 40, Kind::Int},    {7, 72, Kind::Double},  {8, 64, Kind::Double}, {9, 16, Kind::Int},
    {10, 56, Kind::Speed}, {11, 48, Kind::Double}, {13, 116, Kind::Int},
};

// Field 12 of LXWP5 (the instrument's units) comes from the program's units instead.
constexpr BlockField kLxwp5Fields[] = {
    {1, 12, Kind::Int},  {2, 8, Kind::Int},    {3, 4, Kind::Int},    {4, 24, Kind::Int},
    {5, 28, Kind::Int},  {6, 32, Kind::Int},   {7, 96, Kind::Int},   {8, 100, Kind::Int},
    {9, 104, Kind::Int}, {10, 108, Kind::Int}, {11, 112, Kind::Int}, {13, 44, Kind::Int},
};

// Both tests are needed: the unknown marker is itself a finite number and would otherwise be sent
// as a value.
bool Known(double v) {
    return std::isfinite(v) && !IsUnknown(v);
}

// A number for the line, or an empty field (which the instrument leaves as it is) when the
// program has none.
std::wstring Field(const wchar_t* format, double v) {
    return Known(v) ? StrPrintf(format, v) : std::wstring();
}

bool UnitIs(double factor, double expected) {
    return std::abs(factor - expected) <= kUnitTolerance;
}

} // namespace

CLX1600Device::CLX1600Device() : CGpsDevice(L"LX1600", L"LX1600") {}

// The offset is not checked here: offset + 4 must stay within the block, or offset + 8 for the
// double version.
std::int32_t CLX1600Device::BlockInt(int offset) {
    return codec::GetLe<std::int32_t>(Settings().lx1600.data() + offset);
}

double CLX1600Device::BlockDouble(int offset) {
    return codec::GetLe<double>(Settings().lx1600.data() + offset);
}

// The mark is set only for a real change, so an instrument repeating its values does not have the
// settings taken over again each time.
void CLX1600Device::SetBlockInt(int offset, std::int32_t value) {
    if (BlockInt(offset) != value) {
        codec::PutLe(Settings().lx1600.data() + offset, value);
        MarkLx1600Changed();
    }
}

// Exact comparison is enough, because the same text on the line converts to the same double.
void CLX1600Device::SetBlockDouble(int offset, double value) {
    if (BlockDouble(offset) != value) {
        codec::PutLe(Settings().lx1600.data() + offset, value);
        MarkLx1600Changed();
    }
}

// LXWP0 is asked for and ends the block, but it plays no part in identification.
bool CLX1600Device::AllHeard() const {
    return m_lxwp1.heard && m_lxwp2.heard && m_lxwp3.heard && m_lxwp5.heard;
}

void CLX1600Device::SendConfiguration() {
    SendNmea(L"PFLX0,GPGGA,1,GPRMC,1,LXWP0,1,LXWP1,30,LXWP2,30,LXWP3,30,LXWP5,30");
    m_configTick = plat::TickCount();
    m_configSent = true;
}

bool CLX1600Device::Check() {
    const std::uint32_t now = plat::TickCount();
    m_lxwp1.Expire(now);
    m_lxwp2.Expire(now);
    m_lxwp3.Expire(now);
    m_lxwp5.Expire(now);
    if (AllHeard()) {
        return true;
    }
    // The first request goes out at once, later ones when more than kConfigMs has passed since the
    // last.
    if (!m_configSent || TickDiff(m_configTick, now) > kConfigMs) {
        SendConfiguration();
    }
    return false;
}

// The first sentence of a kind is not read, because its figures would replace the program's before
// the instrument had received them. Once a kind has lapsed, its next sentence counts as a first
// one again.
template <class Read, class Answer>
void CLX1600Device::TakeOrAnswer(Heard& heard, bool updatesAllowed, std::uint32_t now, Read read,
                                 Answer answer) {
    if (heard.heard) {
        if (updatesAllowed) {
            read();
        }
    } else {
        answer();
        if (!m_configSent) {
            SendConfiguration();
        }
    }
    // Must come after the test above, or the first sentence would never be answered. It also runs
    // when updates are not allowed, so identification does not depend on them.
    heard.Hear(now);
}

bool CLX1600Device::ParseSentence(const CNMEAString& sentence, bool updatesAllowed,
                                  bool& valuesChanged) {
    valuesChanged = false;
    const std::uint32_t now = plat::TickCount();
    switch (sentence.GetType()) {
    case kSentenceLXWP1: {
        // Taken before the type is checked, so the text of another LX instrument is kept as well.
        m_deviceText = ReadText(sentence, 2);
        std::int32_t type = 0;
        if (!sentence.GetFieldInt(1, type) || type != kType) {
            m_lxwp1.heard = false; // another LX instrument
            return false;
        }
        if (!m_lxwp1.heard) {
            if (!m_configSent) {
                SendConfiguration();
            }
            // LXWP1 identifies the instrument, but the block end asked for is LXWP0.
            NotifyIdentified(kSentenceLXWP0);
        }
        m_lxwp1.Hear(now);
        break;
    }
    case kSentenceLXWP2:
        // The program's values go to the instrument first.
        TakeOrAnswer(
            m_lxwp2, updatesAllowed, now, [&] { ReadLxwp2(sentence, valuesChanged); },
            [this] { SendPflx2(false, 0.0); });
        break;
    case kSentenceLXWP3:
        TakeOrAnswer(
            m_lxwp3, updatesAllowed, now, [&] { ReadLxwp3(sentence, valuesChanged); },
            [this] { SendPflx3(); });
        break;
    case kSentenceLXWP5:
        TakeOrAnswer(
            m_lxwp5, updatesAllowed, now, [&] { ReadLxwp5(sentence); }, [this] { SendPflx5(); });
        break;
    default:
        break;
    }
    return AllHeard();
}

void CLX1600Device::ReadLxwp2(const CNMEAString& sentence, bool& valuesChanged) {
    std::int32_t volume = 0;
    // The volume goes straight into the settings with a mark of its own; valuesChanged covers only
    // m_values.
    if (ReadInteger(sentence, 7, volume) && instrument::IsVolumeInRange(volume) &&
        Settings().volume != volume) {
        Settings().volume = volume;
        MarkVolumeChanged();
    }
    double v = 0.0;
    if (ReadNumber(sentence, 1, v) && instrument::IsMcInRange(v)) {
        valuesChanged |= StoreIfDiffers(m_values.mc, v);
    }
    if (ReadNumber(sentence, 2, v) && instrument::IsBallastInRange(v)) {
        valuesChanged |= StoreIfDiffers(m_values.ballast, v);
    }
    if (ReadNumber(sentence, 3, v) && instrument::IsBugsInRange(v)) {
        valuesChanged |= StoreIfDiffers(m_values.bugs, v);
    }
}

void CLX1600Device::ReadLxwp3(const CNMEAString& sentence, bool& valuesChanged) {
    double feet = 0.0;
    if (ReadNumber(sentence, 1, feet)) {
        // A 16-bit value on the line: 65436 is -100 ft.
        if (feet > 32767.0) {
            // 32767 stays as it is, while 32768 becomes -32768 ft, which the range test below then
            // refuses.
            feet -= 65536.0;
        }
        const double offset = feet * kFeetToM;
        // The unknown marker is tested first, so the first offset is always taken. After that the
        // small tolerance keeps conversion noise from counting as a change.
        if (instrument::IsAltitudeOffsetInRange(offset) &&
            (IsUnknown(m_values.altitudeOffset) ||
             std::abs(offset - m_values.altitudeOffset) > 1e-8)) {
            m_values.altitudeOffset = offset;
            valuesChanged = true;
        }
    }
    // A field that is empty or not a number leaves its bytes in the block untouched.
    for (const BlockField& f : kLxwp3Fields) {
        if (f.kind == Kind::Int) {
            std::int32_t value = 0;
            if (ReadInteger(sentence, f.field, value)) {
                SetBlockInt(f.offset, value);
            }
            continue;
        }
        double value = 0.0;
        if (!ReadNumber(sentence, f.field, value)) {
            continue;
        }
        // 90 km/h on the line is stored as 25 m/s; SendPflx3 turns it back.
        if (f.kind == Kind::Speed) {
            value *= kKmhToMs;
        }
        if (std::abs(value) <= kMaxBlockValue) {
            SetBlockDouble(f.offset, value);
        }
    }
}

// Has no valuesChanged to set: changes here reach the registry through the mark that SetBlockInt
// makes.
void CLX1600Device::ReadLxwp5(const CNMEAString& sentence) {
    for (const BlockField& f : kLxwp5Fields) {
        std::int32_t value = 0;
        if (ReadInteger(sentence, f.field, value)) {
            SetBlockInt(f.offset, value);
        }
    }
}

void CLX1600Device::SendPflx2(bool withVolume, double volume) {
    const InstrumentSettings& s = Settings();
    const double loadMin = static_cast<double>(s.polar.loadmin);
    // The reverse of the step in ApplyHwDataToSettings: a load of 15 over a minimum of 30 gives
    // 1.50. Without a positive minimum there is no factor and the field stays empty.
    const double ballast = loadMin > 0.0 ? 1.0 + s.load / loadMin : UnknownValue;
    std::wstring volumeField;
    if (withVolume) {
        // Truncated first because the format would round: 49.7 goes out as 49, not 50.
        volumeField = Field(L"%.0f", std::trunc(volume));
    } else if (!IsUnknown(s.volume)) {
        volumeField = StrPrintf(L"%d", s.volume);
    }
    SendNmea(L"PFLX2," + Field(L"%.2f", s.mc) + L"," + Field(L"%.2f", ballast) + L"," +
             Field(L"%.0f", s.bugs) + L"," + Field(L"%.2f", s.polar.a * kPolarA) + L"," +
             Field(L"%.2f", s.polar.b * kPolarB) + L"," + Field(L"%.2f", s.polar.c) + L"," +
             volumeField);
}

void CLX1600Device::SendPflx3() {
    const InstrumentSettings& s = Settings();
    // Sends the sum because the instrument knows a single offset: 80 m and 20 m give 100 m, or 328
    // ft. A negative sum is written with a minus sign, not in the 16-bit form the reader also
    // accepts.
    const double feet = (s.qnhCorrection + s.altOffset) * kMetresToFeet;
    std::wstring body = L"PFLX3," + Field(L"%.0f", feet);
    for (const BlockField& f : kLxwp3Fields) {
        body += L',';
        if (f.field == 13) {
            body += L','; // field 12 stays empty
        }
        switch (f.kind) {
        case Kind::Int:
            body += StrPrintf(L"%d", BlockInt(f.offset));
            break;
        case Kind::Double:
            body += Field(L"%.1f", BlockDouble(f.offset));
            break;
        case Kind::Speed:
            body += Field(L"%.0f", BlockDouble(f.offset) * kMsToKmh);
            break;
        }
    }
    SendNmea(body);
}

void CLX1600Device::SendPflx5() {
    std::wstring body = L"PFLX5";
    for (const BlockField& f : kLxwp5Fields) {
        // The table has no entry for field 12, so the units go in just before field 13; without
        // that entry they would not be sent at all.
        if (f.field == 13) {
            body += StrPrintf(L",%d", UnitBits());
        }
        body += StrPrintf(L",%d", BlockInt(f.offset));
    }
    SendNmea(body);
}

// Knots for speed and vario with feet for altitude give 0x04 + 0x10 + 0x80 = 148. A unit that
// matches none of the factors, such as kilometres, sets no bit.
int CLX1600Device::UnitBits() {
    const std::shared_ptr<const UnitConfig> units = Units();
    int bits = 0;
    // The literals must agree with the program's own unit factors to within 1e-8. The more exact
    // 1/1852 = 0.00053996 would be about 3e-7 off and set no bit.
    if (UnitIs(units->distance.factor, 0.0005396127)) {
        bits |= 0x01; // nautical miles
    } else if (UnitIs(units->distance.factor, 0.0006213712)) {
        bits |= 0x02; // statute miles
    }
    if (UnitIs(units->speed.factor, 1.942606)) {
        bits |= 0x04; // knots
    } else if (UnitIs(units->speed.factor, 2.236937682)) {
        bits |= 0x08; // miles per hour
    }
    if (UnitIs(units->vario.factor, 1.942606)) {
        bits |= 0x10; // knots
    }
    if (UnitIs(units->altitude.factor, 3.280839895)) {
        bits |= 0x80; // feet
    }
    return bits;
}

void CLX1600Device::OnSettingsEvent(int event, std::uint32_t changeMask) {
    // This event does not look at the mask; MacCready travels in PFLX2, and PFLX3 follows it.
    if (event == kEventMcChanged) {
        SendPflx2(false, 0.0);
        SendPflx3();
        return;
    }
    if (event != kEventSettingsOk) {
        return;
    }
    if ((changeMask & kChangePolar) != 0) {
        SendPflx2(false, 0.0);
    }
    if ((changeMask & (kChangeLx1600 | kChangeUnits)) != 0) {
        SendPflx3();
        SendPflx5();
    }
    // Comes last so that the values sent above reach the instrument before the command to store.
    if ((changeMask & kChangeLx1600Store) != 0) {
        SendNmea(L"PFLX0,EEPROM");
    }
}

// Sends the volume without storing it; the settings take it over when a later LXWP2 reports it.
// The other PFLX2 fields go along with their current values.
void CLX1600Device::SetVolume(double volume) {
    if (std::isfinite(volume)) {
        SendPflx2(true, volume);
    }
}

void CLX1600Device::Alarm(int kind, int /*deviceIndex*/) {
    // Kinds other than 0 all give the same command, and a stop sends nothing.
    if (kind != 0) {
        SendNmea(L"PFLX0,ALARM");
    }
}

void CLX1600Device::AutoZero() {
    SendNmea(L"PFLX0,AUTOZERO");
}

void CLX1600Device::AudioDemo() {
    SendNmea(L"PFLX0,AUDIODEMO");
}

// Fills fields 3 (distance), 4 (arrival altitude in feet) and 8 (seconds since takeoff); the
// commas keep the other places empty.
void CLX1600Device::SendNavData(const CPlaneData& state, const CTargetData& target) {
    std::wstring body = L"PFLX4,,,";
    body += Field(L"%.0f", target.dist) + L",";
    // Tested before the conversion, because the unknown marker times 3.28 would no longer be
    // recognised and would go out as an altitude.
    body += (Known(target.arrAlt) ? StrPrintf(L"%.0f", target.arrAlt * kMetresToFeet)
                                  : std::wstring()) +
            L",";
    body += L",,,";
    // Seconds since takeoff: from the last fix on the ground that the statistics keep.
    double seconds = UnknownValue;
    if (const CFlightStat* stat = FindGlobal<CFlightStat>(L"FlightStat")) {
        const double ground = stat->GetState().lastGroundTime;
        // Without the statistics, or with either time missing, seconds stays unknown and its field
        // is empty.
        if (Known(state.time) && Known(ground)) {
            // The times are in days: a difference of 0.01 is 864 seconds.
            seconds = (state.time - ground) * 86400.0;
        }
    }
    body += Field(L"%.0f", seconds) + L",";
    SendNmea(body);
}
