/*
 * Backs the topo editor's elevation table: a sheet of cell texts stored row by row, the extent
 * that decides which cells count, and conversions between the sheet and a topo grid, TAB-separated
 * clipboard text and the elevation file. ScanNumber and its helper NumberAt define what a number
 * is, and Extent, WriteToGrid, CopyText and ElvText all read cells through it. TElvTokenizer reads
 * the file differently: it skips to the next digit and takes any sign just before it. ReadElvText
 * checks the header sizes before it writes any cell, so a rejected file leaves the sheet
 * untouched.
 */
#include "mapview/ElevationSheet.h"

#include "platform/FileIO.h"
#include "platform/KVError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kv {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Fixed(double value, int decimals)
{
    // The buffer is large enough for the largest double's 309 integer digits plus a sign and the 0
    // or 1 decimals used here.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// The number that starts exactly at `start`, if one does; `end` receives where it stops.
std::optional<double> NumberAt(std::string_view text, size_t start, size_t& end)
{
    // Parses only from `start`; a leading sign other than '-' is not taken. `end` is written only
    // when digits were found.
    size_t i = start;
    if (i < text.size() && text[i] == '-')
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return std::nullopt;
    // The exponent is taken only when a digit follows it, so "2e" reads as 2 and "1.5e3x" reads as
    // 1500 with `end` at the 'x'.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && text[j] == '-')
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    end = i;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text.data() + start, text.data() + i, value);
    // A candidate that from_chars cannot parse fully, such as one beyond the range of a double, is
    // not a number, although `end` has already moved past it.
    if (result.ec != std::errc() || result.ptr != text.data() + i)
        return std::nullopt;
    return value;
}

// Integer and real tokens of the elevation file.
class TElvTokenizer {
public:
    explicit TElvTokenizer(std::string_view text) : text_(text) {}

    // Reads digits only; the sign comes from Begin. A value too large for int64 becomes its
    // maximum, which the size check in ReadElvText then rejects. Returns 0 once the text has run
    // out.
    int64_t Integer()
    {
        size_t start = 0;
        if (!Begin(false, start))
            return 0;
        size_t i = pos_;
        while (i < text_.size() && IsDigit(text_[i]))
            ++i;
        std::string_view digits = text_.substr(pos_, i - pos_);
        Finish(i);
        int64_t value = 0;
        const std::from_chars_result result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (result.ec == std::errc::result_out_of_range)
            value = std::numeric_limits<int64_t>::max();
        return text_[start] == '-' ? -value : value;
    }

    // The body may hold '+', '-' and 'e' as well as digits and '.', and from_chars parses its
    // longest valid prefix. A token that fails to parse, or is not finite, reads as 0, as does the
    // end of the text.
    double Real()
    {
        size_t start = 0;
        if (!Begin(true, start))
            return 0.0;
        size_t i = pos_;
        while (i < text_.size() && (IsDigit(text_[i]) || text_[i] == '.' || text_[i] == 'E' || text_[i] == 'e' ||
                                    text_[i] == '+' || text_[i] == '-'))
            ++i;
        std::string_view body = text_.substr(pos_, i - pos_);
        Finish(i);
        double value = 0.0;
        const std::from_chars_result result = std::from_chars(body.data(), body.data() + body.size(), value);
        if (result.ec != std::errc() || !std::isfinite(value))
            return 0.0;
        return text_[start] == '-' ? -value : value;
    }

private:
    // Skips to the token's first character; `start` is its sign when one precedes it.
    bool Begin(bool real, size_t& start)
    {
        // Everything before the token is skipped as a separator, including commas, spaces and line
        // ends.
        while (pos_ < text_.size() && !IsDigit(text_[pos_]) && !(real && text_[pos_] == '.'))
            ++pos_;
        if (pos_ >= text_.size())
            return false;
        start = pos_;
        // A sign is recognised only when it stands directly before the first digit, or before the
        // point of a real.
        if (pos_ > 0 && (text_[pos_ - 1] == '-' || text_[pos_ - 1] == '+'))
            start = pos_ - 1;
        return true;
    }
    // The character that ends a token is consumed.
    void Finish(size_t end) { pos_ = std::min(end + 1, text_.size()); }

    std::string_view text_;
    size_t pos_ = 0;
};

