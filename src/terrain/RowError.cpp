/*
 * Finds the largest absolute gap between a row of float samples and the straight line start + step
 * * i, with the widest vector path the running CPU offers. Choose picks the AVX2/FMA or the SSE2
 * version once, when the module is initialized, and RowMaxError forwards every call through that
 * pointer. The SSE2 version works in groups of four and hands the remainder to the scalar Tail;
 * the AVX2 version works in groups of eight and does the last one to seven samples in one masked
 * step. A count of 0 gives 0 on both paths.
 */
#include "RowError.h"

#include <cmath>
#include <immintrin.h>

namespace kv::detail {

namespace {

// Continues from index `from` with `worst` as the running maximum, so the vector part's result
// carries into the scalar remainder.
float Tail(const float* values, int32_t from, int32_t count, float start, float step, float worst)
{
    for (int32_t i = from; i < count; ++i) {
        const float error = std::fabs(values[i] - (start + step * float(i)));
        worst = error > worst ? error : worst;
    }
    return worst;
}

float RowMaxSSE2(const float* values, int32_t count, float start, float step)
{
    // Only the sign bit is set in -0.0f, so andnot with it clears the sign and gives the absolute
    // value without a branch.
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 s = _mm_set1_ps(start), d = _mm_set1_ps(step), four = _mm_set1_ps(4.0f);
    __m128 index = _mm_setr_ps(0, 1, 2, 3), worst = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 line = _mm_add_ps(s, _mm_mul_ps(d, index));
        worst = _mm_max_ps(worst, _mm_andnot_ps(sign, _mm_sub_ps(_mm_loadu_ps(values + i), line)));
        index = _mm_add_ps(index, four);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, worst);
    float result = 0;
    for (const float lane : lanes)
        result = lane > result ? lane : result;
    // For count 10 the vector loop covers samples 0 to 7 and Tail covers 8 and 9.
    return Tail(values, i, count, start, step, result);
}

// The target attribute allows AVX2 and FMA instructions in this one function; Choose calls it only
// after the CPU reports both.
__attribute__((target("avx2,fma"))) float RowMaxAVX2(const float* values, int32_t count, float start, float step)
{
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 s = _mm256_set1_ps(start), d = _mm256_set1_ps(step), eight = _mm256_set1_ps(8.0f);
    __m256 index = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7), worst = _mm256_setzero_ps();
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 line = _mm256_fmadd_ps(d, index, s);
        worst = _mm256_max_ps(worst, _mm256_andnot_ps(sign, _mm256_sub_ps(_mm256_loadu_ps(values + i), line)));
        index = _mm256_add_ps(index, eight);
    }
    if (i < count) {
        // The last one to seven samples in one masked step (lanes past the end read nothing and
        // count nothing).
        alignas(32) static constexpr int32_t window[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
        // With r = count - i samples left (1 to 7), reading from window + 8 - r gives r leading
        // all-ones lanes and zeros after them; for r = 3 the lanes are -1, -1, -1, 0, 0, 0, 0, 0.
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 8 - (count - i)));
        const __m256 line = _mm256_fmadd_ps(d, index, s);
        const __m256 error = _mm256_andnot_ps(sign, _mm256_sub_ps(_mm256_maskload_ps(values + i, mask), line));
        // Masked-off lanes load 0, but their gap to the line is not 0, so the mask also clears
        // them before the max.
        worst = _mm256_max_ps(worst, _mm256_and_ps(error, _mm256_castsi256_ps(mask)));
    }
    // Horizontal max: the two halves, then the upper pair onto the lower pair, then lane 1 onto
    // lane 0.
    const __m128 half = _mm_max_ps(_mm256_castps256_ps128(worst), _mm256_extractf128_ps(worst, 1));
    const __m128 quarter = _mm_max_ps(half, _mm_movehl_ps(half, half));
    return _mm_cvtss_f32(_mm_max_ss(quarter, _mm_shuffle_ps(quarter, quarter, 1)));
}

using TRowMax = float (*)(const float*, int32_t, float, float);

TRowMax Choose()
{
    // __builtin_cpu_init must run before __builtin_cpu_supports when the check runs during static
    // initialization.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? RowMaxAVX2 : RowMaxSSE2;
}

const TRowMax RowMax = Choose();

} // namespace

float RowMaxError(const float* values, int32_t count, float start, float step)
{
    return RowMax(values, count, start, step);
}

} // namespace kv::detail
