#pragma once

#include "core/base/ZelBase.h"
#include "core/types/GeoPoint.h"
#include "live/terrain/TerrainDrawPass.h"
#include "live/terrain/TerrainFile.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

class CMapProfile;
class CMapProjection;
namespace plat {
class DC;
}

// The program's terrain (the global "TerrainContainer"): one read-only terrain file (zmt),
// the ground elevation at any position, the shaded terrain layer of the map and the terrain
// check along a final glide.
//
// Threads: the user-interface thread opens and closes the file; the reader thread asks for the
// elevation at every fix, the target thread for elevations and glide checks, the draw thread
// draws. None of them waits for another for longer than it takes to copy a pointer:
// - the open file is an immutable CTerrainFile, shared by std::shared_ptr. Open checks a new
//   file completely and then swaps it in whole under a small lock, together with a new
//   generation number; Close swaps in nothing. Every query works on one file from its start
//   to its end, so it sees the old file or the new one, never a mixture, and a file stays
//   mapped until the last holder lets it go;
// - each thread keeps the file it last used with its generation. A query reads the current
//   generation (an atomic load) and takes the lock only when the file has changed since, so
//   the lookups of the reader and target threads take no lock at all. A thread that stops
//   asking keeps a closed file mapped until it asks again or ends;
// - the remembered tile of the elevation search is an atomic index, read and written relaxed:
//   it only speeds the search up, and any value is checked against the tile count;
// - the drawing state lives in a CTerrainDrawPass. The store's own pass (BeginDraw, DrawTiles,
//   DrawLabels without a pass) belongs to the map's draw thread; another thread that draws (the
//   small map of a task point) brings its own pass.
class CTerrainContainer : public CZelBase {
public:
    static constexpr int kErrorOpen = CTerrainFile::kErrorOpen;
    static constexpr int kErrorMap = CTerrainFile::kErrorMap;
    static constexpr int kErrorContent = CTerrainFile::kErrorContent;

    explicit CTerrainContainer(std::wstring name = L"TerrainContainer");
    ~CTerrainContainer() override;

    // Closes the open file, then maps and checks the new one. False with errorId 45301 (the
    // file cannot be opened), 45300 (it cannot be mapped) or 45298 (a view that cannot be used:
    // wrong magic, too short, inconsistent); GetOpenError then gives the system error of the
    // failed step (0 for a refused file). The store is closed after a failure.
    bool Open(const std::filesystem::path& path, int& errorId);
    int GetOpenError() const { return m_openError.load(std::memory_order_relaxed); }
    // Lets the file go; it is unmapped when the last query or drawing pass using it ends.
    void Close();
    bool IsOpen() const { return Snapshot() != nullptr; }

    // The open file, null when closed: for a caller that looks up much at once.
    std::shared_ptr<const CTerrainFile> Snapshot() const;

    // Number of tiles, 0 when closed: the bound of the drawing cursors.
    int GetTileCount() const;
    // Ground elevation in metres, -16384.0 when unknown (closed, no elevation data, the
    // position unknown or outside every tile).
    double GetElevation(double lon, double lat) const;
    // The lowest point below a straight glide from (lon1, lat1, alt1) to (lon2, lat2, alt2)
    // (CTerrainFile::CheckGlidePath). With any input unknown or the store closed the point is
    // unknown and clearance and elevation are not touched.
    GeoPoint CheckGlidePath(double lon1, double lat1, double alt1, double lon2, double lat2,
                            double alt2, double& clearance, double& elevation) const;
    // The centre of the covered area; false when closed.
    bool GetCenter(double& lon, double& lat) const;

    // Drawing (the drawing half, live/terrain/gui). BeginDraw prepares a pass: the black
    // brush and the profile's "Map" font are selected into dc, and the pass chooses its levels
    // and detail (CTerrainDrawPass::Prepare); nothing when closed. DrawTiles and DrawLabels
    // draw the tiles overlapping the rectangle (radians) from the cursor downwards, at most
    // 549 ms per call; the caller starts with cursor = tile count - 1 and calls again while
    // it is not negative.
    void BeginDraw(plat::DC* dc, const CMapProjection& projection, const CMapProfile* profile,
                   double mapScale, double referenceAltitude);
    void DrawTiles(plat::DC* dc, double north, double south, double west, double east,
                   const CMapProjection& projection, int& cursor);
    void DrawLabels(plat::DC* dc, double north, double south, double west, double east,
                    const CMapProjection& projection, int& cursor);
    // The same with a pass of the caller's.
    void BeginDraw(CTerrainDrawPass& pass, plat::DC* dc, const CMapProjection& projection,
                   const CMapProfile* profile, double mapScale, double referenceAltitude) const;
    static void DrawTiles(CTerrainDrawPass& pass, plat::DC* dc, double north, double south,
                          double west, double east, const CMapProjection& projection, int& cursor);
    static void DrawLabels(CTerrainDrawPass& pass, plat::DC* dc, double north, double south,
                           double west, double east, const CMapProjection& projection, int& cursor);

    // The draw thread's pass.
    CTerrainDrawPass& DrawPass() { return m_drawPass; }

private:
    // The open file through the calling thread's copy: valid until this thread next asks a
    // store for its file.
    const CTerrainFile* Current() const;
    void Replace(std::shared_ptr<const CTerrainFile> file);

    mutable std::mutex m_mutex;                 // guards m_file
    std::shared_ptr<const CTerrainFile> m_file; // null when closed
    std::atomic<std::uint64_t> m_generation;    // changes with every Open and Close
    std::atomic<int> m_openError{0};
    mutable std::atomic<int> m_lastTile{0};
    CTerrainDrawPass m_drawPass;
};
