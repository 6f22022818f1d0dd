/*
 * Picks the colour a print gives each triangle of a scene mesh. It uses the mesh's stored face
 * colours, or, for a mesh whose enabled texture has a picture, the picture's pixel under the
 * triangle's centre on all three corners.
 */
#include "terrain/PrintColors.h"

#include "gl/GLTextureCoords.h"

#include <algorithm>
#include <cmath>

namespace kv {

std::vector<TColorTriple> PrintedTriangleColors(const TGLMesh& mesh)
{
    const int32_t count = mesh.TriangleCount();
    std::vector<TColorTriple> colors(size_t(std::max(count, 0)));
    const std::vector<Vector2D> st =
        mesh.Texture->Enabled && TextureHasPicture(*mesh.Texture) ? CornerTexCoords(mesh) : std::vector<Vector2D>{};
    // Falls back to face colours unless there is exactly one texture coordinate per corner; an
    // untextured mesh gives an empty list.
    if (st.size() != 3 * colors.size()) {
        for (int32_t t = 0; t < count; ++t)
            colors[size_t(t)] = mesh.FaceColor.Get(t);
        return colors;
    }
    const TBitmap picture = TextureBitmap(*mesh.Texture);
    const auto pixel = [&](double s, double t) {
        // Coordinates outside 0..1 are clamped, as the viewer's texture is.
        const int32_t x = std::clamp(int32_t(std::floor(s * picture.Width())), 0, picture.Width() - 1);
        // Texture t runs upward while bitmap rows run down: t = 0.25 on a 100-row picture reads
        // row 75.
        const int32_t y = std::clamp(int32_t(std::floor((1.0 - t) * picture.Height())), 0, picture.Height() - 1);
        // Only the low 24 bits hold the colour.
        return uint32_t(picture.GetPixel(x, y) & 0xFFFFFF);
    };
    for (size_t k = 0; k < colors.size(); ++k) {
        const Vector2D& a = st[3 * k];
        const Vector2D& b = st[3 * k + 1];
        const Vector2D& c = st[3 * k + 2];
        // The mean of the corners' coordinates is the triangle's centre in texture space.
        const uint32_t color = pixel((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3);
        colors[k] = TColorTriple{{color, color, color}};
    }
    return colors;
}

} // namespace kv
