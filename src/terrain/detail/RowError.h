#pragma once
// The scan's inner loop: the largest distance between a run of samples and a line of heights,
// in single precision and several samples per instruction (AVX2 where the processor has it,
// SSE2 otherwise). The result can be off by a few float steps of the heights; the caller
// rechecks in double precision any run that comes near its worst.

#include <cstdint>

namespace kv::detail {

// The largest |values[i] - (start + step * i)| for i in 0..count-1 (count >= 1).
float RowMaxError(const float* values, int32_t count, float start, float step);

} // namespace kv::detail
