// Reading an 8000 x 8000 Int16 GeoTIFF (tiled, Deflate) a window at a time: the whole raster
// decimated to fit 2000 x 2000 cells (as the map reads a raster too large to show), without and
// with overviews in the file, and a 1500 x 1500 box at full resolution (as "Edit" reads one).
#include "gdalio/GDALReader.h"
#include "support/TestData.h"

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <filesystem>
#include <vector>

namespace {

// Side in cells. With the 1-unit pixels set below, the raster spans 8000 units each way.
constexpr int32_t Side = 8000;

// Owns the temporary folder and the path of the GeoTIFF created in it.
struct TLargeRaster {
    kv::test::TTempDir Folder;
    std::filesystem::path File;

    explicit TLargeRaster(bool overviews)
    {
        // Drivers must be registered before GDALGetDriverByName can find "GTiff".
        GDALAllRegister();
        File = Folder / "large.tif";
        // GDAL expects a null-terminated option list. PREDICTOR=2 applies horizontal differencing
        // before Deflate.
        const char* options[] = {"TILED=YES", "COMPRESS=DEFLATE", "PREDICTOR=2", nullptr};
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), File.c_str(), Side, Side, 1, GDT_Int16,
                                     const_cast<char**>(options));
        // Origin (500000, 4500000) with 1-unit cells. The negative row step makes rows run north
        // to south.
        double gt[6] = {500000.0, 1.0, 0.0, 4500000.0, 0.0, -1.0};
        GDALSetGeoTransform(ds, gt);
        std::vector<int16_t> line(Side);
        for (int32_t y = 0; y < Side; ++y) {
            for (int32_t x = 0; x < Side; ++x)
                line[size_t(x)] = static_cast<int16_t>(200 + (x * 7 + y * 3) % 1500 + ((x ^ y) & 7));
            // Writes one full row per call, at row offset y.
            GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, y, Side, 1, line.data(), Side, 1, GDT_Int16, 0, 0);
        }
        if (overviews) {
            // Averaged overviews at 4000, 2000 and 1000 cells a side. The 2000 level matches the
            // decimated read's target.
            int factors[] = {2, 4, 8};
            GDALBuildOverviews(ds, "AVERAGE", 3, factors, 0, nullptr, nullptr, nullptr);
        }
        // Closing the dataset finishes writing the file before it is read.
        GDALClose(ds);
    }
};

const TLargeRaster& Raster(int64_t overviews)
{
    // Both rasters are built the first time Raster is called, whatever the argument is.
    static const TLargeRaster plain(false);
    static const TLargeRaster withOverviews(true);
    return overviews ? withOverviews : plain;
}

void BM_DecimatedRead(benchmark::State& state)
{
    const TLargeRaster& raster = Raster(state.range(0));
    kv::TDEMArray dem;
    for (auto _ : state) {
        // The raster is opened inside the loop, so opening time is part of every measurement.
        const std::unique_ptr<kv::TRasterSource> source = kv::OpenGDALRaster(raster.File);
        // Reads the whole extent through FitWindow with the limits 2000 and 2000 * 2000.
        source->Read(kv::FitWindow(source->Whole(), {2000, int64_t{2000} * 2000}), dem);
        benchmark::DoNotOptimize(dem.Column(0));
    }
    state.SetLabel(state.range(0) ? "with overviews" : "no overviews");
}
// Process CPU time counts the work of every thread, not just the calling one.
BENCHMARK(BM_DecimatedRead)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_FullResolutionBox(benchmark::State& state)
{
    const TLargeRaster& raster = Raster(0);
    kv::TDEMArray dem;
    for (auto _ : state) {
        const std::unique_ptr<kv::TRasterSource> source = kv::OpenGDALRaster(raster.File);
        // A 1500 x 1500 box from (3000, 3000) to (4500, 4500), read at step 1.
        source->Read({{3000, 3000, 4500, 4500}, 1500, 1500, 1}, dem);
        benchmark::DoNotOptimize(dem.Column(0));
    }
    state.counters["cells"] =
        benchmark::Counter(1500.0 * 1500.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullResolutionBox)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
