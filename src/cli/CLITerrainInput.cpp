/*
 * Turns the shared terrain options into a TTerrainRequest and copies a box of the DEM into a topo
 * grid for the conversion. ApplyTerrainOption takes one option at a time, passes the dressing
 * options to ApplyDressingOption and throws EUsageError for a bad value. TerrainInputFromBox loads
 * the box through LoadSelection. TerrainInputFromCells copies the cells itself and converts them
 * to metres. Both leave Source pointing into the owned Topo document's grid and Cells naming the
 * DEM cells covered, which Ground and the dressings read back.
 */
#include "cli/CLITerrainInput.h"

#include "gdalio/KVElevationFile.h"
#include "overlay/OverlayApply.h"
#include "platform/KVIni.h"
#include "platform/SettingsFolder.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kv::cli {

TRect ParseBoxOption(const std::string& text)
{
    const std::optional<TRect> box = ParseRectText(text);
    if (!box)
        throw EUsageError{"--box takes four whole numbers L,T,R,B, found '" + text + "'"};
    return *box;
}

double ParseNumberOption(const std::string& option, const std::string& text, double low, double high)
{
    double value = 0;
    // The whole text must be one number: "1.5x" stops at 'x' and is refused, and an infinite or
    // NaN result is refused as well.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        throw EUsageError{option + " takes a number, found '" + text + "'"};
    if (value < low || value > high)
        throw EUsageError{option + " must lie between " + std::to_string(low) + " and " + std::to_string(high) +
                          ", found " + text};
    return value;
}

bool ApplyTerrainOption(const TOption& option, TTerrainRequest& request)
{
    TTerrainSettings& settings = request.Settings;
    if (option.Name == "--box") {
        request.Box = ParseBoxOption(OptionValue(option));
    } else if (ApplyDressingOption(option, request.Dressing)) {
    } else if (const std::optional<bool> feet = UnitsOption(option)) {
        request.UseFeet = *feet;
    } else if (option.Name == "--exaggeration") {
        settings.Exaggeration =
            ParseNumberOption(option.Name, OptionValue(option), TerrainExaggerationMin, TerrainExaggerationMax);
    } else if (option.Name == "--budget") {
        // A fraction such as 2.5 passes the range check but is refused below; 3 becomes 3.
        const double k = ParseNumberOption(option.Name, OptionValue(option), TerrainBudgetMinK, TerrainBudgetMaxK);
        if (k != std::trunc(k))
            throw EUsageError{"--budget takes a whole number of K, found " + OptionValue(option)};
        settings.BudgetK = int32_t(k);
    } else if (option.Name == "--base") {
        settings.BaseHeightPercent = ParseNumberOption(option.Name, OptionValue(option), 0, 100);
        // Giving a base height turns the base on; a --no-base applied after it turns it off again,
        // since each option overwrites DrawBase.
        settings.DrawBase = true;
    } else if (option.Name == "--no-base") {
        settings.DrawBase = false;
    } else {
        return false;
    }
    return true;
}

TUnits WorkingUnits(const std::optional<bool>& useFeet)
{
    return TUnits{useFeet ? *useFeet : LoadSettings(SettingsFolder()).UseFeet};
}

TTerrainInput TerrainInputFromBox(const TDEMArray& dem, const TRect& box, const TUnits& units)
{
    TTerrainInput input;
    input.Topo = std::make_unique<TTopoDocument>();
    switch (LoadSelection(*input.Topo, dem, box, units)) {
    case loNothingSelected:
        throw EKorvelaError("The box selects no cells of the map, which is " + std::to_string(dem.Cols()) + " x " +
                            std::to_string(dem.Rows()) + " pixels.");
    case loClipped:
        std::fprintf(stderr, "korvela3d-cli: %s\n", SelectionClippedMessage);
        break;
    case loLoaded:
        break;
    }
    // Source.Grid points into the document held by the unique_ptr, so it stays valid when input is
    // returned, as long as Topo lives.
    input.Source.Grid = &input.Topo->Grid;
    input.Source.EastSpacing = input.Topo->Spacing.East;
    input.Source.NorthSpacing = input.Topo->Spacing.North;
    input.Source.UnitFactor = units.UnitFactor();
    const TRect& cells = input.Topo->SourceCells;
    // These are the cells actually loaded, which after clipping may be fewer than the box asked
    // for.
    input.Cells = {cells.Left, cells.Top, cells.Right, cells.Bottom};
    return input;
}

