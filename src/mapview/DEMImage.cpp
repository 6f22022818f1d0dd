#include "mapview/DEMImage.h"

#include "mapview/MapCoords.h"

#include "platform/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kv {

const std::array<std::array<int32_t, 15>, 7> ShadeThresholds = {{
    {-294, -230, -167, -103, -65, -41, -23, -8, 8, 23, 65, 103, 167, 230, 294},
    {-147, -115, -83, -51, -32, -20, -11, -4, 4, 11, 32, 51, 83, 115, 147},
    {-73, -57, -41, -25, -16, -10, -5, -2, 2, 5, 16, 25, 41, 57, 73},
    {-36, -28, -20, -12, -8, -5, -2, -1, 1, 2, 8, 12, 20, 28, 36},
    {-18, -14, -10, -6, -4, -3, -2, -1, 1, 2, 4, 6, 10, 14, 18},
    {-9, -8, -7, -5, -4, -3, -2, -1, 1, 2, 4, 5, 7, 8, 9},
    {-8, -7, -6, -5, -4, -3, -2, -1, 1, 2, 4, 5, 6, 7, 8},
}};

const std::array<uint8_t, 16> ShadeGreys = {255, 239, 222, 204, 188, 171, 154, 136, 119, 102, 85, 68, 51, 34, 17, 0};

uint8_t ShadeGrey(int32_t contrast, int64_t difference)
{
    const std::array<int32_t, 15>& row = ShadeThresholds[static_cast<size_t>(EffectiveContrast(contrast))];
    const auto k = std::upper_bound(row.begin(), row.end(), difference,
                                    [](int64_t d, int32_t threshold) { return d < threshold; }) -
                   row.begin();
    return ShadeGreys[static_cast<size_t>(k)];
}

int64_t ShadeDifference(uint8_t light, int64_t v, int64_t previous, int64_t west, int64_t northWest, int64_t southWest)
{
    switch (light) {
    case ldN:
        return v - previous;
    case ldS:
        return previous - v;
    case ldE:
        return v - west;
    case ldW:
        return west - v;
    case ldNE:
        return v - southWest;
    case ldNW:
        return northWest - v;
    case ldSE:
        return v - northWest;
    case ldSW:
        return southWest - v;
    default:
        return 0;
    }
}

bool CrossesContour(int64_t a, int64_t b, int32_t interval)
{
    const int64_t c = std::max(interval, 1);
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    return hi >= c * (lo / c + 1);
}

