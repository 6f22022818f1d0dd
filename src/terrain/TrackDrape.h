#pragma once
// GPS tracks on the converted terrain: as a line object that follows the terrain mesh's surface
// (the scene, its pictures, movies and model files), and as a raised ridge on the printable solid.
//
// Paths arrive placed on the converted grid: metres east and south of its north-west grid point
// (0, 0), measured with the grid's own spacings, as the conversion measures its samples. A point
// that could not be placed (NaN) breaks its path in two.

#include "gl/GLLines.h"
#include "gl/GLMesh.h"
#include "platform/Color.h"
#include "terrain/ElevationGrid.h"
#include "terrain/KVMesh.h"

#include <cstdint>
#include <vector>

namespace kv {

struct TTrackPoint {
    double East = 0.0;
    double South = 0.0;
};
using TTrackPath = std::vector<TTrackPoint>;

// Where the grid lies in the scene: the terrain mesh is centred on the grid's centre (CX metres
// east and CY metres south of grid point (0, 0)) in metres x the unit factor.
struct TTrackFrame {
    double CX = 0.0;
    double CY = 0.0;
    double UnitFactor = 1.0;
};

// The frame of a cols x rows grid with the spacings (metres).
TTrackFrame TrackFrameOf(int32_t cols, int32_t rows, double eastSpacing, double northSpacing, double unitFactor);

inline constexpr TColor DefaultTrackColor = 0xFF00FF; // magenta: apart from the silver terrain and red base
// How far above the surface the line is drawn: 0.2 % of the mesh's larger horizontal extent, so it
// never dips under the triangles it crosses.
double TrackLift(const TGLMesh& terrain);

// The paths as one line object on the terrain: every path is cut into pieces no longer than a
// quarter of the mesh's typical triangle size, and each piece's ends take the height of the mesh
// triangle under them plus `lift`. Parts over no triangle (outside the mesh, over a void) are left
// out. Returns the number of segments added; `lines` is emptied first and named TrackLinesName.
inline constexpr const char* TrackLinesName = "GPS Track";
int32_t DrapeTrackLines(const std::vector<TTrackPath>& paths, const TTrackFrame& frame, const TGLMesh& terrain,
                        double lift, TColor color, TGLLines& lines);

// The surface height of the mesh under (x, z) in scene coordinates: the triangle containing it,
// interpolated; false when no triangle covers the point.
class TSurfaceLocator {
public:
    explicit TSurfaceLocator(const TGLMesh& terrain);
    bool HeightAt(double x, double z, double& y) const;
    double TypicalEdge() const { return Edge_; }

private:
    std::vector<Vector3D> Corners_;
    std::vector<int32_t> BucketStart_;
    std::vector<int32_t> BucketFaces_;
    double X0_ = 0.0, Z0_ = 0.0, Cell_ = 1.0, Edge_ = 1.0;
    int32_t NX_ = 0, NZ_ = 0;
};

// A ridge along the paths on the printed solid: every surface sample within half the width of a
// path (at least half a sample diagonal, so a ridge narrower than the samples stays unbroken) is
// raised by the height. Width and height are millimetres of the print (thousandths of a metre in a
// solid of real size), as the base's --base-mm is.
struct TTrackRidge {
    std::vector<TTrackPath> Paths;
    double WidthMM = 1.0;
    double HeightMM = 1.0;
};

// The samples a ridge is raised on: NX x NY of them, StepX and StepY metres apart.
struct TRidgeGrid {
    int32_t NX = 0;
    int32_t NY = 0;
    double StepX = 0.0;
    double StepY = 0.0;
};

// For each sample of the grid (row-major, north row first), how much the ridge raises it in the
// solid's unit (mm of print, or metres at real size); `scale` is the solid's unit per metre of
// ground. Zero everywhere without paths.
std::vector<float> RidgeRaise(const TRidgeGrid& grid, const TTrackRidge& ridge, double scale, bool millimetres);

struct TPrintSurface;
struct TPrintOptions;
// The even samples' print surface (EvenPrintSurface of the same samples and options) with the
// ridge merged into its top: only heights change, so the closed solid stays closed.
void RaiseRidge(TPrintSurface& surface, const TTerrainSamples& samples, const TTrackRidge& ridge,
                const TPrintOptions& options);

// The ridge raised into the heights an adaptive solid is meshed from (metres, row 0 north; the
// spacings are metres between columns and rows): every cell RidgeRaise raises gains the ridge's
// height turned back into metres through the solid's scale and exaggeration, so the mesher keeps
// the ridge within its maximum error like any other relief. Returns the lowest and highest valid
// heights before, which the solid must measure from (AdaptivePrintSurface) so that the ridge rises
// from the terrain instead of moving it. The scale is taken over the whole raster: a mesh that
// leaves out void border columns or rows prints the ridge a little higher than asked.
TElevationExtents RaiseRidgeInRaster(TElevationRaster& raster, double eastSpacing, double northSpacing,
                                     const TTrackRidge& ridge, const TPrintOptions& options);

} // namespace kv