TCellBox ParseCellsOption(const std::string& text, const TDEMArray& dem)
{
    return ParseCellsOption(text, dem.Cols(), dem.Rows());
}

TCellBox ParseCellsOption(const std::string& text, int32_t cols, int32_t rows)
{
    int32_t v[4] = {0, 0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // Each of the first three numbers must be followed by a comma and the fourth must end the
    // text: "1,2,3" fails at the third number, "1,2,3,4," at the fourth. Negative numbers are read
    // and are refused only by the range check.
    for (int k = 0; k < 4; ++k) {
        const auto [next, ec] = std::from_chars(at, end, v[k]);
        if (ec != std::errc() || (k < 3 && (next == end || *next != ',')) || (k == 3 && next != end))
            throw EUsageError{"--cells needs C0,R0,C1,R1 (whole numbers), found '" + text + "'"};
        at = next + 1;
    }
    const TCellBox box{v[0], v[1], v[2], v[3]};
    if (box.C0 < 0 || box.R0 < 0 || box.C1 > cols || box.R1 > rows || box.Width() < 2 || box.Height() < 2)
        throw EUsageError{"--cells " + text + " is not a box of at least 2 x 2 cells within the " +
                          std::to_string(cols) + " x " + std::to_string(rows) + " grid"};
    return box;
}

TGroundSpacing CellBoxSpacing(const TDEMArray& dem, const TCellBox& box)
{
    // The DEM's rows count from the south.
    const double centreRow = dem.Rows() - 1 - (box.R0 + box.R1 - 1) / 2.0;
    // Example: with 100 DEM rows and box rows 10 to 20, the middle box row is (10 + 20 - 1) / 2 =
    // 14.5, so the latitude is taken at DEM row 99 - 14.5 = 84.5, between two rows.
    return ComputeGroundSpacing(dem.Info, GridRowLatitude(dem.Info, centreRow));
}

void CheckEvenGridBox(const TCellBox& box)
{
    if (box.Width() > TopoCapacity || box.Height() > TopoCapacity)
        throw EUsageError{"--cells with the even grid takes at most " + std::to_string(TopoCapacity) + " x " +
                          std::to_string(TopoCapacity) + " cells (the topo grid), found " +
                          std::to_string(box.Width()) + " x " + std::to_string(box.Height()) +
                          "; --max-error or --triangles mesh larger boxes"};
}

TTerrainInput TerrainInputFromCells(const TDEMArray& dem, const TCellBox& box, const TUnits& units)
{
    CheckEvenGridBox(box);
    TTerrainInput input;
    input.Topo = std::make_unique<TTopoDocument>();
    TTopoGrid& grid = input.Topo->Grid;
    // The topo grid holds metres, as the window's "Edit" fills it.
    const double toMetres = ElevationInMeters(dem.Info, 1.0);
    for (int32_t c = 0; c < box.Width(); ++c) {
        const int32_t* column = dem.Column(box.C0 + c);
        for (int32_t r = 0; r < box.Height(); ++r) {
            // Box row r counts from the north, the DEM's index from the south: with 100 rows and
            // R0 = 10, box row 0 reads DEM row 89.
            const int32_t value = column[dem.Rows() - 1 - (box.R0 + r)];
            // A void cell becomes the topo grid's void marker rather than being scaled; every
            // other value is multiplied by the metres in one DEM unit.
            grid.Set(c, r, value == VoidValue ? TopoVoidValue : value * toMetres);
        }
    }
    grid.SetSize(box.Width(), box.Height());
    input.Topo->Spacing = CellBoxSpacing(dem, box);
    input.Topo->TopoLoaded = true;
    input.Source.Grid = &grid;
    input.Source.EastSpacing = input.Topo->Spacing.East;
    input.Source.NorthSpacing = input.Topo->Spacing.North;
    input.Source.UnitFactor = units.UnitFactor();
    input.Cells = {box.C0, box.R0, box.C1, box.R1};
    return input;
}

TOverlayGround TTerrainInput::Ground() const
{
    return {Topo->Grid.Cols(), Topo->Grid.Rows(), Source.EastSpacing, Source.NorthSpacing, Source.UnitFactor};
}

} // namespace kv::cli
