/*
 * Finds where a picture lies on the ground and resamples it onto a grid's cells.
 * PictureGeoreference first asks GDAL for a TIFF's own geotransform and WKT, then falls back to a
 * .prj sidecar, and otherwise reads a world file and a .prj found beside the picture by the
 * helpers here. WarpPictureOntoCells and PicturePixelsOfCells both start from that georeference
 * plus the grid's CRS and geotransform from the GeoTIFF writer. The first warps the picture
 * through GDAL into an in-memory GTiff laid over the chosen cells, then blends it over a fill
 * colour into a 24-bit bitmap. The second maps cell centres to pixel positions in the picture.
 */
#include "gdalio/GeoPicture.h"

#include "GDALInput.h"
#include "GDALSession.h"
#include "gdalio/GeoTIFFWriter.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "platform/PictureBudget.h"
#include "platform/TextCase.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_alg.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <vector>

namespace kv {

namespace {

// Caps handed to ReadWholeFile for the two sidecars; six numbers of a world file fit well within
// the smaller one.
constexpr uint64_t MaxWorldFileBytes = 4096;
constexpr uint64_t MaxPRJBytes = 64 * 1024;

// True only when stat succeeds and names a regular file, so missing paths and folders both count
// as absent; stat follows symbolic links.
bool IsRegularFile(const std::filesystem::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The world file names for the picture's extension, in the order looked for.
std::vector<std::string> WorldFileExtensions(const std::filesystem::path& picture)
{
    // Lower-cased so ".PNG" and ".png" give the same names. For ".jpeg" the list is ".jgw",
    // ".jpegw", ".wld"; with no extension only ".wld" is tried.
    std::string ext = picture.extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> names;
    if (ext.size() >= 3) // ".png" -> ".pgw" and ".pngw"
        names.push_back(std::string(".") + ext[1] + ext.back() + "w");
    if (ext.size() >= 2)
        names.push_back(ext + "w");
    names.push_back(".wld");
    return names;
}

// The first sidecar of the picture's stem with one of the extensions (either letter case).
std::optional<std::filesystem::path> Sidecar(const std::filesystem::path& picture,
                                             const std::vector<std::string>& extensions)
{
    // Each extension is tried in lower and then upper case ("x.pgw", then "x.PGW"), and the first
    // regular file wins, so list order is the search priority.
    for (const std::string& ext : extensions) {
        std::string upper = ext;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& candidate : {ext, upper}) {
            const std::filesystem::path file = std::filesystem::path(picture).replace_extension(candidate);
            // The inequality stops a picture whose own extension is a candidate (say "x.wld") from
            // being taken as its own sidecar.
            if (file != picture && IsRegularFile(file))
                return file;
        }
    }
    return std::nullopt;
}

// The six numbers of a world file, one a line: x size, row rotation, column rotation, y size, and
// the centre of the top-left pixel; as a geotransform of pixel edges.
std::array<double, 6> ReadWorldFile(const std::filesystem::path& file)
{
    // The whole file is read at once under the 4096-byte cap.
    const std::vector<char> bytes = ReadWholeFile(file, MaxWorldFileBytes);
    const std::string_view text(bytes.data(), bytes.size());
    double v[6] = {};
    int count = 0;
    int line = 0;
    size_t at = 0;
    const std::string name = file.string();
    // Walks the text line by line; blank lines are skipped and not counted as numbers, and reading
    // stops after the sixth number, so anything after it is ignored.
    while (at <= text.size() && count < 6) {
        // With no further newline, find gives npos and the minimum clamps it to the end, so a last
        // line without a newline is still read.
        const size_t end = std::min(text.find('\n', at), text.size());
        ++line;
        std::string_view field = text.substr(at, end - at);
        while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front())))
            field.remove_prefix(1);
        while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back())))
            field.remove_suffix(1);
        if (!field.empty()) {
            // std::from_chars takes no leading '+', so it is stripped here; a '-' is left for
            // from_chars.
            if (field.front() == '+')
                field.remove_prefix(1);
            const auto [stop, ec] = std::from_chars(field.data(), field.data() + field.size(), v[count]);
            // The whole field must parse, so "12.5 m" is refused, and so are NaN and infinity; the
            // message quotes at most the first 40 characters.
            if (ec != std::errc() || stop != field.data() + field.size() || !std::isfinite(v[count]))
                throw EKorvelaError(name + " line " + std::to_string(line) + ": \"" + std::string(field.substr(0, 40)) +
                                    "\" is not a number");
            ++count;
        }
        // Stops at the end of the text; otherwise the scan resumes just after the newline.
        if (end == text.size())
            break;
        at = end + 1;
    }
    if (count < 6)
        throw EKorvelaError(name + ": a world file holds six numbers, this one " + std::to_string(count));
    // A zero size is refused. Otherwise the centre moves half a pixel back on both axes: sizes 2
    // and -2 with centre (100, 200) and no rotation give the corner (99, 201).
    if (v[0] == 0.0 || v[3] == 0.0)
        throw EKorvelaError(name + ": a pixel size of 0");
    // The numbers place the centre of the top-left pixel; GDAL's geotransform its outer corner.
    return {v[4] - v[0] / 2 - v[2] / 2, v[0], v[2], v[5] - v[1] / 2 - v[3] / 2, v[1], v[3]};
}

