#include "live/computer/Thermals.h"

#include "config/settings/RecoveryPath.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/io/BinArchive.h"
#include "core/io/WidePath.h"
#include "live/state/PlaneData.h"
#include "platform/os/File.h"

#include <cmath>
#include <system_error>
#include <utility>

namespace {

// The plane's energy altitude as the ring keeps it (single precision); unknown when it is
// unknown or has no finite single-precision value, so no infinity reaches a climb rate.
float EnergyAltitude(const CPlaneData& plane) {
    if (IsUnknown(plane.energyAltitude)) {
        return UnknownFloat;
    }
    const auto value = static_cast<float>(plane.energyAltitude);
    return std::isfinite(value) ? value : UnknownFloat;
}

bool IsKnown(float value) {
    return value != UnknownFloat;
}

// A time a climb can be dated by.
bool IsUsableTime(double time) {
    return !IsUnknown(time) && std::isfinite(time);
}

} // namespace

// ThermalRing

const ThermalEntry* ThermalRing::Newest(int k) const {
    if (k < 0 || k >= count) {
        return nullptr;
    }
    return &slots[static_cast<std::size_t>((head + kSize - 1 - k) % kSize)];
}

ThermalEntry* ThermalRing::Newest(int k) {
    return const_cast<ThermalEntry*>(std::as_const(*this).Newest(k));
}

double ThermalRing::AverageClimb(int n) const {
    double gain = 0.0;
    double days = 0.0;
    for (int k = 0; k < n && k < count; ++k) {
        const ThermalEntry& e = *Newest(k);
        if (IsKnown(e.entryAltitude) && IsKnown(e.exitAltitude)) {
            gain += e.exitAltitude - e.entryAltitude;
        }
        days += e.endTime - e.startTime;
    }
    if (days == 0.0) {
        return UnknownValue;
    }
    // Flights give neither a gain beyond single precision nor a duration of a fraction of a
    // nanosecond; a ring read from a file might, and an infinite climb is no answer.
    const double average = gain / (days * 86400.0);
    return std::isfinite(average) ? average : UnknownValue;
}

bool ThermalRing::IsSound() const {
    if (head < 0 || head >= kSize || count < 0 || count > kSize) {
        return false;
    }
    for (const ThermalEntry& e : slots) {
        if (!std::isfinite(e.entryAltitude) || !std::isfinite(e.exitAltitude) ||
            !std::isfinite(e.startTime) || !std::isfinite(e.endTime) ||
            !std::isfinite(e.averageClimb)) {
            return false;
        }
    }
    for (int k = 0; k < count; ++k) {
        const ThermalEntry& e = *Newest(k);
        if (!IsUsableTime(e.startTime) || !IsUsableTime(e.endTime) || e.endTime < e.startTime) {
            return false;
        }
    }
    return true;
}

// CThermals

CThermals::CThermals(std::wstring name) : CZelBase(std::move(name)) {}

CThermals::~CThermals() = default;

void CThermals::Reset() {
    std::lock_guard lock(m_writeLock);
    ResetLocked();
    Publish();
}

void CThermals::ResetLocked() {
    m_ring = ThermalRing{};
}

void CThermals::Update(const CPlaneData& plane) {
    std::lock_guard lock(m_writeLock);
    UpdateLocked(plane);
    Publish();
}

void CThermals::UpdateLocked(const CPlaneData& plane) {
    // A fix without a time can neither open a climb nor tell whether it continues one.
    if (!IsUsableTime(plane.time)) {
        return;
    }
    const ThermalEntry* newest = m_ring.Newest();
    if (newest != nullptr && plane.time - newest->endTime < kContinueDays) {
        UpdateLastLocked(plane);
        return;
    }
    // The whole slot is cleared, not only the fields set here: with an unknown energy
    // altitude the exit altitude would otherwise stay that of the climb this one replaces.
    ThermalEntry& slot = m_ring.slots[static_cast<std::size_t>(m_ring.head)];
    slot = ThermalEntry{};
    slot.entryAltitude = EnergyAltitude(plane);
    slot.startTime = plane.time;
    if (m_ring.count < ThermalRing::kSize) {
        ++m_ring.count;
    }
    m_ring.head = (m_ring.head + 1) % ThermalRing::kSize;
    UpdateLastLocked(plane);
}

void CThermals::UpdateLast(const CPlaneData& plane, bool save) {
    std::lock_guard lock(m_writeLock);
    if (m_ring.count == 0) {
        return;
    }
    UpdateLastLocked(plane);
    Publish();
    if (save) {
        // A file that cannot be written now is written again on the next circling fix; the
        // climbs in memory are what the flight uses.
        (void)SaveLocked();
    }
}

void CThermals::UpdateLastLocked(const CPlaneData& plane) {
    ThermalEntry* e = m_ring.Newest();
    // A fix without a time, or one dated before the climb began (a receiver's clock that
    // jumped back), would give the climb a negative duration that corrupts every average.
    if (e == nullptr || !IsUsableTime(plane.time) || plane.time < e->startTime) {
        return;
    }
    const float altitude = EnergyAltitude(plane);
    if (IsKnown(altitude)) {
        if (!IsKnown(e->entryAltitude)) {
            e->entryAltitude = altitude;
        }
        e->exitAltitude = altitude;
    }
    e->endTime = plane.time;
    const double dt = e->Duration();
    float climb = 0.0F;
    if (dt > 0.0 && IsKnown(e->entryAltitude) && IsKnown(e->exitAltitude)) {
        climb = static_cast<float>((static_cast<double>(e->exitAltitude) - e->entryAltitude) / dt);
        if (!std::isfinite(climb)) {
            climb = 0.0F;
        }
    }
    e->averageClimb = climb;
}

