#include "live/computer/WindContainer.h"

#include "config/settings/RecoveryPath.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/codec/LittleEndian.h"
#include "core/geo/Geometry.h"
#include "core/io/BinArchive.h"
#include "live/state/PlaneData.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kSecondsPerDay = 86400.0;
// A measurement replaces what a layer held this many seconds ago or earlier.
constexpr double kBlendSeconds = 180.0;
// The estimators need this much speed over the ground (and through the air) to trust a track.
constexpr double kMinSpeed = 5.0;

// A value that may be blended in or stored: measured and a finite number.
bool Usable(double value) {
    return !IsUnknown(value) && std::isfinite(value);
}

// The largest wind (m/s, and radians of direction) a recovery file may hold: beyond it the
// file is damaged, and the means of the layers could no longer be formed.
constexpr double kMaxFileWind = 1000.0;

bool PlausibleWind(double value) {
    return IsUnknown(value) || std::fabs(value) <= kMaxFileWind;
}

bool AllFinite(const WindLayer& layer) {
    return std::isfinite(layer.time) && std::isfinite(layer.lowerEdge) &&
           std::isfinite(layer.direction) && std::isfinite(layer.speed) &&
           std::isfinite(layer.east) && std::isfinite(layer.north);
}

WindLayer ClearedLayer(int index, double thickness) {
    WindLayer layer;
    layer.lowerEdge = index * thickness;
    return layer;
}

// The lowest and highest altitude of a turn; unknown altitudes are left out.
void Widen(double& low, double& high, double altitude) {
    if (!Usable(altitude)) {
        return;
    }
    if (IsUnknown(low) || altitude < low) {
        low = altitude;
    }
    if (IsUnknown(high) || altitude > high) {
        high = altitude;
    }
}

double MidAltitude(double low, double high) {
    return IsUnknown(low) || IsUnknown(high) ? UnknownValue : (low + high) / 2.0;
}

} // namespace

CWindContainer::CWindContainer(std::wstring name) : CZelBase(std::move(name)) {
    Reset(-1.0);
}

CWindContainer::~CWindContainer() = default;

double CWindContainer::ThicknessFromSettings() {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    return !settings || settings->units.altitude.name == L"ft" ? kFeetThickness : kMetreThickness;
}

void CWindContainer::Reset(double keepAfter) {
    std::lock_guard lock(m_writeLock);
    ResetLocked(keepAfter);
}

void CWindContainer::ResetLocked(double keepAfter) {
    const double thickness = ThicknessFromSettings();
    m_thickness.store(thickness, std::memory_order_release);
    m_topLayer.store(kMinTopLayer, std::memory_order_release);
    m_lastWind.Store(WindVector{});
    for (int i = 0; i < kLayerCount; ++i) {
        const WindLayer layer = m_layers[i].Load();
        if (keepAfter >= 0.0 && layer.time >= keepAfter) {
            if (!IsUnknown(layer.speed)) {
                RaiseTopLayer(i);
            }
            continue;
        }
        m_layers[i].Store(ClearedLayer(i, thickness));
    }
    // The estimators start afresh too: a reference turn of the flight before is no reference.
    m_drift = DriftState{};
    m_speed = SpeedState{};
}

int CWindContainer::GetLayerIndex(double altitude) const {
    if (IsUnknown(altitude)) {
        return 0;
    }
    const double scaled = altitude / GetLayerThickness();
    if (!(scaled >= 1.0)) { // below the first layer's top, negative, or not a number
        return 0;
    }
    if (scaled >= kLayerCount - 1) {
        return kLayerCount - 1;
    }
    return static_cast<int>(scaled);
}

void CWindContainer::RaiseTopLayer(int index) {
    const int wanted = std::min(index + 1, kLayerCount);
    if (wanted > m_topLayer.load(std::memory_order_relaxed)) {
        m_topLayer.store(wanted, std::memory_order_release);
    }
}

WindLayer CWindContainer::GetLayerForAltitude(double altitude) {
    std::lock_guard lock(m_writeLock);
    return LayerForAltitudeLocked(altitude);
}

WindLayer CWindContainer::LayerForAltitudeLocked(double altitude) {
    const int index = GetLayerIndex(altitude);
    RaiseTopLayer(index);
    return m_layers[index].Load();
}