// The .prj's reference system as WKT (OGC or ESRI), checked by OSR.
std::string ReadPRJ(const std::filesystem::path& file)
{
    // Read whole under the 64 KB cap.
    const std::vector<char> bytes = ReadWholeFile(file, MaxPRJBytes);
    std::string text(bytes.begin(), bytes.end());
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    // Only WKT is taken: OSRSetFromUserInput would also follow file names and URLs.
    char* wkt = text.data();
    const OGRErr result = OSRImportFromWkt(srs, &wkt);
    char* out = nullptr;
    // The WKT returned is OSR's own export of what it parsed, not the file's bytes; `ok` also
    // keeps `out` from being read when the export failed.
    const bool ok = result == OGRERR_NONE && OSRExportToWkt(srs, &out) == OGRERR_NONE;
    std::string crs = ok ? out : "";
    // Both OSR objects are freed before the possible throw, so a bad .prj leaks nothing.
    CPLFree(out);
    OSRDestroySpatialReference(srs);
    if (!ok)
        throw EKorvelaError(file.string() + ": not a reference system in WKT");
    return crs;
}

// Opens the picture read-only with the picture drivers only; a failure throws with GDAL's
// collected messages appended.
TGDALDataset OpenPicture(const std::filesystem::path& picture, const TGDALInput& input)
{
    TGDALErrorScope errors;
    // The folder is given as empty: GDAL reads nothing beside the picture.
    char* noSiblings[] = {nullptr};
    GDALDatasetH dataset =
        GDALOpenEx(input.Name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, PictureDriverNames(), nullptr, noSiblings);
    if (!dataset)
        throw EKorvelaError(picture.string() + ": not a picture GDAL reads here (GeoTIFF, PNG, JPEG)" +
                            errors.Detail());
    return TGDALDataset(dataset);
}

// The atomic counter gives each call a distinct in-memory name, even across threads; the prefix
// keeps drape names apart from export names.
std::string MemoryFileName()
{
    static std::atomic<uint64_t> counter{0};
    return "/vsimem/korvela3d-drape-" + std::to_string(counter++) + ".tif";
}

} // namespace

