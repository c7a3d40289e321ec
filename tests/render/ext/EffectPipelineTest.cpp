// The caps test that chooses the vertex-shader effect pipeline.
#include "platform/devices/d3d9/D3D9.h"
#include "render/ext/EffectPipeline.h"

#include <gtest/gtest.h>

namespace {

struct CapsCase {
    const char* name;
    uint32_t vertexShader;
    uint32_t pixelShader;
    uint32_t constants;
    bool usable;
};

class CanUseVSEffectPipeline : public testing::TestWithParam<CapsCase> {};

// A version token holds 0xFFFE for vertex or 0xFFFF for pixel shaders in its high word, then the
// major and minor bytes: 0xFFFE0101 is vertex shader 1.1 and 0xFFFF0300 is pixel shader 3.0.
TEST_P(CanUseVSEffectPipeline, NeedsShaders11And192Constants) {
    const CapsCase& row = GetParam();
    D3D9::D3DCAPS9 caps{};
    caps.VertexShaderVersion = row.vertexShader;
    caps.PixelShaderVersion = row.pixelShader;
    caps.MaxVertexShaderConst = row.constants;
    EXPECT_EQ(QNRw::CanUseVSEffectPipeline(&caps), row.usable);
}

// Each failing row misses one requirement and meets the other two, so a wrong result points at a
// single comparison: 191 is one constant short, and 0xFFFF0100 is pixel shader 1.0.
INSTANTIATE_TEST_SUITE_P(Rows, CanUseVSEffectPipeline,
                         testing::Values(CapsCase{"Exactly", 0xFFFE0101, 0xFFFF0101, 192, true},
                                         CapsCase{"Newer", 0xFFFE0300, 0xFFFF0300, 256, true},
                                         CapsCase{"TooFewConstants", 0xFFFE0101, 0xFFFF0101, 191, false},
                                         CapsCase{"PixelShader10", 0xFFFE0101, 0xFFFF0100, 256, false},
                                         CapsCase{"NoVertexShader", 0xFFFE0000, 0xFFFF0101, 256, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanUseVSEffectPipelineNull, IsFalseWithoutCaps) {
    EXPECT_FALSE(QNRw::CanUseVSEffectPipeline(nullptr));
}

}  // namespace
