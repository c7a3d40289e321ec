// What the fixed-function key holds of points, texture matrices, generated
// co-ordinates and third arguments: states that change the program are in
// it, states that do not are left out so that the cache keeps hitting.
#include "platform/devices/d3d9/DeviceState.h"
#include "platform/devices/d3d9/shader/FixedFunction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace D3D9;

// Builds fixed-function keys from a device state and a vertex layout and checks which states reach
// them. The fixture starts each test from default states and an untransformed vertex with a normal
// and one texture set. A test then changes stage or render states, or replaces the layout, and
// builds the key again, comparing its bytes or its fields. The last tests pass the key on to the
// vertex and fragment source generators and look for pieces of text in the result. State changes
// stay in force until the test overwrites them, so the order of steps within a test matters.
class FixedFunctionKeys : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultStates(m_state, true);
        ASSERT_TRUE(LayoutFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, m_layout));
    }
    FixedFunctionKey Key(D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        // Stage 0 holds a 2D texture; the other seven entries are zero-initialised.
        const uint8_t kinds[8] = {FixedFunctionKey::kTexture2D};
        return MakeKey(m_state, m_layout, kinds, type);
    }
    auto& Stage0() { return m_state.stageStates[0]; }

    DeviceState m_state;
    VertexLayout m_layout;
};

TEST_F(FixedFunctionKeys, PointStatesCountOnlyForPointLists) {
    m_state.renderStates[D3DRS_POINTSPRITEENABLE] = 1;
    m_state.renderStates[D3DRS_POINTSCALEENABLE] = 1;
    // The whole byte string is compared, so a point state leaking into any field of a triangle key
    // would show as a difference.
    const std::string withSprites = Key().Bytes();
    m_state.renderStates[D3DRS_POINTSPRITEENABLE] = 0;
    EXPECT_EQ(Key().Bytes(), withSprites);
    m_state.renderStates[D3DRS_POINTSPRITEENABLE] = 1;
    const FixedFunctionKey points = Key(D3DPT_POINTLIST);
    EXPECT_EQ(points.points, 1);
    EXPECT_EQ(points.pointSprite, 1);
    EXPECT_EQ(points.pointScale, 1);
    // The layout from SetUp has no D3DFVF_PSIZE, so the size cannot come from the vertex.
    EXPECT_EQ(points.hasPointSize, 0);
    // Pre-transformed points keep their size whatever the distance.
    ASSERT_TRUE(LayoutFromFVF(D3DFVF_XYZRHW | D3DFVF_PSIZE, m_layout));
    const FixedFunctionKey screen = Key(D3DPT_POINTLIST);
    // D3DRS_POINTSCALEENABLE is still 1 here; the XYZRHW layout alone brings the field down to 0.
    EXPECT_EQ(screen.pointScale, 0);
    EXPECT_EQ(screen.hasPointSize, 1);
}

TEST_F(FixedFunctionKeys, ThirdArgumentsCountOnlyForMultiplyAdd) {
    // Both arguments are non-zero values, so a key that copied them would differ from the 0
    // expected below.
    Stage0()[D3DTSS_COLORARG0] = D3DTA_TFACTOR;
    Stage0()[D3DTSS_ALPHAARG0] = D3DTA_SPECULAR;
    FixedFunctionKey key = Key();
    EXPECT_EQ(key.stages[0].colourArg0, 0);
    EXPECT_EQ(key.stages[0].alphaArg0, 0);
    Stage0()[D3DTSS_COLOROP] = D3DTOP_MULTIPLYADD;
    Stage0()[D3DTSS_ALPHAOP] = D3DTOP_MULTIPLYADD;
    key = Key();
    EXPECT_EQ(key.stages[0].colourArg0, D3DTA_TFACTOR);
    EXPECT_EQ(key.stages[0].alphaArg0, D3DTA_SPECULAR);
}

