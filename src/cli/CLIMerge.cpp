/*
 * Merges two neighbouring DEM files into one output by direction, with an optional pan factor and
 * --force. Options are parsed and checked first, then the output place, and only then is
 * MergeWestEast or MergeSouthNorth called. Two callbacks go with the merge: a progress line shown
 * only on a terminal, and a confirmation that answers yes only under --force and otherwise keeps
 * the question asked. A refused merge becomes an ERefusedError built from that question, joined
 * onto one line.
 */
#include "cli/CLICommon.h"

#include "dem/KVDEMMerge.h"
#include "platform/FileIO.h"

#include <charconv>
#include <cstdio>
#include <unistd.h>

namespace kv::cli {

const char* const MergeHelp =
    "Usage: korvela3d-cli merge --west-east|--south-north FILE0 FILE1 OUT [--pan P] [--force]\n"
    "\n"
    "Merges two neighbouring USGS DEM files into OUT. FILE0 is the west (or south) file,\n"
    "FILE1 the east (or north) one. The result has the size of FILE0 and covers a window\n"
    "slid across the seam by the pan factor P (0 to 1, default 0.5): 0 keeps FILE0's\n"
    "area, 1 moves fully onto FILE1, 0.5 centres on the seam.\n"
    "When the files look incompatible (different reference systems, or corners more\n"
    "than 10 meters apart) the merge is refused with exit code 2 unless --force is given.\n"
    "--pan=P works as --pan P; files starting with '-' go after '--'.\n";

namespace {

// A progress line on a terminal; nothing when stderr is redirected.
void ShowProgress(int position, int maximum)
{
    // Computed once per process on the first call; with stderr redirected, every call returns at
    // once.
    static const bool terminal = isatty(STDERR_FILENO) != 0;
    if (!terminal || maximum <= 0)
        return;
    // A position of 0 erases the line: the carriage return goes to its start and the escape clears
    // to its end, instead of printing 0%.
    if (position == 0) {
        std::fputs("\r\033[K", stderr);
        return;
    }
    // 100LL keeps the product in 64 bits for large maxima; for example, 3 of 8 gives 300 / 8 =
    // 37%.
    std::fprintf(stderr, "\rmerging: %3d%%", static_cast<int>(100LL * position / maximum));
}

// The question's lines joined into one sentence sequence: "A\r\nB?" becomes "A. B?".
std::string OnOneLine(const std::string& question)
{
    std::string line;
    size_t start = 0;
    // The `<=` lets the text after the last line break be taken, and stops the loop once start
    // passes the end.
    while (start <= question.size()) {
        size_t end = question.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = question.size();
        const std::string part = question.substr(start, end - start);
        // The empty part between "\r" and "\n" is skipped, so "A\r\nB?" yields the parts "A" and
        // "B?".
        if (!part.empty()) {
            // Adds ". " after a part that ends without a sentence mark and a plain space after one
            // that has it: "A" then "B?" becomes "A. B?".
            if (!line.empty())
                line += std::string(".?!").find(line.back()) == std::string::npos ? ". " : " ";
            line += part;
        }
        start = end + 1;
    }
    return line;
}

// A plain decimal number ("0.5", "1", ".25"); no exponent, no "inf" or "nan".
bool TryParseFraction(const std::string& text, double& value)
{
    // The character filter refuses exponents, "inf", "nan" and spaces before from_chars is tried.
    if (text.empty() || text.find_first_not_of("+-.0123456789") != std::string::npos)
        return false;
    // from_chars does not accept a leading '+', so it is stepped over; a '-' is parsed, and the
    // caller's range check refuses the result.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    // Requiring end == last refuses trailing text such as "0.5." or "1-2" that from_chars would
    // stop short of.
    return error == std::errc() && end == last;
}

enum TMergeDirection { mdNone, mdWestEast, mdSouthNorth };

} // namespace

int RunMerge(const TArgs& args)
{
    TMergeDirection direction = mdNone;
    double pan = 0.5;
    bool force = false;
    const TSplitArgs split = SplitArgs(args, {"--pan"});
    for (const TOption& option : split.Options) {
        if (option.Name == "--west-east" || option.Name == "--south-north") {
            // Any second direction is refused, even a repeat of the same one.
            if (direction != mdNone)
                throw EUsageError{"give one of --west-east and --south-north"};
            direction = option.Name == "--west-east" ? mdWestEast : mdSouthNorth;
        } else if (option.Name == "--force") {
            force = true;
        } else if (option.Name == "--pan") {
            // The value comes either from "--pan=P" or from the next argument; when --pan is
            // repeated, the last valid one wins.
            if (!option.Value || !TryParseFraction(*option.Value, pan))
                throw EUsageError{"--pan needs a number from 0 to 1"};
        } else {
            throw EUsageError{"unknown option '" + option.Name + "'"};
        }
    }
    const std::vector<std::string>& files = split.Operands;
    if (direction == mdNone)
        throw EUsageError{"give --west-east or --south-north"};
    if (files.size() != 3)
        throw EUsageError{"merge needs FILE0, FILE1 and OUT"};
    // The range is checked after parsing, so "-0.2" and "1.5" parse and are refused here.
    if (!(pan >= 0.0 && pan <= 1.0))
        throw EUsageError{"--pan needs a number from 0 to 1"};

    CheckWritablePlace(files[2]);
    std::string refusedQuestion;
    TMergeCallbacks callbacks;
    callbacks.Progress = ShowProgress;
    // The lambda captures force and refusedQuestion by reference. With --force every question is
    // accepted; otherwise each question is refused and kept, the last one overwriting the earlier.
    callbacks.Confirm = [&](const std::string& question) {
        if (force)
            return true;
        refusedQuestion = question;
        return false;
    };
    const bool merged = direction == mdWestEast ? MergeWestEast(files[0], files[1], files[2], pan, callbacks)
                                                : MergeSouthNorth(files[0], files[1], files[2], pan, callbacks);
    // A false result from the merge is reported with the refusal question, flattened to one line,
    // plus the --force hint.
    if (!merged) {
        throw ERefusedError{OnOneLine(refusedQuestion) + " (use --force to merge anyway)"};
    }
    return 0;
}

} // namespace kv::cli
