// The bump-map pass: its height source, its shader and fixed-function routes
// with the environment map after them, and the shifted vertices it writes.
#include "MatFXD3D9Scene.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RwFrame.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace D3D9;
using namespace MatFXD3D9Test;

// The usual cube format, with texture coordinates, normals and vertex colours. A test that needs a
// cube without normals or colours passes its own flags.
constexpr uint32_t Prelit = rpGEOMETRYTEXTURED | rpGEOMETRYNORMALS | rpGEOMETRYPRELIT;

// Builds bump-mapped cubes and inspects how they are drawn. A test calls scene.Start first, makes
// a cube with BumpCube and renders it; Instanced and Shifted are useful after that, because they
// work on the instance data that drawing leaves behind.
class MatFXD3D9Bump : public testing::Test {
protected:
    // Runs before the members are destroyed, so textures and lights are released while the scene
    // still exists.
    void TearDown() override {
        for (RwTexture* texture : textures)
            RwTextureDestroy(texture);
        for (RpLight* light : lights)
            LightDestroy(light);
    }

    RwTexture* Keep(RwTexture* texture) {
        textures.push_back(texture);
        return texture;
    }

    // A cube of kind 1 or 3: the material texture (with or without alpha), a bump texture when asked.
    RpAtomic* BumpCube(uint32_t kind, bool baseAlpha, bool bumpTexture, uint32_t format = Prelit) {
        // The material is kept in the fixture so that a test can change its bump frame or
        // environment map later.
        material = scene.Material(Keep(SolidTexture("crate", 0x80806040, baseAlpha, 8)));
        RpMatFXMaterialSetEffectKind(material, kind);
        // Without a bump texture, the alpha of the material texture is the remaining height
        // source, and with baseAlpha false there is none.
        if (bumpTexture)
            RpMatFXMaterialSetBumpTexture(material, Keep(SolidTexture("bumps", 0xFF404040, false, 8)));
        // This 2 over the texture size of 8 is the 2 / 8 that the directional light test mentions.
        RpMatFXMaterialSetBumpCoefficient(material, 2.0f);
        return scene.Cube(material, format);
    }

    // Works on the material that BumpCube made, so it has to be called after it.
    void AddEnvironment(float coefficient, bool envAlpha, bool frameBufferAlpha) {
        RpMatFXMaterialSetEnvTexture(material, Keep(SolidTexture("env", 0x80C0C0FF, envAlpha)));
        RpMatFXMaterialSetEnvCoefficient(material, coefficient);
        RpMatFXMaterialSetEnvFrameBufferAlpha(material, frameBufferAlpha);
    }

    // The light is attached to the frame, not to the material. The test hands the frame to the
    // material, and the light on it decides how the frame is read.
    RpLight* LightOn(RwFrame* frame, int32_t kind) {
        RpLight* light = LightCreate(kind);
        RwObjectSetFrame(&light->object, frame);
        lights.push_back(light);
        return light;
    }

    // The world transform of a mesh drawn at z = 5.
    static void AtFive() {
        D3DMATRIX world;
        for (int i = 0; i < 4; ++i)
            world.m[i][i] = 1.0f;
        // Vectors are rows in Direct3D 9, so the translation sits in the fourth row.
        world.m[3][2] = 5.0f;
        // Called after a render, so that Shifted works from this known matrix instead of the one
        // the draw left.
        RwD3D9SetTransformCached(D3DTS_WORLD, &world);
    }

    static RwD3D9InstanceData* Instanced(RpAtomic* atomic) {
        // The instance data may hang on the atomic or on its geometry; the atomic's own entry
        // comes first. With neither, as before a first draw, the answer is null.
        RwResEntry* entry = atomic->repEntry ? atomic->repEntry : atomic->geometry->repEntry;
        return entry ? RwD3D9EntryInstanceData(entry) : nullptr;
    }

    // The shifted vertices of the atomic's first mesh as its last draw left the transforms.
    std::vector<RpMatFXD3D9BumpVertex> Shifted(RpAtomic* atomic) {
        RwD3D9InstanceData* data = Instanced(atomic);
        if (!data)
            return {};
        const RwD3D9MeshInstance& mesh = RwD3D9InstanceDataMeshes(data)[0];
        // The shift fills a caller's array, so it is sized to the vertex count of the mesh
        // beforehand.
        std::vector<RpMatFXD3D9BumpVertex> vertices(mesh.vertexCount);
        EXPECT_EQ(RpMatFXD3D9BumpShiftVertices(data, &mesh, vertices.data()), 1);
        return vertices;
    }

