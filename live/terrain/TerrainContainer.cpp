#include "live/terrain/TerrainContainer.h"

#include "core/types/Unknown.h"

namespace {

// Generation numbers of every store of the process: a store's file and a number never seen
// before go together, so a thread's copy cannot be taken for the file of a store made later
// at the same address.
std::atomic<std::uint64_t> g_generations{0};

std::uint64_t NextGeneration() {
    return g_generations.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The file this thread last used, of which store, at which generation.
struct ThreadFile {
    const CTerrainContainer* store = nullptr;
    std::uint64_t generation = 0;
    std::shared_ptr<const CTerrainFile> file;
};
thread_local ThreadFile t_file;

} // namespace

CTerrainContainer::CTerrainContainer(std::wstring name)
    : CZelBase(std::move(name)), m_generation(NextGeneration()) {}

CTerrainContainer::~CTerrainContainer() {
    Close();
}

void CTerrainContainer::Replace(std::shared_ptr<const CTerrainFile> file) {
    {
        std::lock_guard lock(m_mutex);
        m_file.swap(file);
        m_generation.store(NextGeneration(), std::memory_order_release);
    }
    // This thread lets go of the old file at once; the others when they next ask.
    if (t_file.store == this) {
        t_file = ThreadFile{};
    }
    // The old file, if this was its last holder, is unmapped here, outside the lock.
}

bool CTerrainContainer::Open(const std::filesystem::path& path, int& errorId) {
    Close();
    int systemError = 0;
    std::shared_ptr<const CTerrainFile> file = CTerrainFile::Open(path, errorId, systemError);
    m_openError.store(systemError, std::memory_order_relaxed);
    if (!file) {
        return false;
    }
    m_lastTile.store(0, std::memory_order_relaxed);
    Replace(std::move(file));
    return true;
}

void CTerrainContainer::Close() {
    Replace(nullptr);
}

std::shared_ptr<const CTerrainFile> CTerrainContainer::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_file;
}

const CTerrainFile* CTerrainContainer::Current() const {
    const std::uint64_t generation = m_generation.load(std::memory_order_acquire);
    if (t_file.store != this || t_file.generation != generation) {
        std::lock_guard lock(m_mutex);
        t_file.store = this;
        t_file.generation = m_generation.load(std::memory_order_relaxed);
        t_file.file = m_file;
    }
    return t_file.file.get();
}

int CTerrainContainer::GetTileCount() const {
    const CTerrainFile* file = Current();
    return file != nullptr ? file->GetTileCount() : 0;
}

double CTerrainContainer::GetElevation(double lon, double lat) const {
    const CTerrainFile* file = Current();
    if (file == nullptr) {
        return UnknownValue;
    }
    const int remembered = m_lastTile.load(std::memory_order_relaxed);
    int hint = remembered;
    const double elevation = file->GetElevation(lon, lat, hint);
    // Written only when it changes, so that threads asking about the same area do not keep
    // taking the line from each other.
    if (hint != remembered) {
        m_lastTile.store(hint, std::memory_order_relaxed);
    }
    return elevation;
}

GeoPoint CTerrainContainer::CheckGlidePath(double lon1, double lat1, double alt1, double lon2,
                                           double lat2, double alt2, double& clearance,
                                           double& elevation) const {
    const CTerrainFile* file = Current();
    if (file == nullptr) {
        return GeoPoint{UnknownValue, UnknownValue};
    }
    int hint = m_lastTile.load(std::memory_order_relaxed);
    return file->CheckGlidePath(lon1, lat1, alt1, lon2, lat2, alt2, clearance, elevation, hint);
}

bool CTerrainContainer::GetCenter(double& lon, double& lat) const {
    const CTerrainFile* file = Current();
    if (file == nullptr) {
        return false;
    }
    file->GetCenter(lon, lat);
    return true;
}
