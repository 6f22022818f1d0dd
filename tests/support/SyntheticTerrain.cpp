/*
 * Builds the terrain by summing octaves of value noise. Lattice hashes each integer lattice point
 * with the seed to a pseudo-random value, and Noise blends the four lattice values around a point
 * with smoothed weights. SyntheticTerrain adds octaves of shrinking period and amplitude, then
 * rescales the sums to the requested height range. The same width, height, seed and relief always
 * give the same cells.
 */
#include "support/SyntheticTerrain.h"

#include <algorithm>
#include <cmath>

namespace kv::test {

namespace {

double Lattice(int64_t x, int64_t y, uint32_t seed)
{
    // Mixes both coordinates and the seed with multiplies, xors and shifts so that neighbouring
    // lattice points get unrelated values; the top 53 bits then become a double in [0, 1).
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^ seed;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return double(h >> 11) * 0x1p-53; // 0 .. 1
}

double Smooth(double t)
{
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so the blended surface has
    // no kinks along lattice lines.
    return t * t * (3 - 2 * t);
}

double Noise(double x, double y, uint32_t seed)
{
    const auto x0 = int64_t(std::floor(x)), y0 = int64_t(std::floor(y));
    const double fx = Smooth(x - double(x0)), fy = Smooth(y - double(y0));
    const double top = Lattice(x0, y0, seed) + (Lattice(x0 + 1, y0, seed) - Lattice(x0, y0, seed)) * fx;
    const double bottom = Lattice(x0, y0 + 1, seed) + (Lattice(x0 + 1, y0 + 1, seed) - Lattice(x0, y0 + 1, seed)) * fx;
    return top + (bottom - top) * fy;
}

} // namespace

std::vector<float> SyntheticTerrain(int32_t width, int32_t height, uint32_t seed, double relief)
{
    std::vector<double> heights(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            double sum = 0, amplitude = 1, period = 400;
            // The periods run 400, 181.8, 82.6, 37.6, 17.1, 7.8 and 3.5; the next one, 1.6, is
            // under 2, so only seven octaves are summed.
            for (int octave = 0; octave < 8 && period >= 2; ++octave) {
                const double n = Noise(x / period, y / period, seed + uint32_t(octave));
                // From the fourth octave on, 1 - |2n - 1| peaks at n = 0.5 and falls to 0 at both
                // ends, which turns smooth bumps into sharp crests.
                sum += amplitude * (octave < 3 ? n : 1 - std::fabs(2 * n - 1)); // ridged detail
                amplitude *= 0.5;
                period /= 2.2;
            }
            heights[size_t(y) * size_t(width) + size_t(x)] = sum;
        }
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    // When all sums are equal, scale is 0 and every cell becomes 100, which avoids dividing by
    // zero. Otherwise the lowest sum maps to 100 and the highest to 100 + relief, for example 935
    // for a relief of 835.
    const double scale = *high > *low ? relief / (*high - *low) : 0.0;
    std::vector<float> cells(heights.size());
    for (size_t i = 0; i < heights.size(); ++i)
        cells[i] = float(100 + (heights[i] - *low) * scale);
    return cells;
}

} // namespace kv::test
