// The task recovery file "mzm_task.rcv", to which navigation writes the whole task after every
// fix so that a restart in the air continues the task: CTask's record in the binary state
// archive and the file's save, load and removal.

#include "config/settings/RecoveryPath.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/io/BinArchive.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/WpContainer.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace {

// The fewest bytes a task point record can take: kind, name length, twelve doubles, the
// auto-name flag and the headwind, then its zone's style, three flags, ten doubles, the two
// radii, the track marker and count, and the track block's length (an empty block).
constexpr std::uint64_t kMinZoneRecord = 4 + 3 + 4 * 8 + 4 + 4 + 6 * 8 + 4 + 4 + 4;
constexpr std::uint64_t kMinPointRecord = 4 + 4 + 12 * 8 + 1 + 8 + kMinZoneRecord;
// The options record: the task time and the assigned-area flag.
constexpr std::uint64_t kOptionsRecord = 4 + 1;

bool AllFinite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool CTask::WriteBinary(CBinArchive& archive) const {
    CTaskLock lock;
    archive.Write32(m_count);
    archive.Write32(selectedArea);
    archive.WriteDouble(turnSum);
    archive.Write32(active);
    for (double v : {remainingDist, achievedDist, glideMargin, reachDist, ete, startAlt}) {
        archive.WriteDouble(v);
    }
    archive.WriteString(ldText);
    archive.Write32(pendingLeg);
    archive.WriteDouble(noticeUntil);
    archive.WriteString(noticeCaption);
    archive.WriteString(noticeValue);
    archive.WriteDouble(soundBlockedUntil);
    archive.WriteString(classText);
    archive.WriteString(name);
    archive.WriteDouble(taskDist);
    archive.WriteDouble(triangleDist);
    archive.Write8(triangle ? 1 : 0);
    archive.Write8(fai ? 1 : 0);
    archive.Write32(m_capacity);
    for (int i = 0; i < m_count; ++i) {
        m_points[static_cast<std::size_t>(i)].WriteBinary(archive);
    }
    takeoff.WriteBinary(archive);
    landing.WriteBinary(archive);
    options.WriteBinary(archive);
    return archive.IsOk();
}

bool CTask::ReadRecord(CBinArchive& archive) {
    SetCapacity(0);
    Clear();
    ResetLegState();
    ResetNavigation();

    std::int32_t count = 0;
    std::uint8_t flag = 0;
    archive.Read32(count);
    archive.Read32(selectedArea);
    archive.ReadDouble(turnSum);
    archive.Read32(active);
    for (double* v : {&remainingDist, &achievedDist, &glideMargin, &reachDist, &ete, &startAlt}) {
        archive.ReadDouble(*v);
    }
    archive.ReadString(ldText);
    archive.Read32(pendingLeg);
    archive.ReadDouble(noticeUntil);
    archive.ReadString(noticeCaption);
    archive.ReadString(noticeValue);
    archive.ReadDouble(soundBlockedUntil);
    archive.ReadString(classText);
    archive.ReadString(name);
    archive.ReadDouble(taskDist);
    archive.ReadDouble(triangleDist);
    if (archive.Read8(flag)) {
        triangle = flag != 0;
    }
    if (archive.Read8(flag)) {
        fai = flag != 0;
    }
    std::int32_t capacity = 0;
    archive.Read32(capacity);
    if (!archive.IsOk()) {
        return false;
    }

    // The count must fit the capacity, the capacity what a task can hold, and the points'
    // records the bytes that are left, before anything is allocated for them. Values its
    // writer never writes (a number that is no number, an active point beyond the finish)
    // mark a damaged file.
    const bool consistent =
        count >= 0 && capacity >= count && capacity <= kMaxCapacity &&
        (static_cast<std::uint64_t>(count) + 2) * kMinPointRecord + kOptionsRecord <=
            archive.BytesLeft() &&
        active >= 0 && active <= count && pendingLeg >= 0 && pendingLeg <= count &&
        AllFinite({turnSum, remainingDist, achievedDist, glideMargin, reachDist, ete, startAlt,
                   noticeUntil, soundBlockedUntil, taskDist, triangleDist});
    // Growing the array drops the selection; the one read is that of these points.
    const std::int32_t selected = selectedArea;
    if (!consistent || SetCapacity(capacity) != capacity) {
        archive.SetFailed();
        return false;
    }
    // The assigned area the map's editing had selected is only a choice of the screen: one
    // that is no longer a point is dropped rather than the task.
    selectedArea = selected >= -1 && selected < count ? selected : -1;
    m_count = count;
    for (int i = 0; i < m_count; ++i) {
        if (!m_points[static_cast<std::size_t>(i)].ReadBinary(archive)) {
            return false;
        }
    }
    return takeoff.ReadBinary(archive) && landing.ReadBinary(archive) &&
           options.ReadBinary(archive);
}

