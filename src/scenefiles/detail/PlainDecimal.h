#pragma once
// Numbers of the scene files' text forms, read quickly where they are plain decimals
// ("-21450.794508"): most coordinates fit in a double's exact integers with at most 22 decimals,
// and then one division by an exact power of ten rounds them as std::from_chars does. Everything
// else (exponents, long digit strings) goes through std::from_chars.

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kv {

// The number at `first`: its end, or nullptr when there is none, it is out of a double's range,
// infinite or NaN (the caller then reads it its slow way, which names the fault).
inline const char* ParseFiniteNumber(const char* first, const char* last, double& value)
{
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    uint64_t mantissa = 0;
    int digits = 0;
    const char* const integerStart = p;
    while (p != last && unsigned(*p - '0') < 10 && digits < 19) {
        mantissa = mantissa * 10 + unsigned(*p - '0');
        ++digits;
        ++p;
    }
    bool plain = p != integerStart;
    int decimals = 0;
    if (plain && p != last && *p == '.') {
        ++p;
        const char* const fractionStart = p;
        while (p != last && unsigned(*p - '0') < 10 && digits < 19) {
            mantissa = mantissa * 10 + unsigned(*p - '0');
            ++digits;
            ++p;
        }
        decimals = static_cast<int>(p - fractionStart);
        plain = decimals > 0;
    }
    plain = plain && decimals <= 22 && mantissa <= (uint64_t{1} << 53) &&
            (p == last || (unsigned(*p - '0') >= 10 && *p != 'e' && *p != 'E' && *p != '.'));
    if (plain) {
        const double magnitude = static_cast<double>(mantissa) / Powers[decimals];
        value = negative ? -magnitude : magnitude;
        return p;
    }
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end == first || !std::isfinite(value))
        return nullptr;
    return end;
}

} // namespace kv
