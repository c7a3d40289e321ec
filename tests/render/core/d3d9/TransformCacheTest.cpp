/*
 * Checks that cached transforms, lights, materials and colour factors reach the device when
 * something has changed and are held back when nothing has. The setters keep their last values
 * between calls, so a test's outcome depends on the order of its calls and on the caches it starts
 * with. Most of the evidence is the count of one kind of device call in the recorded log. Where
 * the content matters, the tests read the material, lights and render states back from the
 * recording device, or ask the cache itself.
 */
#include "DriverFixture.h"

#include "render/core/RwImage.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

#include <functional>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

class TransformCache : public DriverFixture {
protected:
    // The log is emptied last, so device calls made while the driver starts don't count in a test.
    void SetUp() override {
        ASSERT_TRUE(OpenAndStart());
        Log().Clear();
    }
};

// Direct3D multiplies row vectors, so the offset belongs in the fourth row: Translation(2.0f) has
// m[3][0] = 2.
D3DMATRIX Translation(float x) {
    D3DMATRIX matrix;
    for (int i = 0; i < 4; ++i)
        matrix.m[i][i] = 1.0f;
    matrix.m[3][0] = x;
    return matrix;
}

// Gives the same placement as Translation(x), but as an engine matrix. The flags come from the
// caller because the identity flag is separate from the values: a matrix can hold identity values
// without carrying it.
RwMatrix EngineMatrix(float x, uint32_t flags) {
    RwMatrix matrix{};
    matrix.right = {1, 0, 0};
    matrix.up = {0, 1, 0};
    matrix.at = {0, 0, 1};
    matrix.pos = {x, 0, 0};
    matrix.flags = flags;
    return matrix;
}

// Attenuation and range are parameters so that two lights can differ in exactly one of them;
// colour and position stay fixed.
D3DLIGHT9 PointLight(float attenuation, float range = 10.0f) {
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    light.Position = {1.0f, 2.0f, 3.0f};
    light.Range = range;
    light.Attenuation0 = attenuation;
    return light;
}

// Only the sign and size of z vary, so 1 and -1 give opposite directions with the same type and
// colour.
D3DLIGHT9 DirectionalLight(float z) {
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {0.0f, 0.0f, z};
    return light;
}

// One row of the table test: the actions run on freshly reset caches, then the log must hold
// exactly this number of entries of the given call. Other kinds of call are not looked at.
struct EdgeCase {
    const char* name;
    std::function<void()> actions;
    Call call;
    uint64_t calls;
};

