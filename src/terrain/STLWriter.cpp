/*
 * Builds a closed print solid from terrain samples and serializes it as binary STL.
 * BuildPrintSolid takes its top from EvenPrintSurface. It walks the grid's rim to add two wall
 * triangles and one floor triangle per rim edge, and keeps a Source entry for every triangle.
 * SolidScale checks the options and derives the model's scale, height factor and base thickness;
 * here only its Scale is used, to place the floor's centre. STLBytes turns the flat corner list
 * into the file's bytes with a normal computed per triangle, and WriteSTLFile saves them through
 * WriteFileAtomically.
 */
#include "terrain/STLWriter.h"

#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "terrain/PrintSurface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kv {

namespace {

struct TSolidCorner {
    float x, y, z;
};

// Formats numbers for the error messages; any %g output of a double fits in 32 characters.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

TSolidScale SolidScale(double width, double depth, double lowest, double highest, const TPrintOptions& options)
{
    // Written as !(x > 0) so that NaN, which fails every comparison, is rejected too; isfinite
    // rejects infinity.
    if (!(options.Exaggeration > 0) || !std::isfinite(options.Exaggeration))
        throw EKorvelaError("The vertical exaggeration must be above 0, found " + Number(options.Exaggeration) + ".");
    TSolidScale result;
    if (options.PrintSizeMM) {
        if (!(*options.PrintSizeMM > 0) || !std::isfinite(*options.PrintSizeMM))
            throw EKorvelaError("The print size must be above 0 mm, found " + Number(*options.PrintSizeMM) + ".");
        // A ground 2000 m wide and 1500 m deep at a 200 mm print size gives a scale of 0.1 mm per
        // metre.
        result.Scale = *options.PrintSizeMM / std::max(width, depth);
    }
    // The height factor already includes the scale, so it turns metres of height straight into
    // model units.
    result.Exaggeration = options.Exaggeration * result.Scale;
    if (options.BaseMM) {
        if (!(*options.BaseMM > 0) || !std::isfinite(*options.BaseMM))
            throw EKorvelaError("The base must be thicker than 0 mm, found " + Number(*options.BaseMM) + ".");
        // Without a print size the model is in metres, so 5 mm of base becomes 0.005.
        result.Base = options.PrintSizeMM ? *options.BaseMM : *options.BaseMM / 1000.0;
    } else {
        // A 300 m range at 5 % with exaggeration 2 and scale 0.1 gives 300 * 5 / 100 * 0.2 = 3 mm.
        result.Base = (highest - lowest) * options.BaseHeightPercent / 100.0 * result.Exaggeration;
        // A flat terrain or a percentage of 0 gives a base of 0, and NaN also fails this test.
        if (!(result.Base > 0))
            throw EKorvelaError("The base would have no thickness (" + Number(options.BaseHeightPercent) +
                                "% of an elevation range of " + Number(highest - lowest) +
                                " m); give a thickness in millimetres instead.");
    }
    return result;
}

TPrintSolid BuildPrintSolid(const TTerrainSamples& samples, const TPrintOptions& options)
{
    // The surface's corners, each computed once, so that corners shared by triangles are equal to the bit.
    const TPrintSurface surface = EvenPrintSurface(samples, options);
    const int32_t nx = samples.Counts.NX;
    const int32_t ny = samples.Counts.NY;
    // nx samples span nx - 1 steps.
    const double width = (nx - 1) * samples.StepX;
    const double depth = (ny - 1) * samples.StepY;
    const double scale = SolidScale(width, depth, samples.Extents.Min, samples.Extents.Max, options).Scale;
    // Reads the surface's vertices as one x, y, z triple per sample, with row j after row j - 1.
    const auto top = [&](int32_t i, int32_t j) {
        const float* v = surface.Vertices.data() + 3 * (size_t(j) * size_t(nx) + size_t(i));
        return TSolidCorner{v[0], v[1], v[2]};
    };
    // The same x and y at z = 0, so the walls stand vertical and meet the floor exactly.
    const auto bottom = [&](int32_t i, int32_t j) {
        const TSolidCorner corner = top(i, j);
        return TSolidCorner{corner.x, corner.y, 0.0f};
    };

    // The rim, counter-clockwise seen from above: the south edge west to east, the east edge south
    // to north, the north edge east to west, the west edge north to south.
    std::vector<std::pair<int32_t, int32_t>> rim;
    // Each grid edge sample appears once; for nx = 3 and ny = 2 the rim has 4 + 2 = 6 points.
    rim.reserve(size_t(2 * (nx - 1) + 2 * (ny - 1)));
    for (int32_t i = 0; i < nx - 1; ++i)
        rim.emplace_back(i, ny - 1);
    for (int32_t j = ny - 1; j > 0; --j)
        rim.emplace_back(nx - 1, j);
    for (int32_t i = nx - 1; i > 0; --i)
        rim.emplace_back(i, 0);
    for (int32_t j = 0; j < ny - 1; ++j)
        rim.emplace_back(0, j);

    TPrintSolid solid;
    // Two triangles per grid cell for the top, and three per rim edge: two for the wall, one for
    // the floor.
    const size_t triangles = 2 * size_t(nx - 1) * size_t(ny - 1) + 3 * rim.size();
    solid.Corners.reserve(9 * triangles);
    solid.Source.reserve(triangles);
    // The surface, the same triangles as the scene's terrain.
    for (const uint32_t v : surface.Triangles)
        solid.Corners.insert(solid.Corners.end(), surface.Vertices.begin() + 3 * v,
                             surface.Vertices.begin() + 3 * v + 3);
    // The walls and floor append -1 after this, so Source[t] stays paired with triangle t of
    // Corners.
    solid.Source = surface.Source;
    const auto add = [&](const TSolidCorner& a, const TSolidCorner& b, const TSolidCorner& c) {
        solid.Corners.insert(solid.Corners.end(), {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
        solid.Source.push_back(-1);
    };
    // The walls, facing out, and the floor, facing down, fanned from its centre.
    const TSolidCorner centre{float(width * scale / 2), float(depth * scale / 2), 0.0f};
    for (size_t k = 0; k < rim.size(); ++k) {
        const auto [pi, pj] = rim[k];
        // The modulo joins the last rim point back to the first, which closes the walls and the
        // floor.
        const auto [qi, qj] = rim[(k + 1) % rim.size()];
        add(bottom(pi, pj), bottom(qi, qj), top(qi, qj));
        add(bottom(pi, pj), top(qi, qj), top(pi, pj));
        // The floor triangle lists q before p, against the rim's direction, so it winds clockwise
        // seen from above and faces down.
        add(centre, bottom(qi, qj), bottom(pi, pj));
    }
    return solid;
}

namespace {

// Writes the bytes low first whatever the host's byte order, as the file format requires.
void PutUint32(char* out, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        out[k] = char((value >> (8 * k)) & 0xFF);
}

void PutFloat(char* out, float value)
{
    PutUint32(out, std::bit_cast<uint32_t>(value));
}

} // namespace

std::string STLBytes(const TPrintSolid& solid)
{
    const int64_t count = solid.TriangleCount();
    if (count > int64_t(UINT32_MAX))
        throw EKorvelaError("An STL file holds at most 4294967295 triangles; the solid has " + std::to_string(count) +
                            ".");
    // 80 header bytes and a 4-byte count, then 50 bytes per triangle: twelve 4-byte floats and a
    // 2-byte attribute. Zero filling leaves the header's padding and every attribute word at 0.
    std::string bytes(84 + 50 * size_t(count), '\0');
    // The header must not begin with "solid", which marks the text form.
    const char header[] = "Korvela3D terrain, binary STL, Z up";
    // Copies without the terminating NUL; the rest of the 80 bytes stay zero.
    std::memcpy(bytes.data(), header, sizeof header - 1);
    PutUint32(bytes.data() + 80, uint32_t(count));
    char* out = bytes.data() + 84;
    const float* c = solid.Corners.data();
    for (int64_t t = 0; t < count; ++t, c += 9, out += 50) {
        // The normal is the cross product of the edges from the first corner, in double;
        // counter-clockwise corners seen from outside make it point outward.
        const double ax = c[3] - c[0], ay = c[4] - c[1], az = c[5] - c[2];
        const double bx = c[6] - c[0], by = c[7] - c[1], bz = c[8] - c[2];
        double nx = ay * bz - az * by;
        double ny = az * bx - ax * bz;
        double nz = ax * by - ay * bx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A degenerate triangle has a zero-length cross product and is written with a zero normal
        // instead of being divided by 0.
        if (length > 0) {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        PutFloat(out, float(nx));
        PutFloat(out + 4, float(ny));
        PutFloat(out + 8, float(nz));
        for (int k = 0; k < 9; ++k)
            PutFloat(out + 12 + 4 * k, c[k]);
        // The attribute word stays 0.
    }
    return bytes;
}

void WriteSTLFile(const std::filesystem::path& fileName, const TPrintSolid& solid)
{
    WriteFileAtomically(fileName, STLBytes(solid));
}

} // namespace kv
