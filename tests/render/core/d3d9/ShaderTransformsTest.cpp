// Object space of the vertex-shader pipelines: the fast and the general
// inverse of the world matrix, directions, points and radii carried into
// object space, and the transposed object-to-clip product.
#include "../FakeDriver.h"

#include "render/core/RwMatrix.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9ShaderTransforms.h"

#include <gtest/gtest.h>

namespace {

using RenderTest::EngineFixture;

// The object matrix and the view-projection are set by one call and used by later ones, so they
// outlast a test unless they are reset.
class ShaderTransforms : public testing::Test, public EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(StartEngine()); }
    void TearDown() override {
        // The tests set the object matrix from local variables that are gone by now, so it is
        // cleared here rather than left for the next test.
        RwD3D9ShaderSetObjectMatrix(nullptr);
        RwD3D9SetViewProjection(nullptr);
    }

    // A rotation about a slanted axis and a translation, flagged orthonormal.
    static RwMatrix Turned() {
        RwMatrix m{};
        RwMatrixSetIdentity(&m);
        // The axis has unit length, 0.36 + 0.64 = 1, so the rotation brings in no scale.
        const RwV3d axis{0.6f, 0.0f, 0.8f};
        const RwV3d offset{3.0f, -2.0f, 5.0f};
        RwMatrixRotate(&m, &axis, 40.0f, RwCombineReplace);
        RwMatrixTranslate(&m, &offset, RwCombinePostConcat);
        // The flags steer the inverse. The rotation flag selects the fast path for orthonormal
        // matrices, and the identity flag must be off or the matrix would count as the identity
        // whatever its values are.
        m.flags |= RwMatrixFlagRotation;
        m.flags &= ~RwMatrixFlagIdentity;
        return m;
    }

    // The matrix must be set first, since the inverse is taken from whichever one was set last.
    static void Inverse(const RwMatrix& m, float* out) {
        RwD3D9ShaderSetObjectMatrix(&m);
        RwD3D9ShaderObjectInverse(out);
    }
};

TEST_F(ShaderTransforms, FastAndGeneralInverseOfAnOrthonormalMatrixAgree) {
    const RwMatrix fast = Turned();
    RwMatrix general = fast;
    general.flags &= ~RwMatrixFlagRotation;  // goes through RwMatrixInvert
    float a[16];
    float b[16];
    Inverse(fast, a);
    Inverse(general, b);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-3f) << i;
    // Compared exactly: in the fast inverse the fourth column is written as constants, not
    // computed.
    EXPECT_EQ(a[3], 0.0f);
    EXPECT_EQ(a[15], 1.0f);
    // The inverse carries the matrix's position back to the origin.
    RwD3D9ShaderSetObjectMatrix(&fast);
    RwV3d origin{};
    RwD3D9ShaderPointToObject(&fast.pos, &origin);
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 0.0f, 1e-5f);
    RwV3d along{};
    // The matrix's own at axis becomes the z axis in object space.
    RwD3D9ShaderDirectionToObject(&fast.at, &along);
    EXPECT_NEAR(along.z, 1.0f, 1e-5f);
    float radius = 0.0f;
    RwD3D9ShaderRadiusToObject(4.0f, &radius);
    // An orthonormal matrix has no scale, so the radius comes back exactly as it went in.
    EXPECT_EQ(radius, 4.0f);
}

TEST_F(ShaderTransforms, WithoutAMatrixOrWithTheIdentityNothingChanges) {
    RwMatrix identity{};
    RwMatrixSetIdentity(&identity);
    identity.pos = {9, 9, 9};  // the identity flag wins
    const RwV3d in{1.5f, -2.0f, 3.0f};
    const RwMatrix* const matrices[] = {nullptr, &identity};
    for (const RwMatrix* matrix : matrices) {
        RwD3D9ShaderSetObjectMatrix(matrix);
        RwV3d point{};
        RwV3d direction{};
        RwD3D9ShaderPointToObject(&in, &point);
        RwD3D9ShaderDirectionToObject(&in, &direction);
        EXPECT_EQ(point.x, in.x);
        EXPECT_EQ(point.z, in.z);
        EXPECT_EQ(direction.y, in.y);
        float inverse[16];
        RwD3D9ShaderObjectInverse(inverse);
        // In a flat 4 by 4 array the diagonal is at 0, 5, 10 and 15, the multiples of five.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(inverse[i], i % 5 == 0 ? 1.0f : 0.0f);
    }
}

// World space is twice object space here. Radius 6 becomes 3, and the point (2, 4, 0) loses the
// offset to give (2, 0, 0), then halves to (1, 0, 0).
TEST_F(ShaderTransforms, AScalingMatrixScalesRadiiAndNormalisesDirections) {
    RwMatrix m{};
    RwMatrixSetIdentity(&m);
    const RwV3d scale{2.0f, 2.0f, 2.0f};
    const RwV3d offset{0.0f, 4.0f, 0.0f};
    RwMatrixScale(&m, &scale, RwCombineReplace);
    RwMatrixTranslate(&m, &offset, RwCombinePostConcat);
    RwD3D9ShaderSetObjectMatrix(&m);
    float radius = 0.0f;
    RwD3D9ShaderRadiusToObject(6.0f, &radius);
    EXPECT_NEAR(radius, 3.0f, 1e-4f);
    const RwV3d point{2.0f, 4.0f, 0.0f};
    RwV3d local{};
    RwD3D9ShaderPointToObject(&point, &local);
    EXPECT_NEAR(local.x, 1.0f, 1e-4f);
    EXPECT_NEAR(local.y, 0.0f, 1e-4f);
    const RwV3d up{0.0f, 1.0f, 0.0f};
    RwV3d direction{};
    RwD3D9ShaderDirectionToObject(&up, &direction);
    // Halving alone would leave a length of 0.5, so a result of 1 shows that directions are
    // brought back to unit length.
    EXPECT_NEAR(direction.y, 1.0f, 1e-3f);  // through the normalised inverse
}

TEST_F(ShaderTransforms, ObjectToClipIsTheTransposedProduct) {
    // Static, so it still exists when TearDown resets the view-projection after the test body has
    // ended.
    static D3D9::D3DMATRIX viewProjection{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            viewProjection.m[r][c] = float(r * 4 + c + 1);
    RwD3D9SetViewProjection(&viewProjection);
    float clip[16];
    RwD3D9ShaderSetObjectMatrix(nullptr);
    RwD3D9ShaderObjectToClip(clip);
    // With no object matrix the result is the view-projection itself, transposed so that a
    // constant register holds what one dp4 of the shader's m4x4 needs.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(clip[c * 4 + r], viewProjection.m[r][c]);
    RwMatrix moved{};
    RwMatrixSetIdentity(&moved);
    const RwV3d offset{1.0f, 0.0f, 0.0f};
    RwMatrixTranslate(&moved, &offset, RwCombineReplace);
    RwD3D9ShaderSetObjectMatrix(&moved);
    RwD3D9ShaderObjectToClip(clip);
    // Row 3 of world x VP is row 3 of VP plus row 0 of VP; transposed it is column 3.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(clip[c * 4 + 3], viewProjection.m[3][c] + viewProjection.m[0][c]);
}

}  // namespace