// Lookup order: a TIFF's own geotransform with its own WKT, then with a .prj, then a world file
// with a .prj. Any other outcome returns nothing.
std::optional<TPictureGeoreference> PictureGeoreference(const std::filesystem::path& picture, std::string* note)
{
    // GDAL's drivers must be registered before GDALInputFor and GDALOpenEx run.
    EnsureGDALDrivers();
    const TGDALInput input = GDALInputFor(picture);
    // Cleared first, so a found georeference or a silent miss leaves the note empty.
    if (note)
        note->clear();
    std::string ext = picture.extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool tiff = ext == ".tif" || ext == ".tiff";
    const bool placeable = tiff || ext == ".png" || ext == ".jpg" || ext == ".jpeg";
    TPictureGeoreference geo;
    // Looked up once; both the GeoTIFF branch and the world-file branch use it.
    const std::optional<std::filesystem::path> prj = Sidecar(picture, {".prj"});
    // A GeoTIFF's own georeference first; a TIFF GDAL cannot open is left to the picture readers.
    if (tiff) {
        TGDALErrorScope errors;
        char* noSiblings[] = {nullptr};
        const TGDALDataset dataset(GDALOpenEx(input.Name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY,
                                              PictureDriverNames(), nullptr, noSiblings));
        // A TIFF GDAL cannot open, or one without a geotransform, falls through to the world-file
        // search. So does one with a geotransform but neither embedded WKT nor a .prj.
        if (dataset && GDALGetGeoTransform(dataset.get(), geo.GeoTransform.data()) == CE_None) {
            const char* wkt = GDALGetProjectionRef(dataset.get());
            if (wkt && *wkt) {
                geo.CRS = wkt;
                geo.Source = "GeoTIFF";
                return geo;
            }
            if (prj) {
                geo.CRS = ReadPRJ(*prj);
                geo.Source = "GeoTIFF and " + prj->filename().string();
                return geo;
            }
        }
    }
    // No world file means no georeference and no note.
    const std::optional<std::filesystem::path> world = Sidecar(picture, WorldFileExtensions(picture));
    if (!world)
        return std::nullopt;
    // A world file beside, say, a ".gif" is reported in the note instead of being used.
    if (!placeable) {
        if (note)
            *note = picture.filename().string() + " has the world file " + world->filename().string() +
                    ", but only PNG, JPEG and TIFF pictures are placed by their coordinates";
        return std::nullopt;
    }
    // Parsed before the .prj check, so a malformed world file throws even when no .prj exists.
    geo.GeoTransform = ReadWorldFile(*world);
    if (!prj) {
        if (note)
            *note = picture.filename().string() + " has the world file " + world->filename().string() +
                    " but no .prj naming its reference system";
        return std::nullopt;
    }
    geo.CRS = ReadPRJ(*prj);
    geo.Source = world->filename().string();
    return geo;
}

