#pragma once

#include "live/readers/BaseReader.h"
#include "live/readers/ReaderSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CFlight;
struct CFixRecord;

// The replay of a recorded IGC flight. Fixes come out at the pace they were recorded,
// multiplied by the rate (20 by default); between two recorded fixes more than a second apart
// (in program time) a fix interpolated between them comes out about every second. Records
// without a time (no validity character) are passed over. At the end
// the replay starts again when repeat is set, resetting the flight state first.
//
// Commands (key=value texts, any letter case, several in one text): "RATE=" replay rate,
// "REPEAT=" 0 or 1, "PAUSE=" 0 or 1, "POSITION=" index of the next fix to replay.
class CFileReader : public CBaseReader {
public:
    // Clears the flight state (wind, thermals, the task's flown state, statistics, history)
    // before the flight is replayed again.
    using ResetFlightState = std::function<void()>;

    static constexpr double kDefaultRate = 20.0;

    CFileReader(std::wstring name, ReaderSettings settings, ResetFlightState resetFlightState = {});
    ~CFileReader() override;

    // Loads the settings' file. An empty file name leaves the reader closed; a file that cannot
    // be read gives an open reader without fixes.
    void Open() override;
    bool IsFixReady() override;
    void Command(const std::wstring& text) override;
    int GetReplayPosition(int& index, int& count, bool& paused) const override;

    // The settings used by the next Open (the repeat flag is taken at construction).
    void SetSettings(const ReaderSettings& settings) { m_settings = settings; }
    double GetRate() const { return m_rate; }
    bool GetRepeat() const { return m_repeat; }
    bool IsReplayPaused() const { return m_replayPaused; }
    int GetIndex() const { return m_index; }
    int GetFixCount() const;
    const CFlight* GetFlight() const { return m_flight.get(); }

    // The values of a recorded fix in an aircraft state, as the replay delivers them: fix
    // status (bad for a record marked V), time, position, both altitudes, ground speed, track
    // and airspeed. The state's other values stay as they are.
    static void FillState(const CFixRecord& fix, CPlaneData& state);

private:
    // Delivers fix q, due at tick now.
    bool DeliverFix(const CFixRecord& q, std::uint32_t now);
    // An interpolated fix between p and q; false when none is due.
    bool DeliverInterpolated(const CFixRecord& p, const CFixRecord& q, std::uint32_t now);
    // The first fix from index from on that has a time (records without a validity character
    // have none); the fix count when there is none.
    int NextTimedFix(int from) const;

    ReaderSettings m_settings;
    ResetFlightState m_resetFlightState;
    std::wstring m_fileName;
    std::unique_ptr<CFlight> m_flight;
    std::int32_t m_index = -1;
    std::int32_t m_previous = -1; // the last recorded fix delivered; -1 after a jump or restart
    std::int32_t m_first = 0;     // the first fix with a time; the fix count when none has one
    double m_rate = kDefaultRate;
    bool m_repeat = true;
    bool m_replayPaused = false;
    double m_origin = 0.0;
    std::uint32_t m_lastDeliveredTick = 0;
};