WindLayer CWindContainer::GetLayer(int index) const {
    if (index < 0 || index >= kLayerCount) {
        return ClearedLayer(0, 0.0);
    }
    return m_layers[index].Load();
}

bool CWindContainer::SetLayer(int index, const WindLayer& layer) {
    if (index < 0 || index >= kLayerCount || !AllFinite(layer)) {
        return false;
    }
    std::lock_guard lock(m_writeLock);
    m_layers[index].Store(layer);
    return true;
}

bool CWindContainer::SetLastWind(const WindVector& wind) {
    if (!std::isfinite(wind.direction) || !std::isfinite(wind.speed)) {
        return false;
    }
    std::lock_guard lock(m_writeLock);
    m_lastWind.Store(wind);
    return true;
}

void CWindContainer::AddMeasurement(double direction, double speed, double altitude, double time) {
    std::lock_guard lock(m_writeLock);
    AddMeasurementLocked(direction, speed, altitude, time);
}

void CWindContainer::AddMeasurementLocked(double direction, double speed, double altitude,
                                          double time) {
    if (!Usable(direction) || !Usable(speed) || !Usable(time)) {
        return;
    }
    m_lastWind.Store(WindVector{direction, speed});
    const int index = GetLayerIndex(altitude);
    RaiseTopLayer(index);
    WindLayer layer = m_layers[index].Load();

    // A layer never updated (or holding no vector) takes the measurement as it is.
    double weight = 1.0;
    if (layer.time >= 0.0 && !IsUnknown(layer.east) && !IsUnknown(layer.north)) {
        const double age = std::clamp((time - layer.time) * kSecondsPerDay, 0.0, kBlendSeconds);
        weight = age / kBlendSeconds;
    }
    const double east = std::sin(direction) * speed;
    const double north = std::cos(direction) * speed;
    if (weight >= 1.0) {
        layer.east = east;
        layer.north = north;
    } else {
        layer.east = layer.east * (1.0 - weight) + east * weight;
        layer.north = layer.north * (1.0 - weight) + north * weight;
    }
    layer.time = time;
    layer.direction = std::atan2(layer.east, layer.north);
    layer.speed = std::sqrt(layer.east * layer.east + layer.north * layer.north);
    m_layers[index].Store(layer);
}

void CWindContainer::ApplyToPlane(CPlaneData& plane) {
    std::lock_guard lock(m_writeLock);
    ApplyToPlaneLocked(plane);
}

void CWindContainer::ApplyToPlaneLocked(CPlaneData& plane) {
    const WindLayer layer = LayerForAltitudeLocked(plane.baroAltitude);
    if (!IsUnknown(layer.direction) && !IsUnknown(layer.speed)) {
        plane.windDirection = layer.direction;
        plane.windSpeed = layer.speed;
    } else {
        const WindVector last = m_lastWind.Load();
        plane.windDirection = last.direction;
        plane.windSpeed = last.speed;
    }
}

void CWindContainer::Update(CPlaneData& plane, bool save) {
    std::lock_guard lock(m_writeLock);
    if ((plane.flags & kPlaneFlying) == 0) {
        return;
    }
    if (const CSettings* settings = FindGlobal<CSettings>(L"Settings")) {
        if (settings->system.wind1) {
            DriftEstimator(plane);
        }
        if (settings->system.wind2 && (plane.flags & (kPlaneNoGroundSpeed | kPlaneNoTrack)) == 0) {
            SpeedEstimator(plane);
        }
        if (settings->system.wind3 &&
            (plane.flags & (kPlaneNoGroundSpeed | kPlaneNoTrack | kPlaneNoAirspeed)) == 0) {
            AirspeedEstimator(plane);
        }
    }
    ApplyToPlaneLocked(plane);
    if (save) {
        // A file that cannot be written now is written whole at the next fix.
        (void)SaveRecoveryLocked();
    }
}