// Refuses before opening the picture when it has no georeference, the grid has no CRS, or the
// window or output size is empty.
TBitmap WarpPictureOntoCells(const std::filesystem::path& picture, const TDEMArray& dem, const TCellWindow& cells,
                             int32_t width, int32_t height, TColor fill)
{
    const std::optional<TPictureGeoreference> geo = PictureGeoreference(picture);
    if (!geo)
        throw EKorvelaError(picture.string() + ": the picture has no georeference (a GeoTIFF, or a world file and "
                                               ".prj beside it)");
    // CRSOf returns empty for a UTM header with zone 0, which is the case reported here.
    const std::string gridCRS = CRSOf(dem.Info);
    if (gridCRS.empty())
        throw EKorvelaError("The grid's position on the ground is unknown, so a picture cannot be placed by its "
                            "coordinates; --drape-fit stretches it over the box");
    if (width <= 0 || height <= 0 || cells.C1 <= cells.C0 || cells.R1 <= cells.R0)
        throw EKorvelaError("There are no cells to drape the picture on");
    const TGDALInput input = GDALInputFor(picture);
    const TGDALDataset source = OpenPicture(picture, input);
    const int bands = GDALGetRasterCount(source.get());
    const int64_t pw = GDALGetRasterXSize(source.get());
    const int64_t ph = GDALGetRasterYSize(source.get());
    if (bands < 1)
        throw EKorvelaError(picture.string() + ": the picture has no colour bands");
    // The picture must back the pixels it claims, as every picture reader demands.
    TPictureClaim claim;
    claim.Width = uint64_t(pw);
    claim.Height = uint64_t(ph);
    claim.MemoryBytes = uint64_t(width) * uint64_t(height) * 8;
    claim.Decoded = uint64_t(pw) * uint64_t(ph);
    claim.DataBytes = input.Bytes;
    claim.Ratio = double(PictureBytesPerFileByte);
    claim.Unit = "pixels";
    CheckPictureClaim(picture.string(), claim, input.Bytes);
    // Every band must be 8-bit, because the warp and the blend below work in bytes.
    for (int b = 1; b <= bands; ++b)
        if (GDALGetRasterDataType(GDALGetRasterBand(source.get(), b)) != GDT_Byte)
            throw EKorvelaError(picture.string() + ": only pictures of 8-bit bands are draped");

    GDALRasterBandH first = GDALGetRasterBand(source.get(), 1);
    GDALColorTableH table = GDALGetRasterColorTable(first);
    // Two or four bands are taken as grey or RGB with alpha last; otherwise the last band is alpha
    // only when GDAL marks it so.
    const bool alphaLast = bands == 2 || bands == 4 ||
                           GDALGetRasterColorInterpretation(GDALGetRasterBand(source.get(), bands)) == GCI_AlphaBand;
    // A paletted picture warps its single index band, three or more bands warp the first three as
    // RGB, and one or two bands warp band 1 as grey.
    const int colourBands = table ? 1 : (bands >= 3 ? 3 : 1);

    const std::array<double, 6> gt = GeoTransformOf(dem);
    // Output pixels evenly split the cell window. With grid origin (1000, 5000), cells 10 by -10,
    // columns 2 to 12, rows 0 to 5, and a 20 by 10 bitmap, the origin is (1020, 5000) and pixels
    // are 5 by -5.
    const std::array<double, 6> target{gt[0] + cells.C0 * gt[1],
                                       gt[1] * (cells.C1 - cells.C0) / width,
                                       0.0,
                                       gt[3] + cells.R0 * gt[5],
                                       0.0,
                                       gt[5] * (cells.R1 - cells.R0) / height};
    TGDALErrorScope errors;
    GDALDriverH gtiff = GDALGetDriverByName("GTiff");
    const std::string memory = MemoryFileName();
    // One extra band after the colour bands receives the warp's alpha, that is, how much of each
    // pixel the picture covers.
    TGDALDataset destination(GDALCreate(gtiff, memory.c_str(), width, height, colourBands + 1, GDT_Byte, nullptr));
    // Calls VSIUnlink on the in-memory name on every way out of this function, including the
    // throws below.
    struct TUnlink {
        std::string Name;
        ~TUnlink() { VSIUnlink(Name.c_str()); }
    } unlink{memory};
    if (!destination)
        throw EKorvelaError("Cannot make room for the draped picture" + errors.Detail());
    GDALSetGeoTransform(destination.get(), const_cast<double*>(target.data()));
    GDALSetProjection(destination.get(), gridCRS.c_str());

    // Maps destination pixels to source pixels through both georeferences and both reference
    // systems.
    void* transformer =
        GDALCreateGenImgProjTransformer3(geo->CRS.c_str(), geo->GeoTransform.data(), gridCRS.c_str(), target.data());
    if (!transformer)
        throw EKorvelaError(picture.string() + ": cannot move the picture into the grid's reference system" +
                            errors.Detail());
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = source.get();
    options->hDstDS = destination.get();
    options->nBandCount = colourBands;
    // Allocated with CPLMalloc because GDALDestroyWarpOptions releases these arrays with CPLFree.
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * colourBands));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * colourBands));
    for (int b = 0; b < colourBands; ++b) {
        options->panSrcBands[b] = b + 1;
        options->panDstBands[b] = b + 1;
    }
    // A paletted picture gets no source alpha, even when it has more bands.
    options->nSrcAlphaBand = alphaLast && !table ? bands : 0;
    options->nDstAlphaBand = colourBands + 1;
    // Nearest neighbour for palettes, because interpolating index values would mix unrelated
    // colours.
    options->eResampleAlg = table ? GRA_NearestNeighbour : GRA_Bilinear;
    options->pfnTransformer = GDALGenImgProjTransform;
    options->pTransformerArg = transformer;
    // Uncovered destination pixels start at 0, alpha included, so the blend below turns them into
    // `fill`.
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "0");
    // Stays CE_Failure when no warp operation could be created.
    CPLErr result = CE_Failure;
    {
        GDALWarpOperationH operation = GDALCreateWarpOperation(options);
        if (operation) {
            result = GDALChunkAndWarpImage(operation, 0, 0, width, height);
            GDALDestroyWarpOperation(operation);
        }
    }
    GDALDestroyGenImgProjTransformer(transformer);
    // Cleared after destroying the transformer, so the options no longer point at it when they are
    // destroyed.
    options->pTransformerArg = nullptr;
    GDALDestroyWarpOptions(options);
    if (result != CE_None)
        throw EKorvelaError(picture.string() + ": GDAL could not warp the picture onto the grid" + errors.Detail());

    const size_t count = size_t(width) * size_t(height);
    // One plane per destination band, the alpha plane last.
    std::vector<std::vector<uint8_t>> planes(size_t(colourBands + 1), std::vector<uint8_t>(count));
    for (int b = 0; b <= colourBands; ++b)
        if (GDALRasterIO(GDALGetRasterBand(destination.get(), b + 1), GF_Read, 0, 0, width, height, planes[b].data(),
                         width, height, GDT_Byte, 0, 0) != CE_None)
            throw EKorvelaError("Cannot read back the draped picture" + errors.Detail());
    const std::vector<uint8_t>& alpha = planes[colourBands];
    TBitmap bitmap(width, height, pf24bit);
    const uint8_t fillRGB[3] = {RedOf(fill), GreenOf(fill), BlueOf(fill)};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            uint8_t rgb[3];
            if (table) {
                // An index missing from the table comes out black.
                const GDALColorEntry* entry = GDALGetColorEntry(table, planes[0][i]);
                rgb[0] = entry ? uint8_t(entry->c1) : 0;
                rgb[1] = entry ? uint8_t(entry->c2) : 0;
                rgb[2] = entry ? uint8_t(entry->c3) : 0;
            } else {
                for (int k = 0; k < 3; ++k)
                    rgb[k] = planes[colourBands == 3 ? k : 0][i];
            }
            const int a = alpha[i];
            // Blue, green, red in the row.
            for (int k = 0; k < 3; ++k)
                row[3 * x + 2 - k] = uint8_t((rgb[k] * a + fillRGB[k] * (255 - a) + 127) / 255);
        }
    }
    return bitmap;
}

} // namespace kv