TEST_F(TransformCache, EdgeCasesReachTheDeviceOnlyWhenSomethingChanged) {
    const EdgeCase rows[] = {
        {"the same view twice", [] {
             // The second call passes the same sixteen floats and is dropped, which leaves one
             // call.
             const D3DMATRIX view = Translation(2.0f);
             RwD3D9SetTransformCached(D3DTS_VIEW, &view);
             RwD3D9SetTransformCached(D3DTS_VIEW, &view);
         }, Call::SetTransform, 1},
        {"-0.0 against 0.0", [] {
             D3DMATRIX view = Translation(0.0f);
             RwD3D9SetTransformCached(D3DTS_VIEW, &view);
             // The two zeros are equal as floats but differ in their sign bit. Two expected calls
             // mean that the cache tells them apart, as a bitwise comparison does and a float
             // comparison would not.
             view.m[3][0] = -0.0f;
             RwD3D9SetTransformCached(D3DTS_VIEW, &view);
         }, Call::SetTransform, 2},
        {"a null world twice, then a moved one, then null", [] {
             // Null stands for the identity. The first null is sent, the second dropped, the moved
             // matrix sent once, and the last null sent because the device now holds x = 3: three
             // calls.
             RwD3D9SetWorldMatrixCached(nullptr);
             RwD3D9SetWorldMatrixCached(nullptr);
             const RwMatrix moved = EngineMatrix(3.0f, 0);
             RwD3D9SetWorldMatrixCached(&moved);
             RwD3D9SetWorldMatrixCached(&moved);
             RwD3D9SetWorldMatrixCached(nullptr);
         }, Call::SetTransform, 3},
        {"a flagged identity counts as null", [] {
             // The flagged matrix leaves the cache in the same state as null would, so the null
             // after it sends nothing.
             const RwMatrix identity = EngineMatrix(0.0f, RwMatrixFlagsIdentity);
             RwD3D9SetWorldMatrixCached(&identity);
             RwD3D9SetWorldMatrixCached(nullptr);
         }, Call::SetTransform, 1},
        // The objects' world matrix and the world transform slot are one device state.
        {"an identity world through the slot after an object's world", [] {
             // Identity, x = 3, identity. If the slot did not learn of the object's matrix, the
             // last call would look like a repeat and be dropped, and the device would keep x = 3.
             RwD3D9SetTransformCached(D3DTS_WORLD, nullptr);
             const RwMatrix moved = EngineMatrix(3.0f, 0);
             RwD3D9SetWorldMatrixCached(&moved);
             RwD3D9SetTransformCached(D3DTS_WORLD, nullptr);
         }, Call::SetTransform, 3},
        {"an object's world again after another world through the slot", [] {
             // The reverse direction: x = 3, then 5 through the slot, then 3 again. The object
             // path has to notice the slot's write, or the device would stay at 5.
             const RwMatrix moved = EngineMatrix(3.0f, 0);
             RwD3D9SetWorldMatrixCached(&moved);
             const D3DMATRIX other = Translation(5.0f);
             RwD3D9SetTransformCached(D3DTS_WORLD, &other);
             RwD3D9SetWorldMatrixCached(&moved);
         }, Call::SetTransform, 3},
        {"the same world through the slot and as an object's", [] {
             // Both routes produce the same device matrix, so the second one finds it already set.
             const D3DMATRIX world = Translation(3.0f);
             RwD3D9SetTransformCached(D3DTS_WORLD, &world);
             const RwMatrix moved = EngineMatrix(3.0f, 0);
             RwD3D9SetWorldMatrixCached(&moved);
         }, Call::SetTransform, 1},
        {"point lights differing in attenuation only", [] {
             // One expected call means that Attenuation0 takes no part in the comparison: the
             // second light counts as equal to the first, and the device keeps the attenuation of
             // 0.
             const D3DLIGHT9 first = PointLight(0.0f);
             const D3DLIGHT9 second = PointLight(1.0f);
             RwD3D9SetLightCached(0, &first);
             RwD3D9SetLightCached(0, &second);
         }, Call::SetLight, 1},
        {"point lights differing in range", [] {
             // Range does take part, so going from 10 to 20 sends the light again.
             const D3DLIGHT9 first = PointLight(0.0f, 10.0f);
             const D3DLIGHT9 second = PointLight(0.0f, 20.0f);
             RwD3D9SetLightCached(0, &first);
             RwD3D9SetLightCached(0, &second);
         }, Call::SetLight, 2},
        {"directional lights differing in direction", [] {
             const D3DLIGHT9 first = DirectionalLight(1.0f);
             const D3DLIGHT9 second = DirectionalLight(-1.0f);
             RwD3D9SetLightCached(2, &first);
             RwD3D9SetLightCached(2, &second);
         }, Call::SetLight, 2},
        {"enabling a light never set", [] { EXPECT_TRUE(RwD3D9EnableLightCached(5, 1)); }, Call::LightEnable, 0},
        {"enabling a set light twice", [] {
             // The first enable is sent and its repeat dropped. Light 0 was neither set nor
             // enabled since the reset, so turning it off sends nothing either.
             const D3DLIGHT9 light = DirectionalLight(1.0f);
             RwD3D9SetLightCached(1, &light);
             RwD3D9EnableLightCached(1, 1);
             RwD3D9EnableLightCached(1, 1);
             RwD3D9EnableLightCached(0, 0);
         }, Call::LightEnable, 1},
        {"the same material twice", [] {
             D3DMATERIAL9 material;
             material.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
             RwD3D9SetMaterialCached(&material);
             RwD3D9SetMaterialCached(&material);
         }, Call::SetMaterial, 1},
        {"the same surface properties twice", [] {
             // The repeat is dropped, but a change of the flags alone, from 0 to 8, sends the
             // material once more.
             const RwSurfaceProperties properties{0.5f, 0.0f, 0.8f};
             RwD3D9SetSurfaceProperties(&properties, nullptr, 0);
             RwD3D9SetSurfaceProperties(&properties, nullptr, 0);
             RwD3D9SetSurfaceProperties(&properties, nullptr, 8);
         }, Call::SetMaterial, 2},
    };
    for (const EdgeCase& row : rows) {
        // Each row needs empty caches, or its first call could match what the row before left
        // behind. The log is cleared after the resets so that anything they send is not counted.
        RwD3D9ResetTransformCache();
        RwD3D9ResetLights();
        RwD3D9InitStateCaches();
        Log().Clear();
        row.actions();
        EXPECT_EQ(Log().CountOf(row.call), row.calls) << row.name;
    }
}

