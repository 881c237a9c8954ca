#pragma once

#include "core/base/SeqLock.h"
#include "core/base/ZelBase.h"
#include "core/types/Unknown.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

class CBinArchive;
class CPlaneData;

// One altitude layer of the wind store; also the record of the recovery file (six
// little-endian doubles, 48 bytes, in this order).
struct WindLayer {
    double time = -1.0;              // OLE date of the last update; -1.0: never updated
    double lowerEdge = 0.0;          // metres: index x thickness
    double direction = UnknownValue; // radians, where the wind comes from (-pi .. pi)
    double speed = UnknownValue;     // m/s
    double east = UnknownValue;      // speed x sin(direction), the blended vector
    double north = UnknownValue;     // speed x cos(direction)

    friend bool operator==(const WindLayer&, const WindLayer&) = default;
};
static_assert(sizeof(WindLayer) == 48, "a wind layer is six doubles");

// A wind: where it comes from (radians) and its speed (m/s); both unknown when there is none.
struct WindVector {
    double direction = UnknownValue;
    double speed = UnknownValue;

    bool IsKnown() const { return !IsUnknown(direction) && !IsUnknown(speed); }
    friend bool operator==(const WindVector&, const WindVector&) = default;
};

// The wind as a function of altitude: 150 layers of one thickness (1000 ft when the altitude
// unit is feet or there are no live settings, else 300 m), each blending the measurements
// that fall into it, and the last measurement of any estimator. Three estimators, switched on
// by the settings Wind1, Wind2 and Wind3, measure while flying: the drift of the thermal
// centre from turn to turn, the ground-speed extremes of each turn, and a continuous
// correction that makes the air vector agree with the instrument's true airspeed. Their state
// belongs to the container, so that two containers (the live "WindContainer" and the wind
// dialog's "EditWindContainer", or those of tests) never share it, and a reset clears it with
// the layers. The circling estimators measure only turns they saw from their beginning: the
// first turn met in the middle of a climb (after a start or a reset) gives no measurement.
//
// The top layer is the number of layers in use: one above the highest layer that has been
// asked for or has received data, never below 10 (the range the wind displays show). The
// wind displays, GetMaxSpeed and the recovery file's check all count it so. (Keeping it as
// the highest index itself would leave the highest used layer out of the displays.)
//
// Threads: the reader thread writes (the per-fix Update, Reset at a new flight); the target
// thread, the draw thread and the user interface read. Every layer and the last wind sit in a
// sequence lock (core/base/SeqLock.h), so a reader takes each of them whole without waiting,
// while the writer blends a measurement in; the top layer and the thickness are atomic.
// Writers (Update, AddMeasurement, ApplyToPlane, Reset, SetLayer, CopyFrom into this
// container, LoadRecovery) are serialised by a lock of their own that readers never take;
// the estimators' state and the recovery archive are touched only under it.
class CWindContainer : public CZelBase {
public:
    static constexpr int kLayerCount = 150;
    static constexpr std::uint32_t kLayerBytes = 48;
    static constexpr std::uint32_t kBlockBytes = kLayerCount * kLayerBytes; // 7200
    static constexpr int kMinTopLayer = 10;
    static constexpr double kFeetThickness = 304.8;
    static constexpr double kMetreThickness = 300.0;
    static constexpr std::wstring_view kRecoveryFile = L"mzm_wind.rcv";

    explicit CWindContainer(std::wstring name = L"WindContainer");
    ~CWindContainer() override;

    // Top layer 10, last wind unknown, thickness from the altitude unit. With keepAfter not
    // negative, layers updated at or after it are kept (raising the top layer when their
    // speed is known); every other layer is cleared (time -1.0, lower edge index x
    // thickness, the rest unknown). -1.0 clears them all.
    void Reset(double keepAfter = -1.0);

    double GetLayerThickness() const { return m_thickness.load(std::memory_order_acquire); }
    // 0 for an unknown altitude (or not a number), else altitude / thickness truncated and
    // limited to 0 .. 149.
    int GetLayerIndex(double altitude) const;
    // A copy of the layer of that altitude, after raising the top layer to take it in.
    WindLayer GetLayerForAltitude(double altitude);
    // A copy of one layer; a cleared layer for an index outside 0 .. 149.
    WindLayer GetLayer(int index) const;
    // Replaces one layer (the wind dialog's edits). False, nothing changed, for an index
    // outside 0 .. 149 or a value that is not a finite number.
    bool SetLayer(int index, const WindLayer& layer);
    int GetTopLayer() const { return m_topLayer.load(std::memory_order_acquire); }
    // The most recent measurement of any estimator; unknown after a reset.
    WindVector GetLastWind() const { return m_lastWind.Load(); }
    // Replaces the last wind (the wind dialog's edits). False, nothing changed, for a value
    // that is not a finite number.
    bool SetLastWind(const WindVector& wind);