namespace kv {

// Each result pairs with the cell at the same index; a NaN pair marks a cell whose coordinates
// could not be moved.
std::vector<TCellPoint> PicturePixelsOfCells(const std::filesystem::path& picture, const TDEMInfo& info, int32_t rows,
                                             std::span<const TCellPoint> cells)
{
    const std::optional<TPictureGeoreference> geo = PictureGeoreference(picture);
    if (!geo)
        throw EKorvelaError(picture.string() + ": the picture has no georeference (a GeoTIFF, or a world file and "
                                               ".prj beside it)");
    const std::string gridCRS = CRSOf(info);
    if (gridCRS.empty())
        throw EKorvelaError("The grid's position on the ground is unknown, so a picture cannot be placed by its "
                            "coordinates");
    // The grid's geotransform from its header and row count, the same one WarpPictureOntoCells
    // uses through the DEM.
    const std::array<double, 6> gt = GeoTransformOf(info, rows);
    double inverse[6];
    // The inverse takes picture CRS coordinates back to picture pixels; a zero determinant makes
    // it fail.
    if (!GDALInvGeoTransform(const_cast<double*>(geo->GeoTransform.data()), inverse))
        throw EKorvelaError(picture.string() + ": its georeference cannot be inverted");
    TGDALErrorScope errors;
    // Both systems are built from WKT; either may come back null, and then no transformation is
    // made and the throw below follows.
    OGRSpatialReferenceH from = OSRNewSpatialReference(gridCRS.c_str());
    OGRSpatialReferenceH to = OSRNewSpatialReference(geo->CRS.c_str());
    OGRCoordinateTransformationH transform = nullptr;
    if (from && to) {
        // Traditional GIS order keeps x as easting or longitude in both systems, matching the
        // geotransforms.
        OSRSetAxisMappingStrategy(from, OAMS_TRADITIONAL_GIS_ORDER);
        OSRSetAxisMappingStrategy(to, OAMS_TRADITIONAL_GIS_ORDER);
        transform = OCTNewCoordinateTransformation(from, to);
    }
    const size_t n = cells.size();
    std::vector<double> x(n), y(n);
    std::vector<int> ok(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // Cell centres: column 3 with origin 1000 and cell size 10 lies at 1035.
        x[i] = gt[0] + (cells[i].Col + 0.5) * gt[1];
        y[i] = gt[3] + (cells[i].Row + 0.5) * gt[5];
    }
    // An empty cell list skips the call; per-point success is written into `ok`.
    const bool moved =
        transform && (n == 0 || OCTTransformEx(transform, int(n), x.data(), y.data(), nullptr, ok.data()) != FALSE);
    if (transform)
        OCTDestroyCoordinateTransformation(transform);
    if (from)
        OSRDestroySpatialReference(from);
    if (to)
        OSRDestroySpatialReference(to);
    if (!moved)
        throw EKorvelaError(picture.string() + ": cannot move the grid into the picture's reference system" +
                            errors.Detail());
    std::vector<TCellPoint> pixels(n);
    for (size_t i = 0; i < n; ++i) {
        if (!ok[i]) {
            pixels[i] = {std::nan(""), std::nan("")};
            continue;
        }
        pixels[i] = {inverse[0] + x[i] * inverse[1] + y[i] * inverse[2],
                     inverse[3] + x[i] * inverse[4] + y[i] * inverse[5]};
    }
    return pixels;
}

} // namespace kv
