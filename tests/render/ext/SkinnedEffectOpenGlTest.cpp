// The puppet halfway through its wave, drawn by the scene viewer on the
// OpenGL back end with a device that offers vertex shaders: skinned by the
// skinned-object effect's vertex shader on the vertex-shader pipeline, it
// looks as it does skinned on the processor on the fixed-function pipeline.
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Effects.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/sceneview/SceneView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using QNTest::Image;

const uint8_t Clear[3] = {64, 80, 112};

D3D9::IDirect3D9* ShaderDirect3D(D3D9::UINT sdkVersion) {
    if (sdkVersion != D3D9::D3D_SDK_VERSION)
        return nullptr;
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    D3D9::OfferShaders(profile.caps);
    return D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, profile);
}

// The first frame of the waving puppet, and the run's log.
Image RunPuppet(bool forceFixedFunction, std::string& log) {
    QNTest::TempDir frames;
    setenv("QN_D3D9_FRAME_DUMP", frames.Path().c_str(), 1);
    RwD3D9SetDirect3DCreate(ShaderDirect3D);
    QNRw::SetForceFFP(forceFixedFunction);
    const std::filesystem::path logFile = frames.Path() / "log.txt";
    const std::vector<std::string> args = {
        "--data", (QNTest::GameDir() / "base" / "data.qna").string(), "--size", "160x200", "--clear", "64,80,112",
        "--eye", "0,1,-1.6", "--look", "0,0.9,0.5", "--log", logFile.string(), "Puppet@0,0,0.5:Puppet_Wave+50%"};
    const int result = QNSceneView::SceneViewMain(args);
    QNRw::SetForceFFP(false);
    RwD3D9SetDirect3DCreate(nullptr);
    unsetenv("QN_D3D9_FRAME_DUMP");
    EXPECT_EQ(result, 0);
    log = QNTest::ReadFile(logFile);
    Image image;
    const std::filesystem::path first = frames.Path() / "frame_000000.png";
    EXPECT_TRUE(QNTest::ReadPng(first, image)) << first;
    return image;
}

bool IsClear(const uint8_t* p) {
    return p[0] == Clear[0] && p[1] == Clear[1] && p[2] == Clear[2];
}

TEST(SkinnedEffectOpenGl, TheShaderSkinnedPuppetMatchesTheProcessorSkinnedOne) {
    std::string fixedLog, shaderLog;
    const Image fixed = RunPuppet(true, fixedLog);
    const Image shaded = RunPuppet(false, shaderLog);
    EXPECT_NE(fixedLog.find("Using FFP effect pipeline, because ForceFFP is set."), std::string::npos) << fixedLog;
    EXPECT_NE(shaderLog.find("Using VS effect pipeline."), std::string::npos) << shaderLog;
    ASSERT_EQ(fixed.width, 160u);
    ASSERT_EQ(shaded.width, fixed.width);
    ASSERT_EQ(shaded.height, fixed.height);

    // The puppet covers a good part of the frame; its pixels differ little,
    // and only a few (along its edges) differ more. (In its bind pose the
    // arms alone part hundreds of pixels.)
    int covered = 0, apart = 0, largest = 0;
    for (uint32_t y = 0; y < fixed.height; ++y) {
        for (uint32_t x = 0; x < fixed.width; ++x) {
            const uint8_t* a = fixed.At(x, y);
            const uint8_t* b = shaded.At(x, y);
            covered += !IsClear(a);
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(int(a[c]) - int(b[c])));
            apart += difference > 8;
            if (IsClear(a) == IsClear(b))
                largest = std::max(largest, difference);
        }
    }
    EXPECT_GT(covered, 2000);
    EXPECT_LE(apart, covered / 200) << "of " << covered << " covered pixels";
    EXPECT_LE(largest, 4);
}

}  // namespace