// CellText returns a reference, so cells that are not stored need an object that outlives the
// call.
const std::string EmptyText;

} // namespace

std::optional<double> ScanNumber(std::string_view text, size_t& pos)
{
    while (pos < text.size()) {
        size_t end = pos;
        if (std::optional<double> value = NumberAt(text, pos, end)) {
            pos = end;
            return value;
        }
        // Not a number here: skip what could not start one, or the failed candidate.
        pos = std::max(end, pos) + 1;
    }
    pos = text.size();
    return std::nullopt;
}

double ParseCellNumber(std::string_view text)
{
    size_t pos = 0;
    return ScanNumber(text, pos).value_or(0.0);
}

bool CellCounts(std::string_view text)
{
    size_t pos = 0;
    return ScanNumber(text, pos).has_value();
}

TSheetCell NextCellOnEnter(TSheetCell cell)
{
    if (cell.Col + 1 < SheetCols)
        return {cell.Col + 1, cell.Row};
    // On the last row the min keeps Row there, so Enter on the last cell wraps to column 0 of the
    // same row.
    return {0, std::min(cell.Row + 1, SheetRows - 1)};
}

TElevationSheet::TElevationSheet() : Cells_(SheetRows) {}

const std::string& TElevationSheet::CellText(int32_t col, int32_t row) const
{
    if (row < 0 || row >= SheetRows || col < 0)
        return EmptyText;
    const std::vector<std::string>& line = Cells_[size_t(row)];
    // Rows are ragged, so a column past a row's stored length reads as empty.
    return size_t(col) < line.size() ? line[size_t(col)] : EmptyText;
}

void TElevationSheet::SetCellText(int32_t col, int32_t row, std::string text)
{
    if (row < 0 || row >= SheetRows || col < 0 || col >= SheetCols)
        return;
    std::vector<std::string>& line = Cells_[size_t(row)];
    if (size_t(col) >= line.size()) {
        // Setting an empty text past the row's end stores nothing, so rows grow only for real
        // content.
        if (text.empty())
            return;
        line.resize(size_t(col) + 1);
    }
    line[size_t(col)] = std::move(text);
}

void TElevationSheet::ReserveRow(int32_t row, int32_t cols)
{
    if (row >= 0 && row < SheetRows && cols > 0)
        Cells_[size_t(row)].reserve(size_t(std::min(cols, SheetCols)));
}

void TElevationSheet::Clear()
{
    for (std::vector<std::string>& line : Cells_)
        line.clear();
}

TSheetExtent TElevationSheet::Extent() const
{
    TSheetExtent extent;
    // Example: if row 0 has 3 numeric cells from column 0, row 1 has 5 and row 2's column 0 holds
    // no number, then Cols is 5. A gap in a row ends that row's run.
    for (int32_t r = 0; r < SheetRows && CellCounts(CellText(0, r)); ++r) {
        int32_t run = 0;
        while (run < SheetCols && CellCounts(CellText(run, r)))
            ++run;
        extent.Cols = std::max(extent.Cols, run);
    }
    for (int32_t c = 0; c < SheetCols && CellCounts(CellText(c, 0)); ++c) {
        int32_t run = 0;
        while (run < SheetRows && CellCounts(CellText(c, run)))
            ++run;
        extent.Rows = std::max(extent.Rows, run);
    }
    return extent;
}

std::string TElevationSheet::SizeText() const
{
    const TSheetExtent extent = Extent();
    return std::to_string(extent.Cols) + "," + std::to_string(extent.Rows);
}

void TElevationSheet::FillFromGrid(const TTopoGrid& grid, double unitFactor)
{
    Clear();
    // Cells beyond the sheet's capacity are dropped; rounding to 0 decimals also drops fractions.
    for (int32_t r = 0; r < std::min(grid.Rows(), SheetRows); ++r)
        for (int32_t c = 0; c < std::min(grid.Cols(), SheetCols); ++c)
            SetCellText(c, r, Fixed(grid.Get(c, r) * unitFactor, 0));
}