    Scene scene;
    RpMaterial* material = nullptr;
    std::vector<RwTexture*> textures;
    std::vector<RpLight*> lights;
};

TEST_F(MatFXD3D9Bump, WithoutAHeightSourceTheCubeIsPlain) {
    ASSERT_TRUE(scene.Start(Caps(8, true, true, 0)));
    // Neither a bump texture nor alpha in the material texture, so the cube gets one ordinary draw
    // instead of the bump passes.
    const std::vector<DrawState> draws = scene.Render(BumpCube(rpMATFXEFFECTBUMPMAP, false, false));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].fvf, RpMatFXD3D9BumpFVF);
    EXPECT_EQ(draws[0].Stage(0, D3DTSS_COLOROP), uint32_t(D3DTOP_MODULATE));
}

TEST_F(MatFXD3D9Bump, ATextureWithAlphaIsTheHeightSourceOfTwoBlendedPasses) {
    ASSERT_TRUE(scene.Start(Caps(8, true, true, 0)));
    RpAtomic* atomic = BumpCube(rpMATFXEFFECTBUMPMAP, true, false);
    const std::vector<DrawState> draws = scene.Render(atomic);
    ASSERT_EQ(draws.size(), 2u);
    const uint32_t height = TextureId(material->texture);
    for (const DrawState& draw : draws) {
        EXPECT_EQ(draw.fvf, RpMatFXD3D9BumpFVF);
        // Position and normal take 12 bytes each, the colour 4 and two pairs of coordinates 16,
        // which makes 44.
        EXPECT_EQ(draw.stride0, 44u);
        EXPECT_EQ(draw.textures[0], height);
        EXPECT_EQ(draw.pixelShader, 0u);
    }
    // The first pass lays down the colour times 1 - a, and the second adds it times b, the height
    // at the shifted coordinates. Equal heights restore the colour: 0.5 + 0.5 = 1. With a = 0.5
    // and b = 0.75 the sum is 1.25, so a slope towards the light gets brighter.
    EXPECT_EQ(draws[0].Render(D3DRS_SRCBLEND), uint32_t(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(draws[0].Render(D3DRS_DESTBLEND), uint32_t(D3DBLEND_ZERO));
    EXPECT_EQ(draws[0].Render(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(draws[1].Render(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
    EXPECT_EQ(draws[1].Render(D3DRS_DESTBLEND), uint32_t(D3DBLEND_ONE));
    // The second pass adds to the surface the first one drew, so it leaves the depth buffer
    // unchanged.
    EXPECT_EQ(draws[1].Render(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(draws[1].Stage(0, D3DTSS_TEXCOORDINDEX), 1u) << "the shifted coordinates";
    EXPECT_EQ(draws[1].Render(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(scene.Device().State().declaration, Instanced(atomic)->vertexDeclaration)
        << "the instanced declaration is bound again";
}

// One material on one level of pixel shader support, with the number of draws it should take and
// the shader of the first.
struct RouteRow {
    const char* name;
    uint32_t pixelShader;
    uint32_t kind;
    float envCoefficient;
    bool envAlpha;
    bool frameBufferAlpha;
    // Expected.
    size_t draws;
    int shader;  // of the first draw, 0 none
};

class MatFXD3D9BumpRoutes : public MatFXD3D9Bump, public testing::WithParamInterface<RouteRow> {};

TEST_P(MatFXD3D9BumpRoutes, DrawsItsPasses) {
    const RouteRow& row = GetParam();
    ASSERT_TRUE(scene.Start(Caps(8, true, true, row.pixelShader)));
    RpAtomic* atomic = BumpCube(row.kind, false, true);
    if (row.kind == rpMATFXEFFECTBUMPENVMAP)
        AddEnvironment(row.envCoefficient, row.envAlpha, row.frameBufferAlpha);
    const std::vector<DrawState> draws = scene.Render(atomic);
    ASSERT_EQ(draws.size(), row.draws);
    // The rows count shaders from 1 so that 0 can mean none, while ShaderId counts from 0: row
    // value 4 is ShaderId(3).
    EXPECT_EQ(draws[0].pixelShader, row.shader ? ShaderId(row.shader - 1) : 0u);
    EXPECT_EQ(draws[0].fvf, RpMatFXD3D9BumpFVF);
    if (row.shader) {
        EXPECT_EQ(draws[0].textures[1], draws[0].textures[0]) << "the height source on both stages";
        EXPECT_EQ(draws[0].Render(D3DRS_ALPHABLENDENABLE), 0u);
        // Shaders 4 to 6 take the environment map as a third texture in the same draw; shader 1
        // leaves that stage empty.
        EXPECT_EQ(draws[0].textures[2] != 0, row.shader >= 4);
    }
    // In the fixed-function route the environment map is a draw of its own, added over the two
    // bump passes, with coordinates generated from the camera-space normals.
    if (row.draws == 3) {
        const DrawState& additive = draws[2];
        EXPECT_NE(additive.fvf, RpMatFXD3D9BumpFVF) << "the instanced vertices again";
        EXPECT_EQ(additive.Render(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
        EXPECT_EQ(additive.Render(D3DRS_DESTBLEND), uint32_t(D3DBLEND_ONE));
        EXPECT_EQ(additive.Stage(0, D3DTSS_TEXCOORDINDEX), uint32_t(D3DTSS_TCI_CAMERASPACENORMAL));
    }
}

// Pixel shader 1.1 does the work in one draw; without it the bump takes two and the environment
// map a third. The two alpha flags decide between shaders 4, 5 and 6. The coefficient 256 / 255
// times 255 is 256, one more than a byte holds, and that row expects shader 1 with no environment
// map. The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, MatFXD3D9BumpRoutes,
    testing::Values(RouteRow{"BumpWithShaders", 0x0101, rpMATFXEFFECTBUMPMAP, 0, false, false, 1, 1},
                    RouteRow{"BumpFixedFunction", 0, rpMATFXEFFECTBUMPMAP, 0, false, false, 2, 0},
                    RouteRow{"BumpEnvFixedFunctionThreePasses", 0, rpMATFXEFFECTBUMPENVMAP, 0.5f, false, false, 3, 0},
                    RouteRow{"BumpEnvShader4", 0x0101, rpMATFXEFFECTBUMPENVMAP, 0.5f, false, false, 1, 4},
                    RouteRow{"BumpEnvShader5", 0x0101, rpMATFXEFFECTBUMPENVMAP, 0.5f, true, true, 1, 5},
                    RouteRow{"BumpEnvShader6", 0x0101, rpMATFXEFFECTBUMPENVMAP, 0.5f, false, true, 1, 6},
                    RouteRow{"BumpEnvKOf256OnlyShader1", 0x0101, rpMATFXEFFECTBUMPENVMAP, 256.0f / 255.0f, false,
                             false, 1, 1}),
    [](const testing::TestParamInfo<RouteRow>& info) { return info.param.name; });

// Compares bytes, with no tolerance: even 0.0 and -0.0 count as different. Two empty lists are
// equal.
bool SameVertices(const std::vector<RpMatFXD3D9BumpVertex>& a, const std::vector<RpMatFXD3D9BumpVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

TEST_F(MatFXD3D9Bump, ADirectionalLightShiftsTowardsItsDirectionTakenAsAPoint) {
    ASSERT_TRUE(scene.Start(Caps(8, true, true, 0)));
    RpAtomic* atomic = BumpCube(rpMATFXEFFECTBUMPMAP, false, true);
    scene.Render(atomic);  // instanced
    AtFive();
    // A directional light looking along +z, wherever it is, acts as the point (0, 0, -1) of the cube.
    RwFrame* near = scene.Frame(3, 1, 0);
    RwFrame* far = scene.Frame(-7, 2, 30);
    LightOn(near, rpLIGHTDIRECTIONAL);
    LightOn(far, rpLIGHTDIRECTIONAL);
    RpMatFXMaterialSetBumpFrame(material, near);
    const std::vector<RpMatFXD3D9BumpVertex> fromNear = Shifted(atomic);
    // Shifted computes the vertices afresh at each call, so a new bump frame takes effect without
    // another render.
    RpMatFXMaterialSetBumpFrame(material, far);
    EXPECT_TRUE(SameVertices(Shifted(atomic), fromNear)) << "the position plays no part";

    // A point light, or a frame without a light, at world (0, 0, 4) is that same point.
    RwFrame* point = scene.Frame(0, 0, 4);
    RpMatFXMaterialSetBumpFrame(material, point);
    EXPECT_TRUE(SameVertices(Shifted(atomic), fromNear)) << "no light";
    LightOn(point, rpLIGHTPOINT);
    EXPECT_TRUE(SameVertices(Shifted(atomic), fromNear)) << "a point light";

    // Elsewhere the shift differs.
    RpMatFXMaterialSetBumpFrame(material, scene.Frame(0, 3, 4));
    EXPECT_FALSE(SameVertices(Shifted(atomic), fromNear));

    // f = -2 / 8; the front face (normal -z) faces the light: its shift follows the tangent from neighbours.
    bool shifted = false;
    for (const RpMatFXD3D9BumpVertex& v : fromNear) {
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        // A division by a zero length in the tangent or light direction would show here as an
        // infinity or NaN.
        EXPECT_TRUE(std::isfinite(v.u1) && std::isfinite(v.v1));
        shifted = shifted || v.u1 != v.u0 || v.v1 != v.v0;
    }
    // One moved vertex is enough; the loop does not ask that all of them move.
    EXPECT_TRUE(shifted);
}

TEST_F(MatFXD3D9Bump, WithoutNormalsOnlyTheFirstCoordinateShifts) {
    ASSERT_TRUE(scene.Start(Caps(8, true, true, 0)));
    // The format has texture coordinates but no normals or colours, so the vertices written must
    // carry zero normals and white.
    RpAtomic* atomic = BumpCube(rpMATFXEFFECTBUMPMAP, false, true, rpGEOMETRYTEXTURED);
    // This frame has no light, so its position is used as a point. It is off the cube's axis in x
    // and y.
    RpMatFXMaterialSetBumpFrame(material, scene.Frame(2, 1, 0));
    scene.Render(atomic);
    AtFive();
    bool shifted = false;
    for (const RpMatFXD3D9BumpVertex& v : Shifted(atomic)) {
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, 0.0f);
        EXPECT_EQ(v.nz, 0.0f);
        EXPECT_EQ(v.colour, 0xFFFFFFFFu) << "no colours";
        // Without a normal there is no surface direction to split the shift between the two
        // coordinates, so v stays and u takes the change.
        EXPECT_EQ(v.v1, v.v0);
        shifted = shifted || v.u1 != v.u0;
    }
    EXPECT_TRUE(shifted);
}

TEST_F(MatFXD3D9Bump, AnIndexBeyondTheVertexCountIsSkipped) {
    ASSERT_TRUE(scene.Start(Caps(8, true, true, 0)));
    RpAtomic* atomic = BumpCube(rpMATFXEFFECTBUMPMAP, false, true);
    scene.Render(atomic);
    RwD3D9InstanceData* data = Instanced(atomic);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->indexBuffer, nullptr);
    // Taken before the indices are changed, as the reference for the comparison below.
    const std::vector<RpMatFXD3D9BumpVertex> before = Shifted(atomic);
    void* bits = nullptr;
    ASSERT_EQ(data->indexBuffer->Lock(0, 0, &bits, 0), D3D_OK);
    auto* indices = static_cast<uint16_t*>(bits);
    // Remembers which vertex the first index named, so that its position can be checked once that
    // index is overwritten.
    const uint16_t kept = indices[0];
    // Both values fit in 16 bits but lie far beyond the cube's vertices; used as they are, they
    // would read outside the vertex data.
    indices[0] = 60000;
    indices[4] = 40000;
    // The buffer has to be unlocked before the shift and the next draw use it.
    data->indexBuffer->Unlock();
    const std::vector<RpMatFXD3D9BumpVertex> after = Shifted(atomic);
    // The result is sized by the vertex count, not by the indices, so its length stays the same.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[kept].x, before[kept].x);
    EXPECT_EQ(scene.Render(atomic).size(), 2u) << "still drawn";
}

TEST_F(MatFXD3D9Bump, AFanWithoutTangentsIsDrawnPlain) {
    ASSERT_TRUE(scene.Start(Caps(8, true, true, 0)));
    RpAtomic* atomic = BumpCube(rpMATFXEFFECTBUMPMAP, false, true);
    // Shows that the cube is bump mapped before the change, and creates the instance data edited
    // next.
    ASSERT_EQ(scene.Render(atomic).size(), 2u);
    RwD3D9InstanceData* data = Instanced(atomic);
    ASSERT_NE(data, nullptr);
    // Changed in place on the instance data, so the next render has to reuse that data for the fan
    // to be seen.
    data->primitiveType = D3DPT_TRIANGLEFAN;
    const std::vector<DrawState> draws = scene.Render(atomic);
    // One draw without the bump vertex format: the mesh falls back to the plain route and does not
    // disappear.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].fvf, RpMatFXD3D9BumpFVF);
}

}  // namespace
