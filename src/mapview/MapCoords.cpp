/*
 * Turns pixel offsets into ground coordinates and ground coordinates into display text. Each pixel
 * count is scaled by the grid's resolution and added to a header corner, then formatted by
 * reference system: degrees, minutes and seconds for geographic grids, or grouped whole lengths
 * for UTM grids. For ground spacing, a geographic grid's arc-second resolution is converted to
 * metres on its ellipsoid at some latitude, while other grids use their resolution as it is. All
 * number text goes through std::to_chars, so the output never depends on the locale.
 */
#include "mapview/MapCoords.h"

#include "platform/Rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kv {

namespace {

// Thirty-two bytes hold any long long: at most 19 digits and a sign.
std::string IntegerText(long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double TruncateTowardZero(double x)
{
    // A non-finite product gives 0, so the colour bar never gets an infinite or NaN bound.
    return std::isfinite(x) ? std::trunc(x) : 0.0;
}

// East and north are checked separately, and only an exact 0 is replaced; negative or tiny
// spacings pass through unchanged.
TGroundSpacing WithoutZero(TGroundSpacing spacing)
{
    if (spacing.East == 0.0)
        spacing.East = 10.0;
    if (spacing.North == 0.0)
        spacing.North = 10.0;
    return spacing;
}

constexpr double ArcSecondsToPole = 90.0 * 3600.0;

// "%.2f" with "." whatever the locale.
std::string TwoDecimals(double value)
{
    // Fixed notation of the largest finite double has about 309 integer digits, so 400 bytes leave
    // room for the sign and two decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

} // namespace

int32_t PixelsToGroundX(const TDEMInfo& info, int32_t pixels)
{
    return RoundHalfEvenToInt32(pixels * info.Resolution[0]);
}

int32_t PixelsToGroundY(const TDEMInfo& info, int32_t pixels)
{
    return RoundHalfEvenToInt32(pixels * info.Resolution[1]);
}

std::string FormatArcSeconds(double arcSeconds)
{
    // Beyond this the whole-degree count no longer fits the integers below.
    if (!std::isfinite(arcSeconds) || std::fabs(arcSeconds) > 1e18)
        return {};
    // Example: -431999 gives degrees = trunc(-119.9997) = -119, rest = 431999 - 428400 = 3599,
    // minutes = 59 and seconds = 59, which formats as "-119°59'59\"". A value of -1800 gives
    // degrees -0, which prints as "0".
    const double degrees = std::trunc(arcSeconds / 3600.0);
    const double rest = std::fabs(arcSeconds) - std::fabs(degrees) * 3600.0;
    const double minutes = std::trunc(rest / 60.0);
    const double seconds = std::trunc(rest - minutes * 60.0);
    return IntegerText(static_cast<long long>(degrees)) + "\xC2\xB0" + IntegerText(static_cast<long long>(minutes)) +
           "'" + IntegerText(static_cast<long long>(seconds)) + "\"";
}

std::string FormatLength(double meters, const TUnits& units, std::string_view separator)
{
    // std::round sends halves away from zero after the optional conversion to feet.
    const double value = std::round(meters * (units.UseFeet ? FeetPerMeter : 1.0));
    if (!std::isfinite(value))
        return {};
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    std::string digits(buffer, result.ptr);
    std::string sign;
    // A small negative such as -0.4 rounds to -0, and to_chars writes that as "-0". The minus sign
    // is dropped for it and kept for every other value.
    if (!digits.empty() && digits[0] == '-') {
        digits.erase(0, 1);
        if (digits != "0")
            sign = "-";
    }
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it. For
        // "833952", that is before the digit at index 3, giving "833,952".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return sign + grouped + (units.UseFeet ? "ft" : "m.");
}

std::string FormatGround(int32_t groundRef, double value, const TUnits& units)
{
    switch (groundRef) {
    case 0:
        return FormatArcSeconds(value);
    case 1:
        return FormatLength(value, units);
    default:
        return {};
    }
}

TCornerLabels CornerLabels(const TDEMInfo& info, const TScrollState& scroll, const TUnits& units)
{
    // Pixel rows below the visible area, for example range 1000, position 200 and client height
    // 300 give 500. The sum is done in 64 bits and clamped to the int32 range before scaling.
    const int64_t below = int64_t{scroll.VertRange} - scroll.VertPosition - scroll.ClientHeight;
    const double ox = PixelsToGroundX(info, scroll.HorzPosition);
    const double oy =
        PixelsToGroundY(info, static_cast<int32_t>(std::clamp<int64_t>(below, std::numeric_limits<int32_t>::min(),
                                                                       std::numeric_limits<int32_t>::max())));
    const double gx = PixelsToGroundX(info, scroll.Width);
    const double gy = PixelsToGroundY(info, scroll.Height);
    const double x0 = info.Corners[cnSW].East;
    const double y0 = info.Corners[cnSW].North;
    const int32_t code = info.GroundRef;
    const auto east = [&](double x) { return FormatGround(code, x, units) + " E"; };
    const auto north = [&](double y) { return FormatGround(code, y, units) + " N"; };
    TCornerLabels labels;
    labels.SWEast = east(x0 + ox);
    labels.SWNorth = north(y0 + oy);
    labels.NWEast = east(x0 + ox);
    // The north edges sit the scaled outer height above the south edge, and the east edges sit the
    // scaled outer width to the right of the west edge.
    labels.NWNorth = north(y0 + gy + oy);
    labels.NEEast = east(x0 + gx + ox);
    labels.NENorth = north(y0 + gy + oy);
    labels.SEEast = east(x0 + gx + ox);
    labels.SENorth = north(y0 + oy);
    return labels;
}

TCursorReadout CursorReadout(const TDEMInfo& info, int32_t x, int32_t y, const TUnits& units)
{
    const double east = info.Corners[cnNW].East + PixelsToGroundX(info, x);
    // -y of the most negative pixel would not fit; the map is never that tall.
    const double north =
        info.Corners[cnNW].North +
        PixelsToGroundY(info, y == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -y);
    return {FormatGround(info.GroundRef, east, units) + " E", FormatGround(info.GroundRef, north, units) + " N"};
}

std::string SelectionSizeText(const TRect& selection)
{
    // The differences are taken in 64 bits, so corners at opposite ends of the int32 range do not
    // overflow.
    const long long w = std::llabs(static_cast<long long>(selection.Right) - selection.Left);
    const long long h = std::llabs(static_cast<long long>(selection.Bottom) - selection.Top);
    return IntegerText(w) + "," + IntegerText(h) + ":" + IntegerText(w * h);
}

double ElevationDisplayFactor(const TDEMInfo& info, const TUnits& units)
{
    // A file in feet shown in feet keeps factor 1; shown in metres, it is converted by
    // MetersPerFoot.
    if (info.ElevUnits == ucFeet)
        return units.UseFeet ? 1.0 : MetersPerFoot;
    return units.UnitFactor();
}

TBarRange ColorBarRange(const TDEMInfo& info, const TUnits& units)
{
    const double f = ElevationDisplayFactor(info, units);
    return {TruncateTowardZero(info.DataMax * f), TruncateTowardZero(info.DataMin * f)};
}

double GridRowLatitude(const TDEMInfo& info, double row)
{
    // Taking the lower of the two southern corners keeps the latitude correct when the header's
    // corners are skewed.
    const double south = std::min(info.Corners[cnSW].North, info.Corners[cnSE].North);
    const double inset = info.SourceFormat == dfUSGS ? 0.0 : 0.5;
    return south + (row + inset) * info.Resolution[1];
}

double GridCentreLatitude(const TDEMInfo& info)
{
    const double south = std::min(info.Corners[cnSW].North, info.Corners[cnSE].North);
    const double north = std::max(info.Corners[cnNW].North, info.Corners[cnNE].North);
    return (south + north) / 2.0;
}

TGroundSpacing GeographicSpacing(const TEllipsoid& ellipsoid, double latitudeArcSeconds, double east, double north)
{
    // The negated comparison also sends NaN to the fallback.
    if (!(std::fabs(latitudeArcSeconds) <= ArcSecondsToPole))
        return {30.0, 30.0};
    const TArcSecondLength metres = ArcSecondLength(ellipsoid, latitudeArcSeconds);
    return WithoutZero({metres.East * east, metres.North * north});
}

TGroundSpacing ComputeGroundSpacing(const TDEMInfo& info, double latitudeArcSeconds)
{
    if (info.GroundRef == 0)
        return GeographicSpacing(EllipsoidOf(info), latitudeArcSeconds, info.Resolution[0], info.Resolution[1]);
    return WithoutZero({info.Resolution[0], info.Resolution[1]});
}

TGroundSpacing ComputeGroundSpacing(const TDEMInfo& info)
{
    return ComputeGroundSpacing(info, GridCentreLatitude(info));
}

std::string GroundSpacingText(const TDEMInfo& info)
{
    const TGroundSpacing spacing = ComputeGroundSpacing(info);
    std::string text =
        "Ground spacing: " + TwoDecimals(spacing.East) + " m east, " + TwoDecimals(spacing.North) + " m north";
    const double latitude = GridCentreLatitude(info);
    // This is the same latitude test GeographicSpacing applies, so the " at" suffix appears only
    // when the spacing was actually computed at that latitude. Example: 131724 arc-seconds becomes
    // "36.59 N".
    if (info.GroundRef == 0 && std::fabs(latitude) <= ArcSecondsToPole)
        text += " at " + TwoDecimals(std::fabs(latitude) / 3600.0) + (latitude < 0.0 ? " S" : " N");
    return text;
}

} // namespace kv
