#include "mapview/TopoContours.h"

#include "platform/KVError.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace kv {

namespace {

// Cells below which drawing in bands on several threads costs more than it saves.
constexpr int64_t MinCellsPerBand = int64_t{1} << 18;
constexpr int32_t BandsPerThread = 4;

// Draws each segment truncated to whole pixels with both end pixels, in the fixed colour or the
// colour bar's band of its level.
class TTopoSink : public TContourSink {
public:
    TTopoSink(TCanvas& canvas, const TContourOptions& options) : canvas_(canvas), options_(options)
    {
        if (!options.ColorByElevation || options.Bar == nullptr)
            canvas_.Pen.Color = options.FixedColor;
    }

    void Segment(double level, double x1, double y1, double x2, double y2) override
    {
        if (options_.ColorByElevation && options_.Bar != nullptr)
            canvas_.Pen.Color = LevelColor(level);
        canvas_.Line({int32_t(x1), int32_t(y1)}, {int32_t(x2), int32_t(y2)}, leDrawLast);
        if (options_.SegmentCount != nullptr)
            ++*options_.SegmentCount;
    }

private:
    // The bar's colour of a level through a small cache: the tracing goes from level to level
    // within each triangle, and a search of the bar for every segment showed.
    TColor LevelColor(double level)
    {
        const uint64_t bits = std::bit_cast<uint64_t>(level);
        TCachedColor& cached = colors_[size_t((bits * 0x9E3779B97F4A7C15ull) >> 59)];
        if (!cached.Known || cached.Level != level)
            cached = {true, level, options_.Bar->GetBandColor(level * options_.UnitFactor)};
        return cached.Color;
    }

    struct TCachedColor {
        bool Known = false;
        double Level = 0.0;
        TColor Color = clWhite;
    };
    TCanvas& canvas_;
    const TContourOptions& options_;
    std::array<TCachedColor, 32> colors_{};
};

// Hands each segment on as it is, counting it when asked to.
class TFunctionSink : public TContourSink {
public:
    TFunctionSink(const TSegmentSink& sink, int64_t* count) : sink_(sink), count_(count) {}
    void Segment(double level, double x1, double y1, double x2, double y2) override
    {
        sink_(level, x1, y1, x2, y2);
        if (count_ != nullptr)
            ++*count_;
    }

private:
    const TSegmentSink& sink_;
    int64_t* count_;
};

bool Stop(const TAbortRequested& abortRequested, const TProcessMessages& processMessages, int32_t row, int32_t every)
{
    if (abortRequested && abortRequested())
        return true;
    if (processMessages && row % every == 0)
        processMessages();
    return false;
}

} // namespace