void CThermals::EndClimb(const CPlaneData& plane) {
    (void)plane; // the climb's own times decide
    std::lock_guard lock(m_writeLock);
    EndClimbLocked();
    Publish();
}

bool CThermals::EndClimbLocked() {
    const ThermalEntry* e = m_ring.Newest();
    if (e == nullptr || e->endTime - e->startTime >= kMinClimbDays) {
        return false;
    }
    --m_ring.count;
    m_ring.head = (m_ring.head + ThermalRing::kSize - 1) % ThermalRing::kSize;
    return true;
}

void CThermals::OnFix(const CPlaneData& plane, std::optional<std::uint16_t> previousFlags,
                      bool save) {
    if ((plane.flags & kPlaneFlightStarted) == 0) {
        return;
    }
    const bool circling = (plane.flags & kPlaneCircling) != 0;
    std::lock_guard lock(m_writeLock);
    bool dropped = false;
    if (previousFlags) {
        const bool wasCircling = (*previousFlags & kPlaneCircling) != 0;
        if (!wasCircling && circling) {
            UpdateLocked(plane);
        } else if (wasCircling && !circling) {
            dropped = EndClimbLocked();
        }
    }
    if (circling) {
        UpdateLastLocked(plane);
    }
    Publish();
    // The file follows every circling fix, and also a dropped climb: otherwise a crash before
    // the next climb would bring the dropped one back. A change made on a fix that was not to
    // be saved (the chain saves on a schedule) waits for the next fix that is.
    if ((circling && m_ring.count > 0) || dropped) {
        m_unsaved = true;
    }
    if (save && m_unsaved) {
        m_unsaved = !SaveLocked(); // as in UpdateLast
    }
}

std::optional<ThermalEntry> CThermals::GetClimb(int k) const {
    const ThermalRing ring = Snapshot();
    const ThermalEntry* e = ring.Newest(k);
    if (e == nullptr) {
        return std::nullopt;
    }
    return *e;
}

double CThermals::GetLastClimb() const {
    const std::optional<ThermalEntry> e = GetClimb(0);
    return e ? static_cast<double>(e->averageClimb) : UnknownValue;
}

std::filesystem::path CThermals::RecoveryPath() {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    // No folder is no place for the file: it would land wherever the program was started.
    if (settings == nullptr || settings->system.recoverFolder.empty()) {
        return {};
    }
    return WidePath(settings->system.recoverFolder) / WidePath(kRecoveryFile);
}

CBinArchive* CThermals::OpenArchive(bool write) {
    const std::filesystem::path path = RecoveryPath();
    if (path.empty()) {
        return nullptr;
    }
    if (!m_archive) {
        m_archive = std::make_unique<CBinArchive>();
    }
    // Whether it opened tells IsOk.
    (void)m_archive->Open(path, write);
    return m_archive.get();
}

bool CThermals::LoadRecovery() {
    std::lock_guard lock(m_writeLock);
    ResetLocked();
    Publish();
    CBinArchive* archive = OpenArchive(false);
    if (archive == nullptr) {
        return false;
    }
    CBinArchive& ar = *archive;
    ThermalRing ring;
    if (ar.IsOk()) {
        ar.Read32(ring.count);
        ar.Read32(ring.head);
        for (ThermalEntry& e : ring.slots) {
            ar.ReadFloat(e.entryAltitude);
            ar.ReadFloat(e.exitAltitude);
            ar.ReadDouble(e.startTime);
            ar.ReadDouble(e.endTime);
            ar.ReadFloat(e.averageClimb);
        }
    }
    // The file is exactly the items above: a longer one is not a file of this store.
    const bool ok = ar.IsOk() && ar.BytesLeft() == 0 && ring.IsSound();
    // What was read is not kept in memory; the next save starts the archive afresh.
    ar.Rewind();
    ar.Reset();
    if (!ok) {
        return false;
    }
    m_ring = ring;
    Publish();
    return true;
}

bool CThermals::SaveRecovery() {
    std::lock_guard lock(m_writeLock);
    return SaveLocked();
}

bool CThermals::SaveLocked() {
    CBinArchive* archive = OpenArchive(true);
    if (archive == nullptr) {
        return false;
    }
    CBinArchive& ar = *archive;
    // A failed item sticks, and Close then writes nothing and reports it.
    ar.Write32(m_ring.count);
    ar.Write32(m_ring.head);
    for (const ThermalEntry& e : m_ring.slots) {
        ar.WriteFloat(e.entryAltitude);
        ar.WriteFloat(e.exitAltitude);
        ar.WriteDouble(e.startTime);
        ar.WriteDouble(e.endTime);
        ar.WriteFloat(e.averageClimb);
    }
    return ar.Close(false);
}

bool CThermals::DeleteRecovery() {
    std::lock_guard lock(m_writeLock);
    std::filesystem::path used;
    if (m_archive) {
        used = m_archive->GetPath();
        m_archive.reset();
    }
    RemoveRecoveryFiles(used, kRecoveryFile);
    return true;
}
