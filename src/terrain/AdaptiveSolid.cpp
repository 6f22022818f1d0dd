/*
 * Thin wrappers: the boundary edges come from the mesh's triangle index list alone, and the print
 * solid is the adaptive print surface closed by CloseSurface.
 */
#include "terrain/AdaptiveSolid.h"

#include "terrain/PrintSurface.h"

namespace kv {

std::vector<std::pair<uint32_t, uint32_t>> BoundaryEdges(const TAdaptiveMesh& mesh)
{
    return BoundaryEdges(std::span<const uint32_t>(mesh.Triangles));
}

TPrintSolid BuildAdaptivePrintSolid(const TAdaptiveMesh& mesh, int32_t rows, double eastSpacing, double northSpacing,
                                    const TPrintOptions& options)
{
    return CloseSurface(AdaptivePrintSurface(mesh, rows, eastSpacing, northSpacing, options));
}

} // namespace kv
