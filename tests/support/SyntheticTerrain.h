#pragma once
// A reproducible terrain-like raster for the adaptive mesher's tests and benchmarks: octaves of
// smoothly interpolated lattice noise (features from a few cells to hundreds), ridged so that
// valleys and crests are sharp, scaled to the given relief in metres.

#include <cstdint>
#include <vector>

namespace kv::test {

// width x height heights, row-major, north row first, from 100 m to 100 m + relief.
std::vector<float> SyntheticTerrain(int32_t width, int32_t height, uint32_t seed, double relief = 835.0);

} // namespace kv::test
