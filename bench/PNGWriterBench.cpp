// Encoding a 3605 x 3605 map picture (the map command's picture of a 3601 x 3601 grid of real
// terrain) as PNG:
// our writer on every core and on one, against libpng at its default settings (zlib level 6,
// adaptive filters, 8-bit RGB). "raw_MBps" counts the picture's RGB bytes (3 per pixel) per second
// of wall time; "file_MB" is the size of the file written.
#include "dem/KVDemReader.h"
#include "imaging/PNGWriter.h"
#include "mapview/DEMImage.h"
#include "mapview/MapCoords.h"
#include "support/DEMFixtures.h"
#include "support/TestData.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t TileSize = 3601;

// CPU seconds of the whole process, all threads.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Real terrain at a 1 arc-second tile's size: the Jacksboro sample (403 x 344 cells) resampled
// bilinearly to 3601 x 3601, whole metres.
kv::TDEMArray RealTerrain()
{
    kv::TDEMArray sample;
    kv::LoadDEMByExtension(kv::test::SamplesDir() / "jacksboro.dem", sample);
    kv::TDEMArray grid = kv::test::MakeUTMGrid(TileSize, TileSize, 500000.0, 4000000.0, 30.0, 30.0);
    const double sx = double(sample.Cols() - 1) / (TileSize - 1);
    const double sy = double(sample.Rows() - 1) / (TileSize - 1);
    int32_t low = INT32_MAX;
    int32_t high = INT32_MIN;
    for (int32_t c = 0; c < TileSize; ++c)
        for (int32_t r = 0; r < TileSize; ++r) {
            const double x = c * sx;
            const double y = r * sy;
            const auto i = std::min(int32_t(x), sample.Cols() - 2);
            const auto j = std::min(int32_t(y), sample.Rows() - 2);
            const double fx = x - i;
            const double fy = y - j;
            const double south = sample.GetValue(i, j) + (sample.GetValue(i + 1, j) - sample.GetValue(i, j)) * fx;
            const double north =
                sample.GetValue(i, j + 1) + (sample.GetValue(i + 1, j + 1) - sample.GetValue(i, j + 1)) * fx;
            const auto value = int32_t(std::lround(south + (north - south) * fy));
            grid.SetValue(c, r, value);
            low = std::min(low, value);
            high = std::max(high, value);
        }
    grid.Info.MinElevation = low;
    grid.Info.MaxElevation = high;
    grid.Info.ElevUnits = kv::ucMeters;
    grid.Info.DataMin = low;
    grid.Info.DataMax = high;
    return grid;
}

// 5: colour and contours; 7: colour, shading and contours; 8: the coloured map under a smooth
// wash of light, more than 256 colours like a rendered view.
const kv::TBitmap& Picture(int64_t kind)
{
    static std::map<int64_t, kv::TBitmap> pictures;
    auto found = pictures.find(kind);
    if (found != pictures.end())
        return found->second;
    static const kv::TDEMArray dem = RealTerrain();
    const kv::TUnits units{false};
    kv::TColorBar bar;
    const kv::TBarRange range = kv::ColorBarRange(dem.Info, units);
    bar.SetRange(range.Top, range.Bottom);
    kv::TPlotOptions options;
    const int64_t modes = kind == 8 ? 1 : kind;
    options.Colored = modes & 1;
    options.Shaded = modes & 2;
    options.Contoured = modes & 4;
    kv::TDEMImageState imageState;
    kv::TBitmap bitmap;
    kv::DrawElevationImage(bitmap, dem, options, bar, units, imageState);
    if (kind == 8)
        for (int32_t y = 0; y < bitmap.Height(); ++y)
            for (int32_t x = 0; x < bitmap.Width(); ++x) {
                const kv::TColor color = bitmap.GetPixel(x, y);
                const int light = (x + y) / 64;
                bitmap.SetPixel(x, y,
                                kv::RGBColor(uint8_t(kv::RedOf(color) * 3 / 4 + light % 64),
                                             uint8_t(kv::GreenOf(color) * 3 / 4 + light % 61), kv::BlueOf(color)));
            }
    return pictures.emplace(kind, std::move(bitmap)).first->second;
}

void Report(benchmark::State& state, const kv::TBitmap& bitmap, size_t fileBytes, double cpuSeconds)
{
    const double raw = 3.0 * bitmap.Width() * bitmap.Height() * double(state.iterations());
    state.counters["raw_MBps"] = benchmark::Counter(raw / 1e6, benchmark::Counter::kIsRate);
    state.counters["raw_MB_per_cpu_s"] = raw / 1e6 / cpuSeconds;
    state.counters["file_MB"] = double(fileBytes) / 1e6;
}

// state.range(0): the picture; state.range(1): threads (0 = one per core).
void BM_EncodePNG(benchmark::State& state)
{
    const kv::TBitmap& bitmap = Picture(state.range(0));
    kv::TPNGOptions options;
    options.Threads = int32_t(state.range(1));
    size_t bytes = 0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        const double start = ProcessSeconds();
        const std::string file = kv::EncodePNG(bitmap, options);
        cpuSeconds += ProcessSeconds() - start;
        bytes = file.size();
    }
    Report(state, bitmap, bytes, cpuSeconds);
}
BENCHMARK(BM_EncodePNG)
    ->ArgNames({"picture", "threads"})
    ->ArgsProduct({{5, 7, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void CountBytes(png_structp png, png_bytep, size_t length)
{
    *static_cast<size_t*>(png_get_io_ptr(png)) += length;
}
void NoFlush(png_structp) {}

// libpng with everything at its defaults, from ready RGB rows (the rows are made outside the clock).
void BM_LibpngDefault(benchmark::State& state)
{
    const kv::TBitmap& bitmap = Picture(state.range(0));
    const auto width = size_t(bitmap.Width());
    std::vector<png_byte> rgb(width * 3 * size_t(bitmap.Height()));
    std::vector<png_bytep> rows(size_t(bitmap.Height()));
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        rows[size_t(y)] = rgb.data() + size_t(y) * width * 3;
        for (size_t x = 0; x < width; ++x) {
            const kv::TColor color = bitmap.GetPixel(int32_t(x), y);
            rows[size_t(y)][3 * x] = kv::RedOf(color);
            rows[size_t(y)][3 * x + 1] = kv::GreenOf(color);
            rows[size_t(y)][3 * x + 2] = kv::BlueOf(color);
        }
    }
    size_t bytes = 0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        const double start = ProcessSeconds();
        bytes = 0;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &bytes, CountBytes, NoFlush);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        cpuSeconds += ProcessSeconds() - start;
    }
    Report(state, bitmap, bytes, cpuSeconds);
}
BENCHMARK(BM_LibpngDefault)
    ->ArgNames({"picture"})
    ->Arg(5)
    ->Arg(7)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