TEST_F(TransformCache, AnEmptySlotReadsAsTheIdentity) {
    // Filled with 9 first, so a getter that leaves its output untouched fails the checks below.
    D3DMATRIX read = Translation(9.0f);
    RwD3D9GetTransformCached(D3DTS_TEXTURE0, &read);
    EXPECT_EQ(read.m[3][0], 0.0f);
    EXPECT_EQ(read.m[2][2], 1.0f);
    const D3DMATRIX moved = Translation(4.0f);
    ASSERT_TRUE(RwD3D9SetTransformCached(D3DTS_TEXTURE0, &moved));
    RwD3D9GetTransformCached(D3DTS_TEXTURE0, &read);
    EXPECT_EQ(read.m[3][0], 4.0f);
    // Nothing is expected afterwards: the call just has to return when it gets no output matrix.
    RwD3D9GetTransformCached(D3DTS_TEXTURE0, nullptr);
}

// Lights 0 and 3 are set, yet four of each call are expected. That matches one per index from 0 to
// 3, with the gaps at 1 and 2 included and a LightEnable for disabled lights too.
TEST_F(TransformCache, LightsAreSentAgainAfterAReset) {
    const D3DLIGHT9 first = DirectionalLight(1.0f);
    const D3DLIGHT9 second = PointLight(0.0f);
    RwD3D9SetLightCached(0, &first);
    RwD3D9SetLightCached(3, &second);
    RwD3D9EnableLightCached(3, 1);
    Log().Clear();
    EXPECT_TRUE(RwD3D9RestoreLights());
    EXPECT_EQ(Log().CountOf(Call::SetLight), 4u);
    EXPECT_EQ(Log().CountOf(Call::LightEnable), 4u);
    EXPECT_TRUE(Recording().State().lights[3].enabled);
    EXPECT_FALSE(Recording().State().lights[0].enabled);
}

TEST_F(TransformCache, ColourFactorsMultiplyPerChannel) {
    const RwRGBA orange{255, 128, 0, 255};
    const RwRGBA grey{128, 128, 128, 255};
    // Per channel the product is a * b / 255: red 255 * 128 / 255 = 128, green 128 * 128 / 255 =
    // 64.25, stored as 64, and blue 0.
    RwD3D9SetColorFactor(0, &orange);
    RwD3D9SetColorFactor(1, &grey);
    const RwRGBA product = RwD3D9GetColorFactorProduct();
    EXPECT_EQ(product.red, 128);
    EXPECT_EQ(product.green, 64);
    EXPECT_EQ(product.blue, 0);
    EXPECT_EQ(product.alpha, 255);
    RwD3D9SetColorFactor(0, nullptr);
    // Index 7 must add no factor. The last check shows it: orange has blue 0, but the product's
    // blue comes back as 255 once factors 0 and 1 are gone.
    RwD3D9SetColorFactor(7, &orange);
    EXPECT_EQ(RwD3D9GetColorFactorProduct().red, 128);
    RwD3D9SetColorFactor(1, nullptr);
    EXPECT_EQ(RwD3D9GetColorFactorProduct().blue, 255);
}

// The factor and flags are the input; the other fields are the material colours and render states
// expected on the device.
struct MaterialCase {
    const char* name;
    RwRGBA factor;
    uint32_t flags;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE emissive;
    DWORD ambientState;
    DWORD colourVertex;
    DWORD ambientSource;
    DWORD emissiveSource;
};

