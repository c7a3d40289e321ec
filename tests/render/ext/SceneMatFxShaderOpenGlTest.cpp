// The scene viewer on the shader path: the OpenGL back end offers shaders, so
// without --force-ffp the effects take the vertex-shader pipeline. The
// material-effect crates (bump map, sphere environment map, both) match their
// golden picture, and with --force-ffp they are drawn on the fixed-function path.
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/sceneview/SceneView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using QNTest::Image;

// The first frame of the crates, and the run's log.
Image RunCrates(bool forceFFP, std::string& log) {
    QNTest::TempDir frames;
    setenv("QN_D3D9_BACKEND", "opengl", 1);
    setenv("QN_D3D9_FRAME_DUMP", frames.Path().c_str(), 1);
    const std::filesystem::path logFile = frames.Path() / "log.txt";
    std::vector<std::string> args = {"--data", (QNTest::GameDir() / "base" / "data.qna").string(),
                                     "--size", "320x240", "--log", logFile.string(), "--eye", "0,1.4,-3.2",
                                     "--look", "0,0.4,0", "CrateBump@-1.1,0,0,-25", "CrateEnvSphere@0,0,0,-25",
                                     "CrateBumpEnv@1.1,0,0,-25"};
    if (forceFFP)
        args.insert(args.begin(), "--force-ffp");
    const int result = QNSceneView::SceneViewMain(args);
    unsetenv("QN_D3D9_FRAME_DUMP");
    unsetenv("QN_D3D9_BACKEND");
    EXPECT_EQ(result, 0);
    log = QNTest::ReadFile(logFile);
    Image image;
    const std::filesystem::path first = frames.Path() / "frame_000000.png";
    EXPECT_TRUE(QNTest::ReadPng(first, image)) << first;
    return image;
}

TEST(SceneMatFxShaderOpenGl, TheMaterialEffectCratesOnTheShaderPathMatchTheirGolden) {
    std::string shaderLog, fixedLog;
    const Image shaded = RunCrates(false, shaderLog);
    const Image fixed = RunCrates(true, fixedLog);
    EXPECT_NE(shaderLog.find("Using VS effect pipeline."), std::string::npos) << shaderLog;
    EXPECT_NE(fixedLog.find("Using FFP effect pipeline, because ForceFFP is set."), std::string::npos) << fixedLog;
    EXPECT_EQ(shaderLog.find("shader"), std::string::npos) << "no shader was refused:\n" << shaderLog;
    ASSERT_EQ(shaded.width, 320u);
    ASSERT_EQ(shaded.height, 240u);

    const std::filesystem::path golden = QNTest::TestDataDir() / "render" / "ext" / "scene_matfx_shaders.png";
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, shaded));
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(shaded, expected, 2, "SceneMatFxShaders"));
}

}  // namespace