// The thermal drifts with the wind: the centre of each finished turn, measured against the
// centre of the turn after the first full one, moves the way the wind blows.
void CWindContainer::DriftEstimator(const CPlaneData& plane) {
    DriftState& d = m_drift;
    const int turn = plane.turnCount;
    const double altitude = plane.baroAltitude;
    if (turn <= 0) {
        d = DriftState{};
        d.lowAltitude = d.highAltitude = Usable(altitude) ? altitude : UnknownValue;
        d.turnSeen = 1;
        d.wholeTurn = true; // the next turn begins with the next fix
        return;
    }
    if (turn == d.turnSeen || d.count == 0) {
        if (turn != d.turnSeen) {
            d.wholeTurn = false; // a turn met in its middle
        }
        if (Usable(plane.latitude) && Usable(plane.longitude)) {
            d.sumLat += plane.latitude;
            d.sumLon += plane.longitude;
            ++d.count;
        }
        Widen(d.lowAltitude, d.highAltitude, altitude);
    } else {
        const GeoPoint centre{d.sumLat / d.count, d.sumLon / d.count};
        const double now = plane.time;
        // A turn met in its middle has no centre to speak of.
        if (d.wholeTurn && turn == 2) {
            d.hasReference = Usable(now);
            d.referenceLat = centre.lat;
            d.referenceLon = centre.lon;
            d.referenceTime = now;
        } else if (d.wholeTurn && turn > 4 && d.hasReference && Usable(now)) {
            double distance = 0.0;
            double bearing = 0.0;
            const GeoPoint reference{d.referenceLat, d.referenceLon};
            const double days = now - d.referenceTime;
            if (DistanceBearing(distance, bearing, centre, reference) && days > 0.0) {
                AddMeasurementLocked(bearing, distance / (days * kSecondsPerDay),
                                     MidAltitude(d.lowAltitude, d.highAltitude), now);
            }
        }
        d.sumLat = 0.0;
        d.sumLon = 0.0;
        d.count = 0;
        d.lowAltitude = d.highAltitude = Usable(altitude) ? altitude : UnknownValue;
        d.wholeTurn = true;
    }
    d.turnSeen = turn;
}

// Circling in wind, the ground speed is highest flying downwind and lowest flying upwind:
// half the difference is the wind speed, and the tracks at the two extremes say where from.
void CWindContainer::SpeedEstimator(const CPlaneData& plane) {
    SpeedState& s = m_speed;
    const double speed = plane.groundSpeed;
    const double track = plane.track;
    if (!(speed >= kMinSpeed) || !std::isfinite(speed) || !Usable(track)) {
        return;
    }
    const double altitude = Usable(plane.baroAltitude) ? plane.baroAltitude : UnknownValue;
    const auto restart = [&] {
        s.collected = true;
        s.lowSpeed = s.highSpeed = speed;
        s.lowTrack = s.highTrack = track;
        s.lowAltitude = s.highAltitude = altitude;
    };
    const int turn = plane.turnCount;
    if (turn <= 0) {
        restart();
        s.wholeTurn = true; // the next turn begins with the extremes of this fix
        s.turnSeen = 1;
        return;
    }
    if (turn == s.turnSeen && s.collected) {
        Widen(s.lowAltitude, s.highAltitude, altitude);
        if (speed < s.lowSpeed) {
            s.lowSpeed = speed;
            s.lowTrack = track;
        } else if (speed > s.highSpeed) {
            s.highSpeed = speed;
            s.highTrack = track;
        }
    } else {
        // Only a turn whose extremes were collected from its beginning gives a measurement.
        if (s.collected && s.wholeTurn && turn != s.turnSeen) {
            double a = ModFloor(s.highTrack + kPi, kTwoPi); // downwind, turned upwind
            double b = ModFloor(s.lowTrack, kTwoPi);        // upwind
            if (std::fabs(a - b) > kPi) {
                (a < b ? a : b) += kTwoPi;
            }
            AddMeasurementLocked(ModFloor((a + b) / 2.0, kTwoPi), (s.highSpeed - s.lowSpeed) / 2.0,
                                 MidAltitude(s.lowAltitude, s.highAltitude), plane.time);
        }
        // A new turn seen while collecting begins here; the first fix met in a turn under
        // way (after a start or a reset in the middle of a climb) does not begin it.
        s.wholeTurn = s.collected;
        restart();
    }
    s.turnSeen = turn;
}

