// The adaptive mesher's fidelity and speed beside other meshers, on raw float32 grids (row-major,
// north row first, little-endian) that other tools can read too:
//   AdaptiveErrors grid synthetic W H SEED OUT.f32   a synthetic terrain (prints "W H")
//   AdaptiveErrors grid dem FILE OUT.f32             a DEM file's grid in metres (prints "W H")
//   AdaptiveErrors mesh GRID.f32 W H [-t THREADS] N...  our mesh at N triangles: time, max, RMS
//                                                     (eM instead of N: to a maximum error M)
//   AdaptiveErrors measure GRID.f32 W H MESH.bin     max and RMS of another tool's mesh
// MESH.bin: uint32 vertex count V, uint32 triangle count T, V x (uint32 x, uint32 y), T x 3 uint32.
#include "dem/DEMLoader.h"
#include "platform/HugePages.h"
#include "platform/KVError.h"
#include "support/SyntheticTerrain.h"
#include "terrain/AdaptiveMesh.h"
#include "terrain/MeshError.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

void Save(const std::string& path, const std::vector<float>& cells)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(cells.data()), std::streamsize(cells.size() * sizeof(float)));
    if (!out)
        throw kv::EKorvelaError("cannot write " + path);
}

// The samples straight into an unfilled block in huge pages: a zeroed vector would be one pass
// (and, in small pages, thousands of page faults) more before the read.
std::unique_ptr<float[]> Load(const std::string& path, int32_t width, int32_t height)
{
    const size_t count = size_t(width) * size_t(height);
    std::unique_ptr<float[]> cells(new float[count]);
    kv::PreferHugePages(cells.get(), count * sizeof(float));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(cells.get()), std::streamsize(count * sizeof(float)));
    if (!in)
        throw kv::EKorvelaError("cannot read " + std::to_string(width) + " x " + std::to_string(height) +
                                " floats from " + path);
    return cells;
}

void Print(const char* who, size_t triangles, const kv::TMeshErrorReport& report, double seconds)
{
    std::printf("%s triangles %zu max %.4f rms %.4f seconds %.3f uncovered %lld\n", who, triangles, report.MaxError,
                report.RMSError, seconds, static_cast<long long>(report.UncoveredSamples));
}

int Run(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "grid" && argc == 7 && std::string(argv[2]) == "synthetic") {
        const int32_t width = std::atoi(argv[3]), height = std::atoi(argv[4]);
        Save(argv[6], kv::test::SyntheticTerrain(width, height, uint32_t(std::atoi(argv[5]))));
        std::printf("%d %d\n", width, height);
        return 0;
    }
    if (command == "grid" && argc == 5 && std::string(argv[2]) == "dem") {
        kv::TDEMArray dem;
        kv::LoadDEMFile(argv[3], dem);
        const kv::TElevationRaster raster = kv::ElevationRasterFromDEM(dem, {0, 0, dem.Cols(), dem.Rows()});
        Save(argv[4], raster.Cells);
        std::printf("%d %d\n", raster.Width, raster.Height);
        return 0;
    }
    if ((command == "mesh" || command == "measure") && argc >= 6) {
        const int32_t width = std::atoi(argv[3]), height = std::atoi(argv[4]);
        const std::unique_ptr<float[]> cells = Load(argv[2], width, height);
        const kv::TElevationGridView grid{cells.get(), width, height};
        if (command == "measure") {
            std::ifstream in(argv[5], std::ios::binary);
            uint32_t counts[2] = {0, 0};
            in.read(reinterpret_cast<char*>(counts), sizeof counts);
            std::vector<uint32_t> xy(static_cast<size_t>(counts[0]) * 2);
            std::vector<uint32_t> triangles(static_cast<size_t>(counts[1]) * 3);
            in.read(reinterpret_cast<char*>(xy.data()), std::streamsize(xy.size() * 4));
            in.read(reinterpret_cast<char*>(triangles.data()), std::streamsize(triangles.size() * 4));
            if (!in)
                throw kv::EKorvelaError(std::string("cannot read the mesh ") + argv[5]);
            std::vector<kv::TGridVertex> vertices(counts[0]);
            for (size_t v = 0; v < vertices.size(); ++v)
                vertices[v] = {int32_t(xy[2 * v]), int32_t(xy[2 * v + 1]),
                               grid.At(int32_t(xy[2 * v]), int32_t(xy[2 * v + 1]))};
            Print("peer", counts[1], kv::MeasureMeshError(grid, vertices, triangles), 0);
            return 0;
        }
        int arg = 5;
        kv::TAdaptiveLimits limits;
        if (std::string(argv[arg]) == "-t" && arg + 2 < argc) {
            limits.Threads = std::atoi(argv[arg + 1]);
            arg += 2;
        }
        for (; arg < argc; ++arg) {
            if (argv[arg][0] == 'e') {
                limits.MaxError = std::atof(argv[arg] + 1);
                limits.MaxTriangles = 0;
            } else {
                limits.MaxTriangles = std::atoll(argv[arg]);
            }
            const auto start = std::chrono::steady_clock::now();
            const kv::TAdaptiveMesh mesh = kv::BuildAdaptiveMesh(grid, limits);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (std::getenv("KV_NO_MEASURE"))
                std::printf("ours triangles %zu seconds %.3f\n", mesh.TriangleCount(), seconds);
            else
                Print("ours", mesh.TriangleCount(), kv::MeasureMeshError(grid, mesh.Vertices, mesh.Triangles), seconds);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: see the comment at the top of AdaptiveErrors.cpp\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const kv::EKorvelaError& error) {
        std::fprintf(stderr, "AdaptiveErrors: %s\n", error.what());
        return 1;
    }
}