    // Blends one measurement into the layer of its altitude: the older the layer's last
    // update (up to 180 s), the more the measurement counts. Ignored when the direction,
    // speed or time is unknown or not finite.
    void AddMeasurement(double direction, double speed, double altitude, double time);
    // Writes the wind of the plane's altitude (the last wind when that layer has none) into
    // the plane's wind direction and speed.
    void ApplyToPlane(CPlaneData& plane);
    // Per fix, only while flying: the estimators the settings switch on, then ApplyToPlane,
    // then with save the recovery file.
    void Update(CPlaneData& plane, bool save);
    // The mean wind of the layers from the one altitude's to the other's (either order), of
    // those whose components are known; the last wind when there is none.
    void GetWindBetween(double altitude1, double altitude2, double& direction, double& speed) const;
    // The largest known speed of the layers 1 .. top layer - 1; 0 when none.
    double GetMaxSpeed() const;
    // Thickness, top layer, last wind and every layer of the other container (the estimators'
    // state and the archive stay this container's own).
    void CopyFrom(const CWindContainer& other);

    // The recovery file "mzm_wind.rcv" in the settings' RecoverFolder. Load: false without
    // live settings; a file that is missing, short, damaged or out of range leaves the
    // container reset. Save: true when the file was written. Delete: always true.
    [[nodiscard]] bool LoadRecovery();
    [[nodiscard]] bool SaveRecovery();
    bool DeleteRecovery();

    // The file's 7200-byte layer block, and back (false for a block of another size).
    static void EncodeLayers(std::span<const WindLayer, kLayerCount> layers,
                             std::span<std::uint8_t, kBlockBytes> out);
    static bool DecodeLayers(std::span<const std::uint8_t> block,
                             std::span<WindLayer, kLayerCount> out);

private:
    struct DriftState {
        int turnSeen = 0;
        int count = 0;
        double sumLat = 0.0;
        double sumLon = 0.0;
        double lowAltitude = UnknownValue;
        double highAltitude = UnknownValue;
        bool wholeTurn = false; // the sums began with the turn, not in its middle
        bool hasReference = false;
        double referenceLat = 0.0;
        double referenceLon = 0.0;
        double referenceTime = 0.0;
    };
    struct SpeedState {
        int turnSeen = 0;
        bool collected = false; // the extremes hold at least one fix
        bool wholeTurn = false; // and began with the turn, not in its middle
        double lowSpeed = 0.0;
        double highSpeed = 0.0;
        double lowTrack = 0.0;
        double highTrack = 0.0;
        double lowAltitude = UnknownValue;
        double highAltitude = UnknownValue;
    };

    // The writer-side steps; the caller holds m_writeLock.
    void ResetLocked(double keepAfter);
    void RaiseTopLayer(int index);
    WindLayer LayerForAltitudeLocked(double altitude);
    void AddMeasurementLocked(double direction, double speed, double altitude, double time);
    void ApplyToPlaneLocked(CPlaneData& plane);
    void DriftEstimator(const CPlaneData& plane);
    void SpeedEstimator(const CPlaneData& plane);
    void AirspeedEstimator(const CPlaneData& plane);
    bool SaveRecoveryLocked();
    CBinArchive& Archive();

    static double ThicknessFromSettings();

    std::array<SeqLock<WindLayer>, kLayerCount> m_layers;
    std::atomic<std::int32_t> m_topLayer{kMinTopLayer};
    std::atomic<double> m_thickness{kFeetThickness};
    SeqLock<WindVector> m_lastWind;

    std::mutex m_writeLock;
    DriftState m_drift;
    SpeedState m_speed;
    std::unique_ptr<CBinArchive> m_archive;
};

// Length in pixels of a wind arrow for a speed in a square of that width:
// min(sqrt(|width^2 x speed / 60|), width); 0 for a value that is not a number.
double WindArrowLength(double speed, double width);
// Scale of the wind dialog's graph: (dx^2 + dy^2) x 30 / n / n, 0 when n < 1.
double WindGraphScale(double dx, double dy, int n);