// Ground vector minus wind is the air vector; each fix moves the wind so that the air
// vector's length closes 5 % of its difference to the true airspeed.
void CWindContainer::AirspeedEstimator(const CPlaneData& plane) {
    const double groundSpeed = plane.groundSpeed;
    const double airspeed = plane.airspeed;
    const double track = plane.track;
    if (!(groundSpeed >= kMinSpeed) || !(airspeed >= kMinSpeed) || !std::isfinite(groundSpeed) ||
        !std::isfinite(airspeed) || !Usable(track)) {
        return;
    }
    const WindVector last = m_lastWind.Load();
    double wx = 0.0; // where the air moves to
    double wy = 0.0;
    if (last.IsKnown()) {
        wx = -std::sin(last.direction) * last.speed;
        wy = -std::cos(last.direction) * last.speed;
    }
    const double ax = groundSpeed * std::sin(track) - wx;
    const double ay = groundSpeed * std::cos(track) - wy;
    const double h = std::sqrt(ax * ax + ay * ay);
    if (!(h > 0.0)) {
        return;
    }
    const double q = 0.05 * (h - airspeed) / h;
    const double nx = wx + q * ax;
    const double ny = wy + q * ay;
    AddMeasurementLocked(std::atan2(nx, ny) + kPi, std::sqrt(nx * nx + ny * ny), plane.baroAltitude,
                         plane.time);
}

void CWindContainer::GetWindBetween(double altitude1, double altitude2, double& direction,
                                    double& speed) const {
    int from = GetLayerIndex(altitude1);
    int to = GetLayerIndex(altitude2);
    if (from > to) {
        std::swap(from, to);
    }
    double east = 0.0;
    double north = 0.0;
    int count = 0;
    for (int i = from; i <= to; ++i) {
        const WindLayer layer = m_layers[i].Load();
        if (!IsUnknown(layer.east) && !IsUnknown(layer.north)) {
            east += layer.east;
            north += layer.north;
            ++count;
        }
    }
    if (count == 0) {
        const WindVector last = m_lastWind.Load();
        direction = last.direction;
        speed = last.speed;
        return;
    }
    east /= count;
    north /= count;
    direction = std::atan2(east, north);
    speed = std::sqrt(east * east + north * north);
}

double CWindContainer::GetMaxSpeed() const {
    const int top = std::min(GetTopLayer(), kLayerCount);
    double best = 0.0;
    for (int i = 1; i < top; ++i) {
        const double speed = m_layers[i].Load().speed;
        if (!IsUnknown(speed) && speed > best) {
            best = speed;
        }
    }
    return best;
}

void CWindContainer::CopyFrom(const CWindContainer& other) {
    if (&other == this) {
        return;
    }
    std::lock_guard lock(m_writeLock);
    m_thickness.store(other.GetLayerThickness(), std::memory_order_release);
    m_topLayer.store(other.GetTopLayer(), std::memory_order_release);
    m_lastWind.Store(other.GetLastWind());
    // Every layer, not only those in use: layers above the other's top layer would otherwise
    // keep what this container held before and come back as soon as the top layer rises.
    for (int i = 0; i < kLayerCount; ++i) {
        m_layers[i].Store(other.m_layers[i].Load());
    }
}

CBinArchive& CWindContainer::Archive() {
    if (!m_archive) {
        m_archive = std::make_unique<CBinArchive>();
    }
    return *m_archive;
}

void CWindContainer::EncodeLayers(std::span<const WindLayer, kLayerCount> layers,
                                  std::span<std::uint8_t, kBlockBytes> out) {
    std::uint8_t* p = out.data();
    for (const WindLayer& layer : layers) {
        for (double v :
             {layer.time, layer.lowerEdge, layer.direction, layer.speed, layer.east, layer.north}) {
            codec::PutLe(p, v);
            p += sizeof(double);
        }
    }
}

bool CWindContainer::DecodeLayers(std::span<const std::uint8_t> block,
                                  std::span<WindLayer, kLayerCount> out) {
    if (block.size() != kBlockBytes) {
        return false;
    }
    const std::uint8_t* p = block.data();
    for (WindLayer& layer : out) {
        for (double* v : {&layer.time, &layer.lowerEdge, &layer.direction, &layer.speed,
                          &layer.east, &layer.north}) {
            *v = codec::GetLe<double>(p);
            p += sizeof(double);
        }
    }
    return true;
}