bool TElevationSheet::WriteToGrid(TTopoGrid& grid, double unitFactor) const
{
    const TSheetExtent extent = Extent();
    for (int32_t r = 0; r < extent.Rows; ++r)
        for (int32_t c = 0; c < extent.Cols; ++c)
            grid.Set(c, r, ParseCellNumber(CellText(c, r)) / unitFactor);
    grid.SetSize(extent.Cols, extent.Rows);
    // False when either count is 0, even though the grid has already been resized.
    return extent.Cols > 0 && extent.Rows > 0;
}

std::string TElevationSheet::CopyText() const
{
    const TSheetExtent extent = Extent();
    std::string text;
    for (int32_t r = 0; r < extent.Rows; ++r) {
        for (int32_t c = 0; c < extent.Cols; ++c) {
            if (c > 0)
                text += '\t';
            text += CellText(c, r);
        }
        text += "\r\n";
    }
    return text;
}

void TElevationSheet::PasteText(std::string_view text)
{
    Clear();
    int32_t row = 0;
    size_t lineStart = 0;
    // The `<=` also processes text after the final '\n'. A '\r' left before '\n' is only a
    // separator. Every line, even an empty one, uses up a row.
    while (lineStart <= text.size() && row < SheetRows) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        size_t pos = 0;
        for (int32_t col = 0; col < SheetCols; ++col) {
            const std::optional<double> value = ScanNumber(line, pos);
            if (!value)
                break;
            SetCellText(col, row, Fixed(*value, 1));
        }
        ++row;
        lineStart = lineEnd + 1;
    }
}

TElvHeader ReadElvText(std::string_view text, TElevationSheet& sheet, double unitFactor)
{
    TElvTokenizer tokens(text);
    const int64_t cols = tokens.Integer();
    const int64_t rows = tokens.Integer();
    // This check comes before any cell is written, so a bad header throws without touching the
    // sheet.
    if (cols < 0 || rows < 0 || cols > SheetCols || rows > SheetRows)
        throw EKorvelaError("The elevation file gives " + std::to_string(cols) + " columns and " +
                            std::to_string(rows) + " rows; the table holds 0 to " + std::to_string(SheetCols) +
                            " columns and 0 to " + std::to_string(SheetRows) + " rows.");
    TElvHeader header;
    header.Cols = int32_t(cols);
    header.Rows = int32_t(rows);
    header.EastSpacing = std::clamp(tokens.Real(), ElvSpacingMin, ElvSpacingMax);
    header.NorthSpacing = std::clamp(tokens.Real(), ElvSpacingMin, ElvSpacingMax);
    // These three reads skip the reserved third line ("0.0,0.0,31").
    tokens.Real();
    tokens.Real();
    tokens.Integer();
    for (int32_t r = 0; r < header.Rows; ++r) {
        sheet.ReserveRow(r, header.Cols);
        for (int32_t c = 0; c < header.Cols; ++c)
            sheet.SetCellText(c, r, Fixed(tokens.Real() * unitFactor, 1));
    }
    return header;
}

TElvHeader LoadElvFile(const std::filesystem::path& fileName, TElevationSheet& sheet, double unitFactor)
{
    const std::vector<char> bytes = ReadWholeFile(fileName);
    return ReadElvText(std::string_view(bytes.data(), bytes.size()), sheet, unitFactor);
}

std::string ElvText(const TElevationSheet& sheet, double eastResolution, double northResolution, double unitFactor)
{
    const TSheetExtent extent = sheet.Extent();
    std::string text = std::to_string(extent.Cols) + "," + std::to_string(extent.Rows) + "\r\n";
    text += Fixed(eastResolution / unitFactor, 1) + "," + Fixed(northResolution / unitFactor, 1) + "\r\n";
    // The reserved line is always written with the same content; ReadElvText reads past it without
    // using it.
    text += "0.0,0.0,31\r\n";
    for (int32_t r = 0; r < extent.Rows; ++r) {
        for (int32_t c = 0; c < extent.Cols; ++c) {
            if (c > 0)
                text += ',';
            text += Fixed(ParseCellNumber(sheet.CellText(c, r)) / unitFactor, 1);
        }
        text += "\r\n";
    }
    return text;
}

void SaveElvFile(const std::filesystem::path& fileName, const TElevationSheet& sheet, double eastResolution,
                 double northResolution, double unitFactor)
{
    WriteFileAtomically(fileName, ElvText(sheet, eastResolution, northResolution, unitFactor));
}

} // namespace kv
