// The print solid of a 1500 x 1500 grid at the 1000 K budget: building its triangles, laying them
// out as binary STL bytes (MB/s of file written), as a coloured 3MF package, and cut into tiles.
#include "terrain/STLWriter.h"
#include "terrain/SurfaceTiles.h"
#include "terrain/ThreeMFWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// The samples are built once, on the first call, and shared by every benchmark below.
const kv::TTerrainSamples& BenchSamples()
{
    static const kv::TTerrainSamples samples = [] {
        auto grid = std::make_unique<kv::TTopoGrid>();
        // Fills the full TopoCapacity square. Heights stay between 800 - 300 and 800 + 300.
        for (int32_t c = 0; c < kv::TopoCapacity; ++c)
            for (int32_t r = 0; r < kv::TopoCapacity; ++r)
                grid->Set(c, r, 800 + 300 * std::sin(c * 0.011) * std::cos(r * 0.007));
        grid->SetSize(kv::TopoCapacity, kv::TopoCapacity);
        kv::TTerrainSource source;
        source.Grid = grid.get();
        source.EastSpacing = 30;
        source.NorthSpacing = 30;
        // Samples the grid at the largest triangle budget.
        return kv::SampleTerrain(source, kv::TerrainBudgetMaxK);
    }();
    return samples;
}

void BM_BuildPrintSolid(benchmark::State& state)
{
    // Holds the last iteration's count, which is used as the per-iteration figure for the rate.
    int64_t triangles = 0;
    for (auto _ : state) {
        const kv::TPrintSolid solid = kv::BuildPrintSolid(BenchSamples(), {});
        triangles = solid.TriangleCount();
        benchmark::DoNotOptimize(solid.Corners.data());
    }
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time is used, so parallel work inside the builder is not overcounted.
BENCHMARK(BM_BuildPrintSolid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_STLBytes(benchmark::State& state)
{
    // The solid is built outside the timed loop, so only the STL layout is measured.
    const kv::TPrintSolid solid = kv::BuildPrintSolid(BenchSamples(), {});
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = kv::STLBytes(solid);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // Uses the last file's size for every iteration.
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_STLBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Welding, XML text and deflate of the whole solid, every triangle coloured.
void BM_ThreeMFBytes(benchmark::State& state)
{
    const kv::TPrintSolid solid = kv::BuildPrintSolid(BenchSamples(), {});
    // One colour triple per triangle.
    std::vector<kv::TColorTriple> colors(size_t(solid.TriangleCount()));
    for (size_t t = 0; t < colors.size(); ++t)
        colors[t] = kv::TColorTriple{{uint32_t(t % 4096), uint32_t(t % 4096), uint32_t(t % 4096)}};
    // The part refers to solid and colors by address, so both must outlive every ThreeMFBytes
    // call.
    const kv::T3MFPart parts[] = {{"Terrain", &solid, colors}};
    for (auto _ : state) {
        const std::string file = kv::ThreeMFBytes(parts, "meter");
        benchmark::DoNotOptimize(file.data());
        // Overwritten each iteration, so the counter reports the last package's size.
        state.counters["MB"] = double(file.size()) / 1e6;
    }
    state.counters["triangles/s"] =
        benchmark::Counter(double(solid.TriangleCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreeMFBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The surface cut into 3 x 3 tiles and each closed.
void BM_TiledSolids(benchmark::State& state)
{
    // The surface is built once, outside the timed loop. Cutting and closing are what is measured.
    const kv::TPrintSurface surface = kv::EvenPrintSurface(BenchSamples(), {});
    for (auto _ : state) {
        int64_t triangles = 0;
        // {3, 3} yields nine tiles, and each is closed separately.
        for (const kv::TPrintSurface& tile : kv::CutIntoTiles(surface, {3, 3}))
            triangles += kv::CloseSurface(tile).TriangleCount();
        // Keeps the summed count observable so the closing work is not dropped.
        benchmark::DoNotOptimize(triangles);
    }
}
BENCHMARK(BM_TiledSolids)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
