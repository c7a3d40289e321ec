/*
 * Turns one object's world matrix into what the vertex-shader constants need: the transposed
 * object-to-clip product, the inverse, and light directions, points and radii in object space.
 * RwD3D9ShaderSetObjectMatrix comes first for each object and wipes g_object; the later calls fill
 * in what they lack and reuse it for the object's other lights. The matrix flags, not its
 * elements, choose between the identity, orthonormal and general paths.
 */
#include "render/core/d3d9/RwD3D9ShaderTransforms.h"

#include "platform/devices/d3dx9/D3DX9.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

#include <cmath>
#include <cstring>

namespace {

using D3DX9::D3DXMATRIX;
using D3DX9::D3DXVECTOR3;

// None means not worked out yet. Identity means the matching matrix in ObjectState was left zero
// and must not be read; callers copy their input instead.
enum class Cached { None, Identity, Matrix };

struct ObjectState {
    // Read again when an inverse is first needed, whereas world is copied at once, so a matrix
    // changed in between would give a world and an inverse that disagree.
    const RwMatrix* matrix = nullptr;
    D3DXMATRIX world{};
    Cached inverseKind = Cached::None;
    Cached normalisedKind = Cached::None;
    D3DXMATRIX inverse{};
    D3DXMATRIX normalised{};
    bool scaleKnown = false;
    float radiusScale = 1.0f;
};

ObjectState g_object;
D3DXMATRIX g_viewProjection{};

// The unit vector with three equal components whose inverse image gives the radius scale.
constexpr float UnitComponent = 0.57735026f;

D3DXMATRIX Identity() {
    D3DXMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Rows right, up, at and position, fourth column (0, 0, 0, 1).
D3DXMATRIX FourByFour(const RwMatrix& matrix) {
    D3DXMATRIX m{};
    const RwV3d* rows[4] = {&matrix.right, &matrix.up, &matrix.at, &matrix.pos};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r]->x;
        m.m[r][1] = rows[r]->y;
        m.m[r][2] = rows[r]->z;
        m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

bool IsIdentity(const RwMatrix* matrix) {
    return !matrix || (matrix->flags & RwMatrixFlagIdentity);
}

// Needs all bits of the rotation mask and a non-null matrix, so callers test IsIdentity first.
bool IsOrthonormal(const RwMatrix* matrix) {
    return (matrix->flags & RwMatrixFlagRotation) == RwMatrixFlagRotation;
}

// The transposed rotation with the translation -(R^T p).
D3DXMATRIX OrthonormalInverse(const RwMatrix& m) {
    D3DXMATRIX out{};
    const RwV3d* axes[3] = {&m.right, &m.up, &m.at};
    // Axis j becomes column j. With right (0,1,0), up (-1,0,0), at (0,0,1) and position (5,0,0)
    // the last row is (0,5,0), and the world point (5,0,0) maps to the origin.
    for (int j = 0; j < 3; ++j) {
        out.m[0][j] = axes[j]->x;
        out.m[1][j] = axes[j]->y;
        out.m[2][j] = axes[j]->z;
        out.m[3][j] = -(m.pos.x * axes[j]->x + m.pos.y * axes[j]->y + m.pos.z * axes[j]->z);
    }
    out.m[3][3] = 1.0f;
    return out;
}

// Settles both kinds for identity and orthonormal matrices, whose inverse needs no normalising.
// For a general matrix normalisedKind stays None, leaving that extra work to ComputeNormalised.
void ComputeInverse() {
    if (g_object.inverseKind != Cached::None)
        return;
    const RwMatrix* matrix = g_object.matrix;
    if (IsIdentity(matrix)) {
        g_object.inverseKind = g_object.normalisedKind = Cached::Identity;
        return;
    }
    if (IsOrthonormal(matrix)) {
        g_object.inverse = g_object.normalised = OrthonormalInverse(*matrix);
        g_object.inverseKind = g_object.normalisedKind = Cached::Matrix;
        return;
    }
    RwMatrix inverse{};
    RwMatrixInvert(&inverse, matrix);
    g_object.inverse = FourByFour(inverse);
    g_object.inverseKind = Cached::Matrix;
}

void ComputeNormalised() {
    ComputeInverse();
    if (g_object.normalisedKind != Cached::None)
        return;
    // Reached only for a general, non-null matrix. It is inverted again because g_object keeps the
    // inverse only in 4x4 form, while the orthonormalising works on an RwMatrix.
    RwMatrix inverse{};
    RwMatrixInvert(&inverse, g_object.matrix);
    RwMatrix normalised{};
    RwMatrixOrthoNormalize(&normalised, &inverse);
    g_object.normalised = FourByFour(normalised);
    g_object.normalisedKind = Cached::Matrix;
}

const D3DXMATRIX& ViewProjection() {
    if (const D3D9::D3DMATRIX* shared = RwD3D9GetViewProjection())
        return *static_cast<const D3DXMATRIX*>(shared);
    D3DXMATRIX view{};
    D3DXMATRIX projection{};
    RwD3D9GetTransformCached(D3D9::D3DTS_VIEW, &view);
    RwD3D9GetTransformCached(D3D9::D3DTS_PROJECTION, &projection);
    // Row vectors meet the view first, then the projection. The product lives in static storage,
    // so the returned reference outlasts the call.
    D3DX9::D3DXMatrixMultiply(&g_viewProjection, &view, &projection);
    RwD3D9SetViewProjection(&g_viewProjection);
    return g_viewProjection;
}

}  // namespace

void RwD3D9ShaderSetObjectMatrix(const RwMatrix* matrix) {
    // Also drops the cached inverses and radius scale; call this again when the same matrix has
    // new contents.
    g_object = ObjectState{};
    g_object.matrix = matrix;
    if (matrix)
        g_object.world = FourByFour(*matrix);
}

void RwD3D9ShaderObjectToClip(float* out) {
    D3DXMATRIX result{};
    if (g_object.matrix)
        D3DX9::D3DXMatrixMultiplyTranspose(&result, &g_object.world, &ViewProjection());
    else
        D3DX9::D3DXMatrixTranspose(&result, &ViewProjection());
    std::memcpy(out, &result, sizeof(result));
}

void RwD3D9ShaderObjectInverse(float* out) {
    ComputeInverse();
    // For an identity the cached inverse holds zeros, so a real identity matrix is built for the
    // caller.
    const D3DXMATRIX inverse = g_object.inverseKind == Cached::Identity ? Identity() : g_object.inverse;
    std::memcpy(out, &inverse, sizeof(inverse));
}

// Uses the normalised inverse so that object scale does not change the direction's length; the
// translation does not take part.
void RwD3D9ShaderDirectionToObject(const RwV3d* in, RwV3d* out) {
    ComputeNormalised();
    if (g_object.normalisedKind == Cached::Identity) {
        *out = *in;
        return;
    }
    const D3DXVECTOR3 v{{in->x, in->y, in->z}};
    D3DXVECTOR3 r{};
    D3DX9::D3DXVec3TransformNormal(&r, &v, &g_object.normalised);
    *out = {r.x, r.y, r.z};
}

void RwD3D9ShaderPointToObject(const RwV3d* in, RwV3d* out) {
    ComputeInverse();
    if (g_object.inverseKind == Cached::Identity) {
        *out = *in;
        return;
    }
    const D3DXVECTOR3 v{{in->x, in->y, in->z}};
    D3DXVECTOR3 r{};
    D3DX9::D3DXVec3TransformCoord(&r, &v, &g_object.inverse);
    *out = {r.x, r.y, r.z};
}

// Example: a uniform scale of 2 has an inverse that shrinks the unit vector to length 0.5, so
// radius 10 becomes 5. With scales 1, 1 and 2 the factor is sqrt(2.25 / 3), about 0.866, a single
// compromise for all axes.
void RwD3D9ShaderRadiusToObject(float radius, float* out) {
    const RwMatrix* matrix = g_object.matrix;
    if (IsIdentity(matrix) || IsOrthonormal(matrix)) {
        *out = radius;
        return;
    }
    if (!g_object.scaleKnown) {
        ComputeInverse();
        const D3DXVECTOR3 unit{{UnitComponent, UnitComponent, UnitComponent}};
        D3DXVECTOR3 scaled{};
        D3DX9::D3DXVec3TransformNormal(&scaled, &unit, &g_object.inverse);
        g_object.radiusScale = std::sqrt(scaled.x * scaled.x + scaled.y * scaled.y + scaled.z * scaled.z);
        g_object.scaleKnown = true;
    }
    *out = radius * g_object.radiusScale;
}
