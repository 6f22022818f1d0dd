#include "RowError.h"

#include <cmath>
#include <immintrin.h>

namespace kv::detail {

namespace {

float Tail(const float* values, int32_t from, int32_t count, float start, float step, float worst)
{
    for (int32_t i = from; i < count; ++i)
        {
        const float error = std::fabs(values[i] - (start + step * float(i)));
        worst = error > worst ? error : worst;
    }
    return worst;
}

float RowMaxSSE2(const float* values, int32_t count, float start, float step)
{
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
    return Tail(values, i, count, start, step, result);
}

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
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, worst);
    float result = 0;
    for (const float lane : lanes)
        result = lane > result ? lane : result;
    return Tail(values, i, count, start, step, result);
}

using TRowMax = float (*)(const float*, int32_t, float, float);

TRowMax Choose()
{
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
