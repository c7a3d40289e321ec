// The placement preview drawn on the OpenGL back end: a preview of the crate
// just in front of the crate itself takes the invalid-position colours when
// its place is refused.
#include "render/core/RwFrame.h"
#include "render/ext/tools/RpClumpRenderable.h"
#include "render/world/objects/RpClump.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/sceneview/SceneView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using QNTest::Image;

// The first frame of the crate with its preview in `mode` over it.
Image RunPreview(uint32_t mode) {
    QNTest::TempDir frames;
    setenv("QN_D3D9_BACKEND", "opengl", 1);
    setenv("QN_D3D9_FRAME_DUMP", frames.Path().c_str(), 1);
    QNSceneView::SSceneArgs args;
    std::string error;
    EXPECT_TRUE(QNSceneView::ParseSceneArgs(
        {"--force-ffp", "--data", (QNTest::GameDir() / "base" / "data.qna").string(), "--size", "320x240",
         "Crate@0,1,0"},
        args, error))
        << error;
    std::unique_ptr<ERwTools::CRpClumpRenderable> preview;
    QNSceneView::SSceneHooks hooks;
    hooks.loaded = [&preview, mode](RpWorld* world, const std::vector<RpClump*>& clumps) {
        ASSERT_EQ(clumps.size(), 1u);
        preview = std::make_unique<ERwTools::CRpClumpRenderable>();
        preview->SetClump(clumps[0], 0);
        // A hair towards the camera, so that the preview wins the depth test.
        preview->SetPosition(0, 1, -0.02f);
        preview->SetWorld(world);
        preview->SetMode(mode);
    };
    hooks.closing = [&preview] { preview.reset(); };
    ERwTools::SetRenderableDisplay({[](uint8_t modulate[4], uint8_t emissive[4]) {
                                        const uint8_t m[4] = {255, 0, 0, 255};
                                        const uint8_t e[4] = {64, 0, 0, 0};
                                        std::memcpy(modulate, m, 4);
                                        std::memcpy(emissive, e, 4);
                                        return true;
                                    },
                                    nullptr});
    const int result = QNSceneView::RunSceneView(args, hooks);
    ERwTools::SetRenderableDisplay({});
    unsetenv("QN_D3D9_FRAME_DUMP");
    unsetenv("QN_D3D9_BACKEND");
    EXPECT_EQ(result, 0);
    Image image;
    const std::filesystem::path first = frames.Path() / "frame_000000.png";
    EXPECT_TRUE(QNTest::ReadPng(first, image)) << first;
    return image;
}

TEST(ClumpRenderableOpenGl, ARefusedPlaceTintsThePreviewTowardsTheInvalidColours) {
    const Image shown = RunPreview(1);
    const Image refused = RunPreview(2);
    ASSERT_EQ(shown.width, 320u);
    ASSERT_EQ(refused.width, 320u);
    ASSERT_EQ(shown.height, refused.height);
    // Where the crate stands, the refused preview has lost its green and blue
    // and kept (or, by the emissive red, gained) its red; elsewhere nothing changed.
    int changed = 0;
    int redder = 0;
    for (uint32_t y = 0; y < shown.height; ++y)
        for (uint32_t x = 0; x < shown.width; ++x) {
            const uint8_t* a = shown.At(x, y);
            const uint8_t* b = refused.At(x, y);
            if (std::memcmp(a, b, 3) == 0)
                continue;
            ++changed;
            redder += b[0] + 2 >= a[0] && b[1] < a[1] && b[2] <= a[2];
        }
    EXPECT_GT(changed, 500) << "pixels of the crate";
    EXPECT_GT(redder, changed * 9 / 10) << "of " << changed;
    EXPECT_EQ(std::memcmp(shown.At(4, 4), refused.At(4, 4), 3), 0);
}

}  // namespace