// Allows 1e-6 because the driver may multiply in another order than the table does and round
// differently.
void ExpectColour(const D3DCOLORVALUE& actual, const D3DCOLORVALUE& expected, const char* what, const char* name) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f) << what << " " << name;
    EXPECT_NEAR(actual.g, expected.g, 1e-6f) << what << " " << name;
    EXPECT_NEAR(actual.b, expected.b, 1e-6f) << what << " " << name;
    EXPECT_NEAR(actual.a, expected.a, 1e-6f) << what << " " << name;
}

TEST_F(TransformCache, SurfacePropertiesBuildTheMaterialInThreeWays) {
    // Diffuse coefficient, ambient coefficient and ambient light colour. White gives an ambient of
    // l * a = 0.4 * 0.5 = 0.2; a red of 128 gives a diffuse of 128 / 255 * 0.8, about 0.4016.
    const float d = 0.8f;
    const float a = 0.5f;
    const float l = 0.4f;
    const float r = 128.0f / 255.0f;
    const float g = 64.0f / 255.0f;
    // In the last row the tint moves: the ambient product sits in the emissive colour, and the
    // ambient state holds the tint itself, 0xFF804000 for 128, 64, 0. The device then multiplies
    // that state by the vertex colour, which is now the ambient source.
    const MaterialCase rows[] = {
        {"white", {255, 255, 255, 255}, 0, {d, d, d, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1}, 0xFFFFFFFF, 0,
         D3DMCS_MATERIAL, D3DMCS_MATERIAL},
        {"white with vertex colours", {255, 255, 255, 255}, 8, {d, d, d, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1},
         0xFFFFFFFF, 1, D3DMCS_MATERIAL, D3DMCS_COLOR1},
        {"tinted", {128, 64, 0, 255}, 0, {r * d, g * d, 0, 1}, {128 * l * a / 255, 64 * l * a / 255, 0, 1},
         {0, 0, 0, 1}, 0xFFFFFFFF, 0, D3DMCS_MATERIAL, D3DMCS_MATERIAL},
        {"tinted with vertex colours", {128, 64, 0, 255}, 8, {r * d, g * d, 0, 1}, {0, 0, 0, 1},
         {128 * l * a / 255, 64 * l * a / 255, 0, 1}, 0xFF804000, 1, D3DMCS_COLOR1, D3DMCS_MATERIAL},
    };
    // This is the driver's own colour, written in place, so it has to be filled before the first
    // call that computes a material.
    float* light = RwD3D9AmbientLightColour();
    light[0] = light[1] = light[2] = l;
    const RwSurfaceProperties properties{a, 0.0f, d};
    for (const MaterialCase& row : rows) {
        RwD3D9SetColorFactor(0, &row.factor);
        ASSERT_TRUE(RwD3D9SetSurfaceProperties(&properties, nullptr, row.flags)) << row.name;
        // Render states wait in a cache until they are flushed, so reading them from the device
        // without this would show old values. The material goes out directly, as the last check of
        // this test relies on.
        RwD3D9FlushStates();
        const D3DMATERIAL9& material = Recording().State().material;
        ExpectColour(material.Diffuse, row.diffuse, "diffuse", row.name);
        ExpectColour(material.Ambient, row.ambient, "ambient", row.name);
        ExpectColour(material.Emissive, row.emissive, "emissive", row.name);
        ExpectColour(material.Specular, {0, 0, 0, 1}, "specular", row.name);
        const auto& states = Recording().State().renderStates;
        EXPECT_EQ(states[D3DRS_AMBIENT], row.ambientState) << row.name;
        EXPECT_EQ(states[D3DRS_COLORVERTEX], row.colourVertex) << row.name;
        EXPECT_EQ(states[D3DRS_AMBIENTMATERIALSOURCE], row.ambientSource) << row.name;
        EXPECT_EQ(states[D3DRS_EMISSIVEMATERIALSOURCE], row.emissiveSource) << row.name;
    }
    // Full ambient takes the light colour as it is.
    RwD3D9SetColorFactor(0, nullptr);
    const RwSurfaceProperties full{1.0f, 0.0f, d};
    RwD3D9SetSurfaceProperties(&full, nullptr, 0);
    // Compared exactly, unlike the rows above: with a coefficient of 1 and no colour factor there
    // must be no rounding at all.
    EXPECT_EQ(Recording().State().material.Ambient.r, l);
}

}  // namespace
