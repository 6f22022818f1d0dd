/*
 * Converts meters to the working unit and formats the value with the unit's suffix.
 */
#include "platform/Units.h"

#include <charconv>
#include <cmath>

namespace kv {

std::string FormatElevation(double meters, int precision, int digits, const TUnits& units)
{
    const double value = meters * units.UnitFactor();
    char buffer[400];
    std::to_chars_result result{};
    // Integer digits are floor(log10|v|) + 1. 3280.84 has 4, so it stays fixed under precision 8;
    // 1e9 has 10, so it takes exponent form with 7 decimals.
    const bool tooWide =
        std::isfinite(value) && value != 0.0 && std::floor(std::log10(std::fabs(value))) + 1 > precision;
    if (tooWide || !std::isfinite(value))
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                               precision > 1 ? precision - 1 : 0);
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    std::string text(buffer, result.ptr);
    // A tiny negative value written with no decimals prints "-0", which is shown as "0".
    if (text == "-0")
        text = "0";
    return text + " " + units.UnitSuffix();
}

} // namespace kv
