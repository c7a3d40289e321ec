/*
 * Checks that the subtitle drawer asks for its font when it is built, puts each line it draws into
 * one frame of the current renderer, and returns quietly when there is no renderer.
 */
#include "gui/engine/SubTitleDrawer.h"

#include "gui/engine/FontManager.h"
#include "gui/engine/Renderer.h"

#include <gtest/gtest.h>

namespace {

// A GUI renderer without camera that counts its 2D frames.
class CountingRenderer final : public EGUIX::CRenderer {
public:
    // Answering true lets the drawer go on as if a camera were there.
    bool BeginFrame() override {
        ++begun;
        return true;
    }
    void EndFrame() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

TEST(SubTitleDrawer, DrawsEachLineInAGuiFrameInTheSubTitleFont) {
    EGUIX::CFontManager::Create();
    {
        // Building a renderer makes it the current one. The inner scope ends it and the drawer
        // before the font manager is destroyed.
        CountingRenderer renderer;
        ASSERT_EQ(EGUIX::GetRenderer(), &renderer);
        EGUIX::CSubTitleDrawer drawer;
        // Finding makes no id, so a result other than 0 shows that the drawer's constructor asked
        // for the font.
        EXPECT_NE(EGUIX::FindResourceID(EGUIX::CFontManager::GetInstance(), "data\\menu\\fonts\\medium11bold.met"),
                  0u);
        drawer.Draw("First words ");
        EXPECT_EQ(renderer.begun, 1);
        EXPECT_EQ(renderer.ended, 1);
        drawer.Draw("third ");
        EXPECT_EQ(renderer.begun, 2);
        EXPECT_EQ(renderer.ended, 2);
    }
    EGUIX::CFontManager::Destroy();
}

TEST(SubTitleDrawer, DrawsNothingWithoutARenderer) {
    ASSERT_EQ(EGUIX::GetRenderer(), nullptr);
    EGUIX::CSubTitleDrawer drawer;
    drawer.Draw("line");
}

}  // namespace
