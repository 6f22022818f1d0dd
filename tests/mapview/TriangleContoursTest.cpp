// The grid tracer against tracing its triangles one by one: cells it passes over without tracing
// must be exactly those whose triangles draw nothing, for both level rules in use.

#include "mapview/TriangleContours.h"
#include "mapview/TopoGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace kv {
namespace {

using TRecorded = std::tuple<double, double, double, double, double>;

class TRecordingSink : public TContourSink {
public:
    void Segment(double level, double x1, double y1, double x2, double y2) override
    {
        Segments.emplace_back(level, x1, y1, x2, y2);
    }
    std::vector<TRecorded> Segments;
};

// Levels at whole multiples of a rounded-down interval, as the overlay's rule is shaped.
double WholeStepLevel(double z, double interval)
{
    const double step = std::max(std::floor(interval), 1.0);
    return std::ceil(z / step) * step;
}

TEST(TriangleContoursTest, GridTracingDrawsWhatItsTrianglesDraw)
{
    // Gentle and steep slopes, values exactly on levels, flat patches, negative heights and a
    // void cell.
    auto grid = std::make_unique<TTopoGrid>();
    const int32_t cols = 23;
    const int32_t rows = 17;
    grid->SetSize(cols, rows);
    for (int32_t c = 0; c < cols; ++c)
        for (int32_t r = 0; r < rows; ++r) {
            double z = 40 * std::sin(c * 0.4) * std::cos(r * 0.3) + (c > 15 ? 30.0 * c : 0.0);
            if (c < 4 && r < 4)
                z = 20; // a flat patch on a level
            else if ((c + r) % 7 == 0)
                z = std::round(z / 10) * 10; // on a level
            grid->Set(c, r, z);
        }
    grid->Set(8, 8, TopoVoidValue);
    struct TRule {
        const char* Name;
        TLevelRule Rule;
        double Interval;
    };
    const TRule rules[] = {{"contour level, 10", NextContourLevel, 10.0},
                           {"contour level, 2.5", NextContourLevel, 2.5},
                           {"whole steps, 7.5", WholeStepLevel, 7.5}};
    for (const TRule& rule : rules) {
        SCOPED_TRACE(rule.Name);
        const TGridLayout layout{0, cols, 0, rows, 3.0, 5.0, 2.0, 1.5};
        TRecordingSink traced;
        ASSERT_TRUE(TraceGridContours(*grid, layout, rule.Interval, rule.Rule, traced));
        TRecordingSink byHand;
        for (int32_t r = 0; r + 1 < rows; ++r)
            for (int32_t c = 0; c + 1 < cols; ++c) {
                const auto at = [&](int32_t cc, int32_t rr) {
                    return TContourVertex{3.0 + cc * 2.0, 5.0 + rr * 1.5, grid->Get(cc, rr)};
                };
                TraceTriangle(at(c, r), at(c + 1, r), at(c + 1, r + 1), rule.Interval, rule.Rule, byHand);
                TraceTriangle(at(c, r), at(c + 1, r + 1), at(c, r + 1), rule.Interval, rule.Rule, byHand);
            }
        EXPECT_GT(byHand.Segments.size(), 100u);
        EXPECT_EQ(traced.Segments, byHand.Segments);
    }
}

} // namespace
} // namespace kv
