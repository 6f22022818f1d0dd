/*
 * Helpers shared by the merges. TMergeGauge reports progress through the caller's callback; it
 * needs Start before Step so positions go against the right maximum, and its destructor resets it
 * to 0. Checks on the pan factor, merged header, profile length, filler value and column numbers
 * throw EKorvelaError. ConfirmCompatible builds the question put to the user, and WriteProfile
 * writes one profile as a header, elevations and a flush.
 */
#include "KVDEMMergeCommon.h"

#include "platform/KVError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kv {

namespace {

// Progress is reported only at positions that are multiples of this step.
constexpr int GaugeStep = 12;
// Corners at most this far apart, in ground units, merge without asking.
constexpr double CornerTolerance = 10.0;
// The widest values an I6 field holds.
constexpr int64_t MinFieldValue = -99999;
// A six-character field holds -99999 (sign plus five digits) up to 999999.
constexpr int64_t MaxFieldValue = 999999;

int ClampToInt(int64_t value)
{
    // The callback takes int: negative values become 0 and values above INT_MAX become INT_MAX.
    return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

std::string FixedText(double value, int decimals)
{
    // Fixed notation of the largest double needs 309 integer digits, so 400 characters leave room
    // for a sign and some decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // When the text does not fit, for example with very many decimals, "?" stands in for the
    // number.
    if (result.ec != std::errc())
        return "?";
    return std::string(buffer, result.ptr);
}

TMergeGauge::~TMergeGauge()
{
    // The gauge returns to 0 in every case; a failing callback must not mask the merge's own error.
    try {
        Report(0);
    } catch (...) {
    }
}

void TMergeGauge::Start(int64_t maximum)
{
    Maximum_ = maximum;
    Report(0);
}

void TMergeGauge::Step(int64_t position)
{
    // Example: positions 0, 12 and 24 are reported, while 13 is not.
    if (position % GaugeStep == 0)
        Report(position);
}

void TMergeGauge::Report(int64_t position)
{
    if (Callbacks_.Progress)
        Callbacks_.Progress(ClampToInt(position), ClampToInt(Maximum_));
}

void CheckPanFactor(double pan)
{
    // The test is written negated so that NaN is rejected too.
    if (!(pan >= 0.0 && pan <= 1.0))
        throw EKorvelaError("The pan factor must lie between 0 and 1, found " + FixedText(pan, 2));
}

std::string MergedMapName(const std::string& title, const std::string& first, const std::string& second, double pan)
{
    // Example: pan 0.25 with "a.dem" and "b.dem" gives "West/East Merged: a.dem(75%) and b.dem".
    std::string name = title + first + "(" + FixedText((1.0 - pan) * 100.0, 0) + "%) and " + second;
    if (name.size() > 144)
        name.resize(144);
    return name;
}

bool ConfirmCompatible(const TDEMInfo& first, TCorner firstCorner, const TDEMInfo& second, TCorner secondCorner,
                       const TMergeCallbacks& callbacks)
{
    std::string question;
    // Files with different ground references always lead to a question, whatever their corner
    // distance.
    if (first.GroundRef != second.GroundRef) {
        question = "DEM Files Are Different Types\r\nMerge Anyway?";
    } else {
        const TGroundPoint& a = first.Corners[firstCorner];
        const TGroundPoint& b = second.Corners[secondCorner];
        const double distance = std::hypot(a.East - b.East, a.North - b.North);
        // At or within the tolerance, the files merge without asking.
        if (!(distance > CornerTolerance))
            return true;
        question = "DEM Files Are " + FixedText(distance, 2) + " Meters Appart\r\nMerge Anyway?";
    }
    // Without a Confirm callback, the merge is refused.
    return callbacks.Confirm && callbacks.Confirm(question);
}

bool ReadHeadersAndConfirm(TMergeInput& first, TCorner firstCorner, TMergeInput& second, TCorner secondCorner,
                           double pan, const TMergeCallbacks& callbacks)
{
    CheckPanFactor(pan);
    // The second header is read before the first, so its errors come first.
    second.ReadHeader();
    first.ReadHeader();
    return ConfirmCompatible(first.Info(), firstCorner, second.Info(), secondCorner, callbacks);
}

void CheckMergedHeader(const TDEMInfo& info)
{
    bool finite = std::isfinite(info.MinElevation) && std::isfinite(info.MaxElevation);
    for (const TGroundPoint& corner : info.Corners)
        finite = finite && std::isfinite(corner.East) && std::isfinite(corner.North);
    if (!finite)
        throw EKorvelaError("The merged corners or elevation bounds exceed the range of numbers a DEM file can hold");
}

int32_t FillerValue(double minElevation)
{
    // Truncation goes toward zero: -12.7 gives -12 and 450.9 gives 450. NaN fails the range check
    // below.
    const double value = std::trunc(minElevation);
    if (!(value >= static_cast<double>(MinFieldValue) && value <= static_cast<double>(MaxFieldValue)))
        throw EKorvelaError("The lowest elevation " + FixedText(minElevation, 2) +
                            " cannot fill the gaps of the merged profiles");
    return static_cast<int32_t>(value);
}

TProfileHeader AsColumn(TProfileHeader header, int64_t column)
{
    // Column numbers must lie from 1 to 999999.
    if (column < 1 || column > MaxFieldValue)
        throw EKorvelaError("The merged file would hold more than " + std::to_string(MaxFieldValue) +
                            " profiles, more than its column numbers can state");
    header.Row = 1;
    header.Col = static_cast<int32_t>(column);
    return header;
}

void PutElevations(TDEMBlockWriter& writer, std::span<const int32_t> values)
{
    for (const int32_t value : values)
        writer.PutInt(value);
}

void WriteProfile(TDEMBlockWriter& writer, const TProfileHeader& header, std::span<const int32_t> values)
{
    WriteProfileHeader(writer, header);
    PutElevations(writer, values);
    // The flush closes the profile's block, so the next profile starts a block of its own; the
    // readers expect this, since they read one block per profile header.
    writer.Flush();
}

void CheckMergedLength(int64_t length)
{
    if (length > MaxFieldValue)
        throw EKorvelaError("A merged profile would hold " + std::to_string(length) + " elevations, more than the " +
                            std::to_string(MaxFieldValue) + " a profile can state");
}

} // namespace kv
