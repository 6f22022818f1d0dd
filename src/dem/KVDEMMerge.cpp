/*
 * Merges two DEM files into the text of a third. The west-east merge reads both headers and asks
 * the user when they look incompatible. PlanWestEast then decides how many west profiles to drop,
 * copy and join with east ones. A new record A gets corners moved by the pan factor, and the
 * profiles stream out in order: west tail, seam profiles from both files, then added east
 * profiles, all renumbered as columns of one row. The file entry points read both files, run a
 * data merge through a function pointer and write the output atomically only on success.
 */
#include "dem/KVDEMMerge.h"

#include "KVDEMMergeCommon.h"
#include "KVDEMMergeInput.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv {

namespace {

// The seam is measured in profiles 30 ground units apart.
constexpr double SeamProfileSpacing = 30.0;

// The share of a file's columns that the shift drops; a shift of 30 out of 120 columns gives 0.25.
// A zero part returns 0 without dividing, so a header with zero columns gives 0 rather than NaN.
double Fraction(int64_t part, int32_t whole)
{
    return part == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

// A seam profile, the `column`-th of the output: the lower-starting one's header (the west
// one on a tie) holding both profiles' elevations, its own first.
void WriteSeamProfile(TDEMBlockWriter& writer, int64_t column, const TMergeInput& west, const TMergeInput& east)
{
    // The comparison is <=, so equal starts put the west profile first.
    const bool westFirst = west.Profile().Y0 <= east.Profile().Y0;
    const TMergeInput& lower = westFirst ? west : east;
    const TMergeInput& upper = westFirst ? east : west;
    // Above 999999 elevations, CheckMergedLength throws.
    const int64_t length = static_cast<int64_t>(lower.Elevations().size() + upper.Elevations().size());
    CheckMergedLength(length);
    // The lower profile's header is kept except for its row and column numbers, its count M and
    // its N, which is forced to 1.
    TProfileHeader header = AsColumn(lower.Profile(), column);
    header.M = static_cast<int32_t>(length);
    header.N = 1;
    WriteProfileHeader(writer, header);
    PutElevations(writer, lower.Elevations());
    PutElevations(writer, upper.Elevations());
    writer.Flush();
}

std::string FileNameOf(const std::filesystem::path& path)
{
    return path.filename().string();
}

} // namespace

TWestEastPlan PlanWestEast(int64_t westCount, int64_t eastCount, double westNEEast, double westSEEast, double pan)
{
    CheckPanFactor(pan);
    // Negative counts are clamped to 0.
    const int64_t smaller = std::max<int64_t>(std::min(westCount, eastCount), 0);
    // Example: a west NE corner at east 1000 and an SE corner at east 910 give trunc(90 / 30) = 3.
    // Skews in either direction count, because the sign is dropped.
    const double skew = std::fabs(std::trunc((westNEEast - westSEEast) / SeamProfileSpacing));
    // The comparison is negated so that a NaN skew, which comes from non-finite corners, also
    // throws.
    if (!(skew <= static_cast<double>(smaller)))
        throw EKorvelaError("The east edge of the west file is skewed across more profiles than the " +
                            std::to_string(smaller) + " both files hold");
    TWestEastPlan plan;
    plan.Skew = static_cast<int64_t>(skew);
    // Example: 100 west and 120 east profiles with skew 3 give common 97. Pan 0.5 gives shift
    // trunc(48.5) = 48, west tail 100 - 48 - 3 = 49 and gauge maximum 49 + 96 = 145. Tail, skew
    // and shift add up to 100 written profiles, the west count.
    plan.Common = smaller - plan.Skew;
    plan.Shift = static_cast<int64_t>(std::trunc(static_cast<double>(plan.Common) * pan));
    plan.WestTail = westCount - plan.Shift - plan.Skew;
    plan.GaugeMaximum = plan.WestTail + 2 * plan.Shift;
    return plan;
}

std::optional<std::string> MergeWestEastData(const TMergeSource& westSource, const TMergeSource& eastSource, double pan,
                                             const TMergeCallbacks& callbacks)
{
    // The gauge's destructor resets progress to 0 on every exit: success, refusal or exception.
    TMergeGauge gauge(callbacks);
    TMergeInput east(eastSource.Data, eastSource.Name);
    TMergeInput west(westSource.Data, westSource.Name);
    // The east header is read before the west one. A refusal returns nothing, so no output is
    // written.
    if (!ReadHeadersAndConfirm(west, cnNE, east, cnNW, pan, callbacks))
        return std::nullopt;

    const TDEMInfo& w = west.Info();
    const TDEMInfo& e = east.Info();
    const TWestEastPlan plan =
        PlanWestEast(west.ProfileCount(), east.ProfileCount(), w.Corners[cnNE].East, w.Corners[cnSE].East, pan);
    gauge.Start(plan.GaugeMaximum);

    TDEMInfo merged = w;
    // The new west corners lie along the west file's south and north edges at tWest. The new east
    // corners lie along the east file's edges at tEast.
    const double tWest = Fraction(plan.Shift, w.ProfileCols);
    const double tEast = Fraction(plan.Shift, e.ProfileCols);
    merged.Corners[cnSW] = Between(w.Corners[cnSW], w.Corners[cnSE], tWest);
    merged.Corners[cnNW] = Between(w.Corners[cnNW], w.Corners[cnNE], tWest);
    merged.Corners[cnNE] = Between(e.Corners[cnNW], e.Corners[cnNE], tEast);
    merged.Corners[cnSE] = Between(e.Corners[cnSW], e.Corners[cnSE], tEast);
    merged.MinElevation = std::min(w.MinElevation, e.MinElevation);
    merged.MaxElevation = std::max(w.MaxElevation, e.MaxElevation);
    // The result holds as many profiles as the west file, in one row, so that the header
    // also matches the profiles written when the west file had several rows of them.
    merged.ProfileRows = 1;
    merged.ProfileCols = static_cast<int32_t>(west.ProfileCount());
    merged.MapName = MergedMapName("West/East Merged: ", west.Name(), east.Name(), pan);
    // Throws when a corner or elevation bound is no longer finite.
    CheckMergedHeader(merged);

    TDEMBlockWriter writer;
    // The output is about the size of the west input, because it holds as many profiles.
    writer.Reserve(westSource.Data.size() + TDEMBlockWriter::BlockSize);
    WriteRecordA(writer, merged);

    // Skipped profiles take gauge positions 0 to shift - 1, so the gauge moves before anything is
    // written.
    for (int64_t i = 0; i < plan.Shift; ++i) {
        west.SkipProfile();
        gauge.Step(i);
    }
    int64_t column = 0;
    for (int64_t i = 0; i < plan.WestTail; ++i) {
        west.ReadProfile();
        WriteProfile(writer, AsColumn(west.Profile(), ++column), west.Elevations());
        gauge.Step(plan.Shift + i);
    }
    // Seam profiles report no progress, which is why the gauge maximum counts only tail plus twice
    // the shift.
    for (int64_t i = 0; i < plan.Skew; ++i) {
        west.ReadProfile();
        east.ReadProfile();
        WriteSeamProfile(writer, ++column, west, east);
    }
    for (int64_t i = 0; i < plan.Shift; ++i) {
        east.ReadProfile();
        WriteProfile(writer, AsColumn(east.Profile(), ++column), east.Elevations());
        gauge.Step(plan.WestTail + plan.Shift + i);
    }
    // By now all west profiles have been consumed: shift skipped, plus tail and skew read.
    // Whatever bytes follow them in the west data are copied unchanged.
    writer.PutRaw(west.RestOfFile());
    return writer.TakeOutput();
}

namespace {

using TDataMerge = std::optional<std::string> (*)(const TMergeSource&, const TMergeSource&, double,
                                                  const TMergeCallbacks&);

// Reads both files (the second one first, as the merge opens them), merges them in memory
// and puts the result in place only when the merge succeeded.
bool MergeFiles(TDataMerge merge, const std::filesystem::path& first, const std::filesystem::path& second,
                const std::filesystem::path& output, double pan, const TMergeCallbacks& callbacks)
{
    // Checked before any file is read, so a bad pan factor fails without I/O.
    CheckPanFactor(pan);
    // The second file is read first, so its open or read error is reported before the first
    // file's.
    const std::vector<char> secondData = ReadWholeFile(second);
    const std::vector<char> firstData = ReadWholeFile(first);
    // The spans point into the two vectors, which stay alive until the merge returns.
    const std::optional<std::string> text =
        merge({firstData, FileNameOf(first)}, {secondData, FileNameOf(second)}, pan, callbacks);
    if (!text)
        return false;
    WriteFileAtomically(output, *text);
    return true;
}

} // namespace

bool MergeWestEast(const std::filesystem::path& west, const std::filesystem::path& east,
                   const std::filesystem::path& output, double pan, const TMergeCallbacks& callbacks)
{
    return MergeFiles(&MergeWestEastData, west, east, output, pan, callbacks);
}

bool MergeSouthNorth(const std::filesystem::path& south, const std::filesystem::path& north,
                     const std::filesystem::path& output, double pan, const TMergeCallbacks& callbacks)
{
    // The south file takes the first place, so the result has its size and its header as the base.
    return MergeFiles(&MergeSouthNorthData, south, north, output, pan, callbacks);
}

} // namespace kv
