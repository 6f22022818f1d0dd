/*
 * Gathers what is put on a converted terrain and applies it once the terrain mesh exists.
 * ApplyDressingOption fills a TDressingRequest from the command's options. PrepareDressings then
 * turns the request into a picture overlay and track paths in ground coordinates, before any
 * rendering. TTerrainDressings::Dress puts both onto the mesh and scene during conversion. A drape
 * is warped by its own georeference when one is found and --drape-fit is absent; otherwise it is
 * stretched over the box.
 */
#include "cli/CLITerrainDressing.h"

#include "cli/CLITerrainInput.h"
#include "gdalio/GeoPicture.h"
#include "imaging/ImageLib.h"
#include "overlay/KVOverlay.h"
#include "terrain/KVMesh.h"
#include "tracks/GPXReader.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kv::cli {

namespace {

// Accepts an optional '#' and then exactly six hexadecimal digits: "#ff8000" gives red 0xff, green
// 0x80 and blue 0x00; "fff" and "ff80001" are refused.
TColor ParseColorOption(const std::string& text)
{
    std::string_view hex = text;
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size())
        throw EUsageError{"--track-color takes a colour as RRGGBB in hexadecimal (ff00ff), found '" + text + "'"};
    return RGBColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

// The texture side for n cells: four pixels a cell, a power of two from 256 to 2048.
int32_t PlacedSide(int32_t cells)
{
    // For example, 100 cells give 400, which rounds up to 512; 30 cells are clamped from 120 up to
    // 256; 1000 cells are clamped from 4000 down to 2048.
    return PowerOfTwoAtLeast(std::clamp(cells * 4, 256, 2048));
}

} // namespace

// Returns false for an option it does not know, leaving it to the caller; that makes it safe to
// try before a command's own options.
bool ApplyDressingOption(const TOption& option, TDressingRequest& request)
{
    if (option.Name == "--drape")
        request.Drape = OptionValue(option);
    else if (option.Name == "--drape-fit")
        request.DrapeFit = true;
    else if (option.Name == "--track")
        request.Track = OptionValue(option);
    else if (option.Name == "--track-color")
        request.TrackColor = ParseColorOption(OptionValue(option));
    else if (option.Name == "--track-width")
        request.TrackWidthMM = ParseNumberOption(option.Name, OptionValue(option), 1e-3, 1e3);
    else if (option.Name == "--track-height")
        request.TrackHeightMM = ParseNumberOption(option.Name, OptionValue(option), 1e-3, 1e3);
    else
        return false;
    return true;
}

// The overlay goes on the mesh first. The tracks then get a new lines object in the scene, placed
// in the ground's frame and lifted by TrackLift above the mesh.
void TTerrainDressings::Dress(TGLBaseFrame& scene, TGLMesh& terrain) const
{
    if (Picture)
        ApplyOverlay(*Picture, Ground, terrain);
    if (!Tracks.empty()) {
        TGLLines& lines = *scene.Lines().Lines(scene.Lines().NewLines());
        const TTrackFrame frame =
            TrackFrameOf(Ground.Cols, Ground.Rows, Ground.EastSpacing, Ground.NorthSpacing, Ground.UnitFactor);
        DrapeTrackLines(Tracks, frame, terrain, TrackLift(terrain), TrackColor, lines);
    }
}

TTerrainDressings PrepareDressings(const TDressingRequest& request, const TDEMArray& dem, const TCellWindow& cells,
                                   const TOverlayGround& ground)
{
    TTerrainDressings result;
    result.Ground = ground;
    result.TrackColor = request.TrackColor;
    result.TrackWidthMM = request.TrackWidthMM;
    result.TrackHeightMM = request.TrackHeightMM;
    if (request.Drape) {
        std::string note;
        // --drape-fit skips the georeference lookup, so the picture is always stretched over the
        // box.
        const std::optional<TPictureGeoreference> geo =
            request.DrapeFit ? std::nullopt : PictureGeoreference(*request.Drape, &note);
        if (geo) {
            // The picture is warped onto the dem's cells of the window, at a texture side from
            // PlacedSide for each direction, with TerrainColor as its colour value.
            result.Picture = PlacedOverlay(WarpPictureOntoCells(*request.Drape, dem, cells, PlacedSide(ground.Cols),
                                                                PlacedSide(ground.Rows), TerrainColor),
                                           ground.Cols, ground.Rows);
            std::fprintf(stderr, "korvela3d-cli: %s is draped by its coordinates (%s)\n",
                         TerminalSafe(*request.Drape).c_str(), TerminalSafe(geo->Source).c_str());
        } else {
            // The note, when set, says why the picture was not placed by its coordinates.
            if (!note.empty())
                std::fprintf(stderr, "korvela3d-cli: %s; it is stretched over the box\n", TerminalSafe(note).c_str());
            TBitmap picture;
            LoadImageFile(picture, *request.Drape);
            result.Picture = StretchedOverlay(picture, ground.Cols, ground.Rows);
        }
    }
    if (request.Track) {
        const std::vector<TGPSPath> paths = ReadGPXFile(*request.Track);
        size_t total = 0, outside = 0;
        for (const TGPSPath& path : paths) {
            const std::vector<TCellPoint> placed = CellPointsOfWGS84(dem, path.Points);
            TTrackPath track;
            for (const TCellPoint& p : placed) {
                // Track positions are made relative to the converted window's first column and
                // row.
                const double col = p.Col - cells.C0, row = p.Row - cells.R0;
                ++total;
                // Cell centres run from 0 to Cols - 1, so the cells' edges lie at -0.5 and Cols -
                // 0.5. With 100 columns, 99.4 is inside and 99.6 is outside. Points outside are
                // counted but still kept in the track.
                if (!(col >= -0.5 && row >= -0.5 && col <= ground.Cols - 0.5 && row <= ground.Rows - 0.5))
                    ++outside;
                // Cell offsets are turned into ground distances using the east and north spacing.
                track.push_back({col * ground.EastSpacing, row * ground.NorthSpacing});
            }
            result.Tracks.push_back(std::move(track));
        }
        // Also throws when the file has no points at all, since then 0 of 0 are outside.
        if (outside == total)
            throw EKorvelaError(*request.Track + ": none of its " + std::to_string(total) +
                                " track points lies on the converted cells");
        if (outside > 0)
            std::fprintf(stderr, "korvela3d-cli: %zu of the %zu track points of %s lie outside the converted cells\n",
                         outside, total, TerminalSafe(*request.Track).c_str());
    }
    return result;
}

} // namespace kv::cli