bool CWindContainer::LoadRecovery() {
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty()) {
        return false;
    }
    std::lock_guard lock(m_writeLock);
    ResetLocked(-1.0);

    // Everything is read and checked before any of it is taken: a file that fails in its
    // last item leaves the container as reset as one that fails in its first.
    CBinArchive archive;
    WindVector last;
    double thickness = 0.0;
    std::int32_t layerCount = 0;
    std::int32_t layerSize = 0;
    std::int32_t topLayer = 0;
    std::vector<std::uint8_t> block;
    std::array<WindLayer, kLayerCount> layers;
    bool ok = archive.Open(path, false) && archive.ReadDouble(last.direction) &&
              archive.ReadDouble(last.speed) && archive.ReadDouble(thickness) &&
              archive.Read32(layerCount) && archive.Read32(layerSize) && archive.Read32(topLayer);
    ok = ok && layerCount == kLayerCount && layerSize == static_cast<std::int32_t>(kLayerBytes) &&
         topLayer >= kMinTopLayer && topLayer <= kLayerCount;
    ok = ok && archive.ReadBlob(block) && archive.IsOk() && DecodeLayers(block, layers);
    // Numbers a writer never stores: a thickness that is not a positive length, values that
    // are not numbers at all (every mean of the layers would take them over), winds beyond
    // any measurement, a last wind with only one of its two values.
    ok = ok && std::isfinite(thickness) && thickness > 0.0 && PlausibleWind(last.direction) &&
         PlausibleWind(last.speed) && IsUnknown(last.direction) == IsUnknown(last.speed) &&
         std::all_of(layers.begin(), layers.end(), [](const WindLayer& l) {
             return AllFinite(l) && PlausibleWind(l.direction) && PlausibleWind(l.speed) &&
                    PlausibleWind(l.east) && PlausibleWind(l.north);
         });
    if (!ok) {
        return false;
    }
    m_thickness.store(thickness, std::memory_order_release);
    m_topLayer.store(topLayer, std::memory_order_release);
    m_lastWind.Store(last);
    for (int i = 0; i < kLayerCount; ++i) {
        m_layers[i].Store(layers[i]);
    }
    return true;
}

bool CWindContainer::SaveRecovery() {
    std::lock_guard lock(m_writeLock);
    return SaveRecoveryLocked();
}

bool CWindContainer::SaveRecoveryLocked() {
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty()) {
        return false;
    }
    std::array<WindLayer, kLayerCount> layers;
    for (int i = 0; i < kLayerCount; ++i) {
        layers[i] = m_layers[i].Load();
    }
    std::array<std::uint8_t, kBlockBytes> block{};
    EncodeLayers(layers, block);
    const WindVector last = m_lastWind.Load();

    CBinArchive& archive = Archive();
    archive.Open(path, true);
    archive.WriteDouble(last.direction);
    archive.WriteDouble(last.speed);
    archive.WriteDouble(GetLayerThickness());
    archive.Write32(static_cast<std::int32_t>(kLayerCount));
    archive.Write32(static_cast<std::int32_t>(kLayerBytes));
    archive.Write32(static_cast<std::int32_t>(GetTopLayer()));
    archive.WriteBlob(block.data(), kBlockBytes);
    // Close writes nothing after a failed item and says so.
    return archive.Close(false);
}

bool CWindContainer::DeleteRecovery() {
    std::lock_guard lock(m_writeLock);
    std::filesystem::path used;
    if (m_archive) {
        used = m_archive->GetPath();
        m_archive.reset();
    }
    // The file the archive wrote goes even without settings (the stop of a program whose
    // settings are gone), and the one the settings name now.
    RemoveRecoveryFiles(used, kRecoveryFile);
    return true;
}

double WindArrowLength(double speed, double width) {
    const double length = std::min(std::sqrt(std::fabs(width * width * speed / 60.0)), width);
    return std::isfinite(length) ? length : 0.0;
}

double WindGraphScale(double dx, double dy, int n) {
    if (n < 1) {
        return 0.0;
    }
    return (dx * dx + dy * dy) * 30.0 / n / n;
}
