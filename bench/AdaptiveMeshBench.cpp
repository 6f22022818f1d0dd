// The adaptive mesher: a synthetic 3000 x 3000 terrain to 1 M triangles on one and two threads,
// to an error limit, and the real Jacksboro sample; plus the error measure over the same mesh.
// Rates: triangles made per second and grid samples per second.
#include "dem/DEMLoader.h"
#include "support/SyntheticTerrain.h"
#include "support/TestData.h"
#include "terrain/AdaptiveMesh.h"
#include "terrain/MeshError.h"

#include <benchmark/benchmark.h>

namespace {

// The raster is a function-local static, so it is generated once on first call and shared by every
// benchmark here; callers evaluate it as an argument before their timed loop, so its generation is
// never timed.
const kv::TElevationRaster& Synthetic()
{
    static const kv::TElevationRaster raster{kv::test::SyntheticTerrain(3000, 3000, 7), 3000, 3000};
    return raster;
}

const kv::TElevationRaster& Jacksboro()
{
    // The lambda runs once, loading the sample file and converting its whole grid, from cell 0,0
    // to its full column and row counts, into a raster.
    static const kv::TElevationRaster raster = [] {
        kv::TDEMArray dem;
        kv::LoadDEMFile(kv::test::SamplesDir() / "jacksboro.dem", dem);
        return kv::ElevationRasterFromDEM(dem, {0, 0, dem.Cols(), dem.Rows()});
    }();
    return raster;
}

// Each iteration builds a fresh mesh, and `triangles` keeps the count from the last one. The rate
// counters divide totals by elapsed time: 1,000,000 triangles over 3 iterations taking 1.5 s gives
// 2,000,000 triangles/s.
void Run(benchmark::State& state, const kv::TElevationRaster& raster, kv::TAdaptiveLimits limits)
{
    size_t triangles = 0;
    for (auto _ : state) {
        const kv::TAdaptiveMesh mesh = kv::BuildAdaptiveMesh(raster.View(), limits);
        triangles = mesh.TriangleCount();
        // Keeps the mesh's triangles alive as observed, so the build cannot be dropped as unused
        // work.
        benchmark::DoNotOptimize(mesh.Triangles.data());
    }
    state.counters["triangles"] = double(triangles);
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["samples/s"] =
        benchmark::Counter(double(raster.Cells.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AdaptiveSynthetic1M(benchmark::State& state)
{
    // The limits are an error of 0, a cap of 1,000,000 triangles and the thread count from the
    // argument (1 or 2).
    Run(state, Synthetic(), {0.0, 1'000'000, int32_t(state.range(0))});
}
// Three fixed iterations, because each build is long; real time, because a two-thread build's CPU
// time would add both threads.
BENCHMARK(BM_AdaptiveSynthetic1M)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AdaptiveSyntheticError(benchmark::State& state)
{
    // The error limit comes from the argument (4), with a triangle cap of 0 and two threads.
    Run(state, Synthetic(), {double(state.range(0)), 0, 2});
}
BENCHMARK(BM_AdaptiveSyntheticError)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AdaptiveJacksboro(benchmark::State& state)
{
    Run(state, Jacksboro(), {0.0, state.range(0), 1});
}
BENCHMARK(BM_AdaptiveJacksboro)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeasureMeshError(benchmark::State& state)
{
    // The mesh is built once before the loop, so only the error measure is timed.
    const kv::TAdaptiveMesh mesh = kv::BuildAdaptiveMesh(Synthetic().View(), {0.0, 1'000'000, 2});
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::MeasureMeshError(Synthetic().View(), mesh.Vertices, mesh.Triangles));
    state.counters["samples/s"] =
        benchmark::Counter(double(Synthetic().Cells.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureMeshError)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
