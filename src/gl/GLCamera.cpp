#include "gl/GLCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {

Matrix4x4 TGLCamera::LookAtMatrix() const
{
    const Vector3D f = VectorNormalize(VectorSubtract(Center, Eye));
    const Vector3D s = VectorNormalize(CrossProduct(f, Up));
    const Vector3D u = CrossProduct(s, f);
    Matrix4x4 m;
    m[0] = s.x;
    m[4] = s.y;
    m[8] = s.z;
    m[1] = u.x;
    m[5] = u.y;
    m[9] = u.z;
    m[2] = -f.x;
    m[6] = -f.y;
    m[10] = -f.z;
    m[12] = -DotProduct(s, Eye);
    m[13] = -DotProduct(u, Eye);
    m[14] = DotProduct(f, Eye);
    return m;
}

TViewFrustum ViewFrustum(int width, int height)
{
    TViewFrustum frustum;
    frustum.Left = -width / 2000.0;
    frustum.Right = width / 2000.0;
    frustum.Bottom = -height / 2000.0;
    frustum.Top = height / 2000.0;
    return frustum;
}

double ViewPitchDegrees(TViewDirection direction)
{
    switch (direction) {
    case vdOblique:
        return 35.0;
    case vdTop:
        return 90.0;
    case vdFront:
        break;
    }
    return 0.0;
}

namespace {

// Lowers `limit` so that g0 + s * g1 <= 0 holds for every s up to it.
void LimitScale(double g0, double g1, double& limit)
{
    if (g1 > 0)
        limit = std::min(limit, -g0 / g1);
    else if (g0 > 0)
        limit = 0; // not even the origin satisfies it
}

} // namespace

double FitToViewScale(const TViewFrustum& frustum, const Matrix4x4& placement, const Vector3D& extentMin,
                      const Vector3D& extentMax)
{
    const Vector3D low = VectorMin(extentMin, Vector3D{});
    const Vector3D high = VectorMax(extentMax, Vector3D{});
    if (!(VectorLength(VectorSubtract(high, low)) > 0) || !(frustum.Near > 0))
        return 1.0;
    // The eye looks down -z: a point at depth d = -z is seen when Left*d/Near <= x <= Right*d/Near
    // (and the same for y); each bound is linear in s for a point o + s*c.
    const double kLeft = FitToViewFill * frustum.Left / frustum.Near;
    const double kRight = FitToViewFill * frustum.Right / frustum.Near;
    const double kBottom = FitToViewFill * frustum.Bottom / frustum.Near;
    const double kTop = FitToViewFill * frustum.Top / frustum.Near;
    const Vector3D o = TransformPoint(placement, Vector3D{});
    double limit = std::numeric_limits<double>::infinity();
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3D p{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
        const Vector3D c = VectorSubtract(TransformPoint(placement, p), o);
        LimitScale(o.x + kRight * o.z, c.x + kRight * c.z, limit);
        LimitScale(-kLeft * o.z - o.x, -kLeft * c.z - c.x, limit);
        LimitScale(o.y + kTop * o.z, c.y + kTop * c.z, limit);
        LimitScale(-kBottom * o.z - o.y, -kBottom * c.z - c.y, limit);
        LimitScale(frustum.Near + o.z, c.z, limit);
    }
    if (!(limit > 0) || !std::isfinite(limit))
        return 1.0;
    return limit;
}

} // namespace kv