TEST_F(FixedFunctionKeys, MatricesAndGeneratedCoordinatesNeedACamera) {
    Stage0()[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT2;
    // The generation mode sits in the high word and the set index in the low word, hence the 0
    // that is or-ed in.
    Stage0()[D3DTSS_TEXCOORDINDEX] = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 0;
    FixedFunctionKey key = Key();
    EXPECT_EQ(key.stages[0].transformCount, 2);
    EXPECT_EQ(key.stages[0].coordSource, FixedFunctionKey::kCameraReflection);
    EXPECT_EQ(key.localViewer, 1);
    Stage0()[D3DTSS_TEXCOORDINDEX] = 0;
    key = Key();
    EXPECT_EQ(key.stages[0].coordSource, FixedFunctionKey::kFromSet);
    // D3DFVF_TEX1 without a size flag means a set of two floats.
    EXPECT_EQ(key.stages[0].setComponents, 2);
    EXPECT_EQ(key.localViewer, 0);
    // The counts of a projected matrix are kept; more than four are four.
    Stage0()[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT3 | D3DTTFF_PROJECTED;
    // The projected flag is 256, so it has to be removed before the limit of four applies: 259
    // gives 3, not 4.
    EXPECT_EQ(Key().stages[0].transformCount, 3);
    Stage0()[D3DTSS_TEXTURETRANSFORMFLAGS] = 9;
    EXPECT_EQ(Key().stages[0].transformCount, 4);
    ASSERT_TRUE(LayoutFromFVF(D3DFVF_XYZRHW | D3DFVF_TEX1, m_layout));
    Stage0()[D3DTSS_TEXCOORDINDEX] = D3DTSS_TCI_CAMERASPACENORMAL;
    // The transform flags still hold 9, yet the pre-transformed layout gives a count of 0 and
    // falls back to the vertex's own set.
    key = Key();
    EXPECT_EQ(key.stages[0].transformCount, 0);
    EXPECT_EQ(key.stages[0].coordSource, FixedFunctionKey::kFromSet);
}

TEST_F(FixedFunctionKeys, CameraSpacePositionsFeedTheTextureMatrix) {
    Stage0()[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT2;
    Stage0()[D3DTSS_TEXCOORDINDEX] = D3DTSS_TCI_CAMERASPACEPOSITION;
    const FixedFunctionKey key = Key();
    EXPECT_EQ(key.stages[0].coordSource, FixedFunctionKey::kCameraPosition);
    // The text is matched exactly, so a change of names or spacing in the generator has to be made
    // here too.
    EXPECT_NE(VertexSource(key).find("uTextureMatrix0 * vec4(eye.xyz, 1.0)"), std::string::npos);
}

TEST_F(FixedFunctionKeys, EveryKeyGivesSourcesWithTheirInputs) {
    // Each state set here accounts for a piece of text sought below: the blend for mix, the count
    // for the matrix uniform, the camera normal for N, and the point states for gl_PointSize and
    // gl_PointCoord.
    Stage0()[D3DTSS_COLOROP] = D3DTOP_BLENDTEXTUREALPHA;
    Stage0()[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT3;
    Stage0()[D3DTSS_TEXCOORDINDEX] = D3DTSS_TCI_CAMERASPACENORMAL;
    m_state.renderStates[D3DRS_POINTSPRITEENABLE] = 1;
    m_state.renderStates[D3DRS_POINTSCALEENABLE] = 1;
    const FixedFunctionKey key = Key(D3DPT_POINTLIST);
    const std::string vertex = VertexSource(key), fragment = FragmentSource(key);
    EXPECT_NE(vertex.find("uniform mat4 uTextureMatrix0;"), std::string::npos);
    EXPECT_NE(vertex.find("gl_PointSize"), std::string::npos);
    EXPECT_NE(vertex.find("vec3 N = uNormalMatrix * aNormal;"), std::string::npos);
    EXPECT_NE(fragment.find("gl_PointCoord"), std::string::npos);
    EXPECT_NE(fragment.find("mix("), std::string::npos);
    // A triangle key sizes nothing.
    EXPECT_EQ(VertexSource(Key()).find("gl_PointSize"), std::string::npos);
}

}  // namespace