void CTask::TakeRecord(CTask& read) {
    std::swap(m_points, read.m_points);
    std::swap(m_capacity, read.m_capacity);
    std::swap(m_count, read.m_count);
    selectedArea = read.selectedArea;
    turnSum = read.turnSum;
    active = read.active;
    remainingDist = read.remainingDist;
    achievedDist = read.achievedDist;
    glideMargin = read.glideMargin;
    reachDist = read.reachDist;
    ete = read.ete;
    startAlt = read.startAlt;
    ldText = std::move(read.ldText);
    pendingLeg = read.pendingLeg;
    noticeUntil = read.noticeUntil;
    noticeCaption = std::move(read.noticeCaption);
    noticeValue = std::move(read.noticeValue);
    soundBlockedUntil = read.soundBlockedUntil;
    classText = std::move(read.classText);
    name = std::move(read.name);
    taskDist = read.taskDist;
    triangleDist = read.triangleDist;
    triangle = read.triangle;
    fai = read.fai;
    takeoff.CopyWhole(read.takeoff);
    landing.CopyWhole(read.landing);
    options = read.options;
    pd = TaskFix{}; // the fix before the restart is not the one before the next
}

bool CTask::ReadBinary(CBinArchive& archive) {
    CTaskLock lock;
    // Read into a task of its own, so that a file that fails half-way changes nothing here.
    CTask read(L"tmpTask");
    if (!read.ReadRecord(archive) || !archive.IsOk()) {
        archive.SetFailed();
        return false;
    }
    TakeRecord(read);
    LinkWaypoints(FindGlobal<CWpContainer>(L"WpContainer"));
    return true;
}

CBinArchive* CTask::OpenRecovery(bool write) {
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty()) {
        return nullptr;
    }
    if (!m_archive) {
        m_archive = std::make_unique<CBinArchive>();
    }
    // For reading, a missing file or one of another version leaves the archive failed, and a
    // read from it fails at once.
    m_archive->Open(path, write);
    return m_archive.get();
}

bool CTask::SaveRecovery() {
    // The task goes into memory under "TaskCS" and to the file after that was let go (unless
    // the caller holds it): the write syncs the disk, which can take a good part of a second,
    // and the map's user-interface thread takes "TaskCS" for every fix.
    const std::filesystem::path path = RecoveryFilePath(kRecoveryFile);
    if (path.empty()) {
        return false;
    }
    CBinArchive archive;
    std::uint64_t sequence = 0;
    bool written = false;
    {
        CTaskLock lock;
        archive.Open(path, true);
        written = WriteBinary(archive);
        sequence = ++m_saveSequence;
    }
    const std::lock_guard fileLock(m_fileMx);
    // A newer save or a deletion came first: this state is no longer the one to keep.
    if (sequence <= m_fileSequence) {
        return written;
    }
    m_fileSequence = sequence;
    // Close writes nothing after a failed value, and says whether the file was replaced: a
    // file that could not be written is not reported as saved.
    const bool closed = archive.Close(false);
    if (closed) {
        m_writtenPath = path;
    }
    return written && closed;
}

bool CTask::LoadRecovery() {
    CTaskLock lock;
    CBinArchive* archive = OpenRecovery(false);
    return archive != nullptr && ReadBinary(*archive);
}

bool CTask::DeleteRecovery() {
    CTaskLock lock;
    const std::lock_guard fileLock(m_fileMx);
    // A save still on its way to the file must not bring it back.
    m_fileSequence = m_saveSequence;
    // The file the task wrote (even when the settings are gone by now, as at the stop of a
    // program whose settings could not be kept), and the one the settings name now (the
    // folder may have changed since), with what a save cut short left beside them.
    std::filesystem::path written = std::move(m_writtenPath);
    m_writtenPath.clear();
    if (written.empty() && m_archive) {
        written = m_archive->GetPath();
    }
    m_archive.reset();
    RemoveRecoveryFiles(written, kRecoveryFile);
    return GetAppSettings() != nullptr;
}