bool TraceContours(const TTopoGrid& grid, TCanvas& canvas, const TContourOptions& options,
                   const TAbortRequested& abortRequested, const TProcessMessages& processMessages)
{
    const int32_t spacing = std::max(options.Spacing, 1);
    const auto s = double(spacing);
    const TRect drawable = canvas.DrawableRect();
    const int64_t cells = int64_t{grid.Cols()} * grid.Rows();
    // The hooks belong to the caller's thread, and a segment reaching two bands would be counted
    // twice; a small grid is not worth a thread.
    const bool serial = abortRequested || processMessages || options.SegmentCount != nullptr;
    const auto threads = int32_t(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // A few bands a thread, taken in turn: the contours crowd where the terrain is steep, and
    // bands of equal height would leave a thread idle while another draws a mountainside.
    const int32_t bands =
        serial || cells < MinCellsPerBand || drawable.IsEmpty()
            ? 1
            : int32_t(std::clamp<int64_t>(std::min<int64_t>(int64_t{BandsPerThread} * threads, cells / MinCellsPerBand),
                                          1, int64_t{BandsPerThread} * 8));
    const auto fill = [&options](TCanvas& target, const TRect& rows) {
        if (!options.Background)
            return;
        target.Brush.Color = *options.Background;
        target.Brush.Style = bsSolid;
        target.FillRect(rows);
    };
    if (bands == 1) {
        fill(canvas, drawable);
        TTopoSink sink(canvas, options);
        const TGridLayout layout{0, grid.Cols(), 0, grid.Rows(), 0.0, 0.0, s, s};
        return TraceGridContours(grid, layout, options.Interval, NextContourLevel, sink, abortRequested,
                                 processMessages, 5);
    }
    // Bands of picture rows, each drawn by one thread. A band is drawn from every row of cells
    // whose segments reach it, in the order one thread would draw them all, clipped to the band:
    // each pixel is written by one thread, by the same segments in the same order, so the picture
    // is the one a single thread draws.
    std::vector<std::thread> workers;
    const auto drawBand = [&](int32_t band) {
        const int32_t top = drawable.Top + int32_t(int64_t{drawable.Height()} * band / bands);
        const int32_t bottom = drawable.Top + int32_t(int64_t{drawable.Height()} * (band + 1) / bands);
        if (top >= bottom)
            return;
        // Cell row r covers picture rows r x spacing to (r + 1) x spacing, both ends included.
        const int32_t firstRow = std::max(top / spacing - 1, 0);
        const int32_t endRow = std::min((bottom - 1) / spacing + 2, grid.Rows());
        TCanvas bandCanvas = canvas;
        bandCanvas.SetClipRect({drawable.Left, top, drawable.Right, bottom});
        fill(bandCanvas, {drawable.Left, top, drawable.Right, bottom});
        TTopoSink sink(bandCanvas, options);
        const TGridLayout layout{0, grid.Cols(), firstRow, endRow, 0.0, firstRow * s, s, s};
        TraceGridContours(grid, layout, options.Interval, NextContourLevel, sink);
    };
    std::atomic<int32_t> next{0};
    const auto drawBands = [&] {
        for (int32_t band = next++; band < bands; band = next++)
            drawBand(band);
    };
    for (int32_t k = 1; k < std::min(threads, bands); ++k)
        workers.emplace_back(drawBands);
    drawBands();
    for (std::thread& worker : workers)
        worker.join();
    return true;
}

bool TraceContourSegments(const TTopoGrid& grid, const TContourOptions& options, const TSegmentSink& sink,
                          const TAbortRequested& abortRequested)
{
    TFunctionSink output(sink, options.SegmentCount);
    const double s = std::max(options.Spacing, 1);
    const TGridLayout layout{0, grid.Cols(), 0, grid.Rows(), 0.0, 0.0, s, s};
    return TraceGridContours(grid, layout, options.Interval, NextContourLevel, output, abortRequested, {}, 5);
}

bool MarkGridPoints(const TTopoGrid& grid, TCanvas& canvas, int32_t spacing, const TAbortRequested& abortRequested,
                    const TProcessMessages& processMessages)
{
    const int32_t s = std::max(spacing, 1);
    canvas.Pen.Color = TopoMarkColor;
    for (int32_t r = 0; r < grid.Rows(); ++r) {
        const int32_t y = r * s;
        for (int32_t c = 0; c < grid.Cols(); ++c) {
            const int32_t x = c * s;
            if (s > 5) {
                canvas.Rectangle({x - 2, y - 2, x + 2, y + 2});
            } else if (s >= 4) {
                canvas.Line({x - 1, y}, {x + 2, y}, leOmitLast);
                canvas.Line({x, y - 1}, {x, y + 2}, leOmitLast);
            } else {
                canvas.SetPixel(x, y, TopoMarkColor);
            }
        }
        if (Stop(abortRequested, processMessages, r, 10))
            return false;
    }
    return true;
}

TTopoImageSize TopoImageSize(const TTopoDocument& doc)
{
    const int64_t s = std::clamp(doc.TopoSpacing, TopoSpacingMin, TopoSpacingMax);
    const int64_t width = s * doc.Grid.Cols();
    const int64_t height = s * doc.Grid.Rows();
    if (width * height > TopoImageMaxPixels)
        throw EKorvelaError("The topo picture would be " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels, more than the " + std::to_string(TopoImageMaxPixels) +
                            " pixels it may have; choose a smaller Zoom/Spacing.");
    return {int32_t(width), int32_t(height)};
}

bool DrawTopo(const TTopoDocument& doc, TBitmap& bitmap, const TColorBar* bar, double unitFactor,
              const TAbortRequested& abortRequested, const TProcessMessages& processMessages)
{
    const TTopoImageSize size = TopoImageSize(doc);
    // Every pixel is filled below, so a picture of another size is replaced, not converted.
    if (bitmap.Width() != size.Width || bitmap.Height() != size.Height) {
        TBitmap fresh(size.Width, size.Height, bitmap.PixelFormat(), ForOverwrite);
        fresh.SetPalette(bitmap.Palette());
        bitmap = std::move(fresh);
    }
    TCanvas canvas(bitmap);
    TContourOptions options;
    options.Background = clBlack;
    options.Spacing = doc.TopoSpacing;
    options.Interval = doc.TopoInterval;
    options.ColorByElevation = doc.ColorByElevation;
    options.Bar = bar;
    options.UnitFactor = unitFactor;
    if (!TraceContours(doc.Grid, canvas, options, abortRequested, processMessages))
        return false;
    if (doc.MarkPoints && doc.TopoSpacing > 1)
        return MarkGridPoints(doc.Grid, canvas, doc.TopoSpacing, abortRequested, processMessages);
    return true;
}

} // namespace kv