namespace {

int32_t TruncToInt32(double x)
{
    if (std::isnan(x))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(x), double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

constexpr uint32_t WhiteWord = 0x00FFFFFF;

// A colour as a 32-bit pixel word of the bitmap: blue, green, red, 0 in memory.
uint32_t PixelWord(TColor color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// What the drawing needs of an elevation: its pixel colour and its contour keys, the interval
// count below it (floor) and toward zero (trunc). Two elevations lo <= hi cross a contour exactly
// when Floor(hi) > Trunc(lo), the test of CrossesContour without its divisions.
struct TLevel {
    uint32_t Pixel;
    int32_t Floor;
    int32_t Trunc;
};

// The column buffer entry of an image row: the elevation last drawn there and its keys.
struct TBufferEntry {
    int32_t Value;
    int32_t Floor;
    int32_t Trunc;
};

// Largest elevation range the level table covers; elevations outside it are computed one by one.
constexpr int64_t MaxLevelTable = int64_t{1} << 18;
constexpr int32_t ShadeClamp = 295; // beyond every threshold of every contrast

struct TDrawContext {
    const TDEMArray* Dem = nullptr;
    const TColorBar* Bar = nullptr;
    int32_t Rows = 0;
    int32_t Interval = 1;
    double Factor = 1.0; // working units per cell unit
    bool Colored = false;
    uint8_t Light = ldNW;
    bool UTM = false;
    int64_t TableFirst = 0;
    std::vector<TLevel> Table;
    std::array<uint32_t, 2 * ShadeClamp + 1> Greys{};
    // The pixels as the picture stores them: 32-bit words, or a palette's indices.
    uint32_t White = WhiteWord;
    uint32_t Black = 0;
    const std::unordered_map<uint32_t, uint32_t>* PaletteIndex = nullptr; // word to index
    uint8_t* Pixels = nullptr;
    size_t RowBytes = 0;

    TLevel Compute(int32_t v) const
    {
        const int32_t t = v / Interval;
        const int32_t f = t - ((v % Interval != 0 && v < 0) ? 1 : 0);
        return {Colored ? Stored(PixelWord(Bar->GetBandColor(v * Factor))) : White, f, t};
    }

    uint32_t Stored(uint32_t word) const
    {
        if (PaletteIndex == nullptr)
            return word;
        const auto found = PaletteIndex->find(word);
        return found != PaletteIndex->end() ? found->second : White; // every band's colour is there
    }

    TLevel Level(int32_t v) const
    {
        const uint64_t index = static_cast<uint64_t>(int64_t{v} - TableFirst);
        if (index < Table.size())
            return Table[index];
        return Compute(v);
    }
};

bool Crosses(int32_t a, int32_t aFloor, int32_t aTrunc, int32_t b, int32_t bFloor, int32_t bTrunc)
{
    return a <= b ? bFloor > aTrunc : aFloor > bTrunc;
}

// The state the drawing has reached before a column: the previous value drawn and the column buffer.
struct TSeed {
    int32_t Previous = 0;
    std::vector<int32_t> Buffer;
};

// The seed of a chunk starting at column `start`, from the seed of the chunk starting at `from`
// (< start): each buffer entry is the last valid cell of its row in columns from .. start - 1,
// the previous value the northernmost valid cell of the last column there that has one; what
// those columns leave undecided comes from the earlier seed.
TSeed SeedBefore(const TDEMArray& dem, const TSeed& earlier, int32_t from, int32_t start)
{
    TSeed seed = earlier;
    const int32_t rows = dem.Rows();
    std::vector<uint8_t> decided(static_cast<size_t>(rows), 0);
    int32_t open = rows;
    bool previousFound = false;
    for (int32_t i = start - 1; i >= from && (open > 0 || !previousFound); --i) {
        const int32_t* column = dem.Column(i);
        for (int32_t j = rows - 1; j >= 0; --j) {
            const int32_t v = column[j];
            if (v == VoidValue)
                continue;
            if (!previousFound) {
                seed.Previous = v;
                previousFound = true;
            }
            if (!decided[static_cast<size_t>(j)]) {
                decided[static_cast<size_t>(j)] = 1;
                seed.Buffer[static_cast<size_t>(rows - j)] = v;
                --open;
            }
        }
    }
    return seed;
}

// Columns drawn into a strip stored row by row before they go to the picture: writing the picture
// cell by cell down a column would touch a new row (and page) at every cell, while a strip's rows
// go to the picture as whole runs of 256 bytes. Strip x rows words stay in the second-level cache
// for grids of a few thousand rows.
constexpr int32_t StripColumns = 64;

// The light is a template argument (NoLight for none or an unknown code) so that choosing the
// shading's neighbour costs nothing per cell.
constexpr uint8_t NoLight = 8;

template <typename TPixel, bool Colored, bool Shaded, bool Contoured, uint8_t Light>
void DrawColumns(const TDrawContext& ctx, int32_t first, int32_t end, TSeed& seed)
{
    // What the loop reads of the context, in locals: the pixel stores (bytes, for a palette
    // picture) could alias any field read through `ctx`, which would be reloaded at every cell.
    const int32_t rows = ctx.Rows;
    const TLevel* const table = ctx.Table.data();
    const uint64_t tableSize = ctx.Table.size();
    const int64_t tableFirst = ctx.TableFirst;
    const uint32_t* const greys = ctx.Greys.data();
    const auto white = TPixel(ctx.White);
    const auto black = TPixel(ctx.Black);
    const int64_t shadeScale = ctx.UTM ? 3 : 1;
    uint8_t* const pixels = ctx.Pixels;
    const size_t rowBytes = ctx.RowBytes;
    const auto levelOf = [&ctx, table, tableSize, tableFirst](int32_t v) {
        const auto index = static_cast<uint64_t>(int64_t{v} - tableFirst);
        return index < tableSize ? table[index] : ctx.Compute(v);
    };

    std::vector<TBufferEntry> buffer(seed.Buffer.size());
    for (size_t y = 0; y < buffer.size(); ++y) {
        const TLevel level = levelOf(seed.Buffer[y]);
        buffer[y] = {seed.Buffer[y], level.Floor, level.Trunc};
    }
    int32_t previous = seed.Previous;
    const TLevel previousLevel = levelOf(previous);
    int32_t previousFloor = previousLevel.Floor;
    int32_t previousTrunc = previousLevel.Trunc;
    std::vector<TPixel> strip(size_t(StripColumns) * size_t(rows));

    for (int32_t stripFirst = first; stripFirst < end; stripFirst += StripColumns) {
        const int32_t stripEnd = std::min(end, stripFirst + StripColumns);
        for (int32_t i = stripFirst; i < stripEnd; ++i) {
            const int32_t* column = ctx.Dem->Column(i);
            // The pixels of column i, south to north: out[j * StripColumns] is image row rows - j.
            TPixel* out = strip.data() + size_t(i - stripFirst);
            TBufferEntry* entries = buffer.data();
            // The buffer entry one row below the cell as it was before this column: the
            // south-west neighbour.
            int32_t below = entries[size_t(rows) + 1].Value;
            const bool westKnown = i != 0;
            for (int32_t j = 0; j < rows; ++j) {
                const size_t y = size_t(rows - j);
                TBufferEntry& entry = entries[y];
                const int32_t west = entry.Value;
                [[maybe_unused]] const int32_t southWest = below;
                below = west;
                const int32_t v = column[j];
                if (v == VoidValue) {
                    out[size_t(j) * StripColumns] = white;
                    continue;
                }
                const TLevel level = levelOf(v);
                auto pixel = Colored ? TPixel(level.Pixel) : white;
                if constexpr (Shaded) {
                    const int64_t d =
                        shadeScale * ShadeDifference(Light, v, previous, west, entries[y - 1].Value, southWest);
                    pixel = TPixel(greys[size_t(std::clamp<int64_t>(d, -ShadeClamp, ShadeClamp) + ShadeClamp)]);
                }
                if constexpr (Contoured) {
                    if (Crosses(previous, previousFloor, previousTrunc, v, level.Floor, level.Trunc) ||
                        (westKnown && Crosses(west, entry.Floor, entry.Trunc, v, level.Floor, level.Trunc)))
                        pixel = black;
                }
                out[size_t(j) * StripColumns] = pixel;
                previous = v;
                previousFloor = level.Floor;
                previousTrunc = level.Trunc;
                entry = {v, level.Floor, level.Trunc};
            }
        }
        // The strip into the picture, row by row.
        const size_t bytes = size_t(stripEnd - stripFirst) * sizeof(TPixel);
        for (int32_t j = 0; j < rows; ++j)
            std::memcpy(pixels + size_t(rows - j) * rowBytes + size_t(stripFirst) * sizeof(TPixel),
                        strip.data() + size_t(j) * StripColumns, bytes);
    }
    seed.Previous = previous;
    for (size_t y = 0; y < buffer.size(); ++y)
        seed.Buffer[y] = buffer[y].Value;
}

using TDrawColumns = void (*)(const TDrawContext&, int32_t, int32_t, TSeed&);

// The shaded drawings for the light codes 0 .. NoLight, the last drawing no light.
template <typename TPixel, bool Colored, bool Contoured, size_t... Light>
constexpr std::array<TDrawColumns, sizeof...(Light)> ShadedDrawings(std::index_sequence<Light...>)
{
    return {DrawColumns<TPixel, Colored, true, Contoured, uint8_t(Light)>...};
}

template <typename TPixel, bool Colored, bool Shaded, bool Contoured> TDrawColumns ChooseLight(uint8_t light)
{
    if constexpr (!Shaded) {
        return DrawColumns<TPixel, Colored, false, Contoured, NoLight>;
    } else {
        static constexpr auto drawings =
            ShadedDrawings<TPixel, Colored, Contoured>(std::make_index_sequence<size_t{NoLight} + 1>{});
        return drawings[std::min<size_t>(light, NoLight)]; // an unknown code: no light
    }
}

template <typename TPixel> TDrawColumns ChooseDraw(bool colored, bool shaded, bool contoured, uint8_t light)
{
    using TChoose = TDrawColumns (*)(uint8_t);
    static const TChoose variants[8] = {
        ChooseLight<TPixel, false, false, false>, ChooseLight<TPixel, false, false, true>,
        ChooseLight<TPixel, false, true, false>,  ChooseLight<TPixel, false, true, true>,
        ChooseLight<TPixel, true, false, false>,  ChooseLight<TPixel, true, false, true>,
        ChooseLight<TPixel, true, true, false>,   ChooseLight<TPixel, true, true, true>,
    };
    return variants[(colored ? 4 : 0) + (shaded ? 2 : 0) + (contoured ? 1 : 0)](light);
}

// The colours a drawing with these options can give, as 32-bit words: white (frame, voids,
// uncoloured cells), black (contours), the shading's greys or the bar's colours. Empty when they
// are more than a palette holds.
std::vector<uint32_t> DrawingColors(const TDrawContext& ctx, const TPlotOptions& options)
{
    std::vector<uint32_t> words{WhiteWord, 0};
    if (options.Shaded)
        words.insert(words.end(), ctx.Greys.begin(), ctx.Greys.end());
    else if (options.Colored)
        for (const TColorBarEntry& entry : ctx.Bar->Entries())
            words.push_back(PixelWord(entry.Color));
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    if (words.size() > 256)
        words.clear();
    return words;
}

// Runs job(k) for k = 0 .. count - 1, the last on this thread.
template <typename TJob> void RunParallel(int32_t count, const TJob& job)
{
    std::vector<std::thread> workers;
    for (int32_t k = 0; k + 1 < count; ++k)
        workers.emplace_back([&job, k] { job(k); });
    job(count - 1);
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace

int32_t ComputeImageContourInterval(const TDEMInfo& info)
{
    const double s = (info.DataMax - info.DataMin) / 15.0;
    return RoundHalfEvenToInt32(info.GroundRef == 0 ? s / 2.0 : s);
}

int32_t ImageContourIntervalFor(const TDEMInfo& info, const TPlotOptions& options)
{
    if (!(options.ContourIntervalMetres > 0.0))
        return ComputeImageContourInterval(info);
    const double cells = std::round(options.ContourIntervalMetres / ElevationInMeters(info, 1.0));
    return static_cast<int32_t>(std::clamp(cells, 1.0, double(std::numeric_limits<int32_t>::max())));
}

void DrawElevationImage(TBitmap& bitmap, const TDEMArray& dem, TPlotOptions& options, const TColorBar& bar,
                        const TUnits& units, TDEMImageState& state, int32_t threads, TPixelFormat format)
{
    const int32_t cols = dem.Cols();
    const int32_t rows = dem.Rows();
    const int32_t width =
        static_cast<int32_t>(std::min<int64_t>(int64_t{cols} + 4, std::numeric_limits<int32_t>::max()));
    const int32_t height =
        static_cast<int32_t>(std::min<int64_t>(int64_t{rows} + 4, std::numeric_limits<int32_t>::max()));

    options.ImageContourInterval = ImageContourIntervalFor(dem.Info, options);
    state.ColumnBuffer.resize(size_t(rows) + 2, 0);

    if (threads <= 0)
        threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    // Chunks of at least 64 columns; a few threads at most.
    const int32_t chunks = std::clamp(std::min(threads, cols / 64), 1, 16);

    TDrawContext ctx;
    ctx.Dem = &dem;
    ctx.Bar = &bar;
    ctx.Rows = rows;
    ctx.Interval = std::max(options.ImageContourInterval, 1);
    ctx.Factor = ElevationDisplayFactor(dem.Info, units);
    ctx.Colored = options.Colored;
    ctx.Light = options.LightDirection;
    ctx.UTM = dem.Info.IsUTM;
    for (int32_t d = -ShadeClamp; d <= ShadeClamp; ++d) {
        const uint8_t grey = ShadeGrey(options.Contrast, d);
        ctx.Greys[size_t(d + ShadeClamp)] = PixelWord(RGBColor(grey, grey, grey));
    }

    // A palette picture when asked for and the drawing's colours fit one: a quarter of the memory
    // to fill, and the colours are known without looking at the pixels.
    const std::vector<uint32_t> paletteWords = format == pf8bit ? DrawingColors(ctx, options) : std::vector<uint32_t>{};
    const bool indexed = !paletteWords.empty();
    std::unordered_map<uint32_t, uint32_t> paletteIndex;
    std::vector<TColor> palette;
    if (indexed) {
        for (size_t i = 0; i < paletteWords.size(); ++i) {
            paletteIndex.emplace(paletteWords[i], uint32_t(i));
            const uint32_t word = paletteWords[i];
            palette.push_back(RGBColor(uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)));
        }
        ctx.PaletteIndex = &paletteIndex;
        ctx.White = ctx.Stored(WhiteWord);
        ctx.Black = ctx.Stored(0);
        for (uint32_t& grey : ctx.Greys)
            grey = ctx.Stored(grey);
    }
    const TPixelFormat drawn = indexed ? pf8bit : pf32bit;
    // Every pixel is written below, so a bitmap of another size or format is replaced, not converted.
    if (bitmap.PixelFormat() != drawn || bitmap.Width() != width || bitmap.Height() != height)
        bitmap = TBitmap(width, height, drawn, ForOverwrite);
    if (indexed)
        bitmap.SetPalette(palette);

    // White where no cell lands: the frame around the map (the cells' own rows and columns are
    // written whole by the drawing, missing cells white).
    const bool empty = cols == 0 || rows == 0;
    for (int32_t y = 0; y < height; ++y) {
        const bool frameRow = empty || y == 0 || y > rows;
        uint8_t* row = bitmap.ScanLine(y);
        const int32_t from = frameRow ? 0 : cols;
        if (indexed)
            std::memset(row + from, int(ctx.White), size_t(width - from));
        else
            for (int32_t x = from; x < width; ++x)
                std::memcpy(row + size_t(x) * 4, &ctx.White, 4);
    }
    if (empty)
        return;
    ctx.Pixels = bitmap.ScanLine(0);
    ctx.RowBytes = bitmap.RowBytes();
    const int32_t lo = TruncToInt32(dem.Info.DataMin);
    const int32_t hi = TruncToInt32(dem.Info.DataMax);
    if (lo <= hi && int64_t{hi} - lo < MaxLevelTable) {
        ctx.Table.resize(size_t(int64_t{hi} - lo + 1));
        ctx.TableFirst = lo;
        for (size_t n = 0; n < ctx.Table.size(); ++n)
            ctx.Table[n] = ctx.Compute(static_cast<int32_t>(lo + int64_t(n)));
    }

    // Each chunk starts from the state the columns before it leave, found by looking back.
    std::vector<int32_t> starts(static_cast<size_t>(chunks) + 1);
    for (int32_t k = 0; k <= chunks; ++k)
        starts[size_t(k)] = static_cast<int32_t>(int64_t{cols} * k / chunks);
    std::vector<TSeed> seeds(static_cast<size_t>(chunks));
    seeds[0] = {lo, state.ColumnBuffer};
    for (int32_t k = 1; k < chunks; ++k)
        seeds[size_t(k)] = SeedBefore(dem, seeds[size_t(k) - 1], starts[size_t(k) - 1], starts[size_t(k)]);

    const TDrawColumns draw = indexed
                                  ? ChooseDraw<uint8_t>(options.Colored, options.Shaded, options.Contoured, ctx.Light)
                                  : ChooseDraw<uint32_t>(options.Colored, options.Shaded, options.Contoured, ctx.Light);
    RunParallel(chunks, [&](int32_t k) { draw(ctx, starts[size_t(k)], starts[size_t(k) + 1], seeds[size_t(k)]); });
    state.ColumnBuffer = std::move(seeds.back().Buffer);
}

} // namespace kv
