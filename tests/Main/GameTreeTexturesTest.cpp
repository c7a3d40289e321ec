// The sample textures of the game tree's data archive, found by the engine's
// texture reader through the game's mounts at the low texture resolution, and
// those Greenvale's display and GUI ask for.
#include "Main/GameTreeMount.h"
#include "Main/TestEngine.h"
#include "core/FileSystemMgr.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"

#include <gtest/gtest.h>

namespace {

TEST(GameTreeTextures, TheLowResolutionCrateIsReadFromTheDataArchive) {
    QNTest::CGameTreeMount mount;
    QNTest::CTestEngine engine(D3D9::BackEnd::Recording, 64, 48);
    QNRw::SEngineSettings settings;
    settings.textureResolution = 2;
    ASSERT_TRUE(engine.Start(settings));
    RwTexture* crate = RwTextureRead("crate", nullptr);
    ASSERT_NE(crate, nullptr);
    // The low folder holds the crate at a quarter of its 64 pixels.
    EXPECT_EQ(crate->raster->width, 16);
    EXPECT_STREQ(crate->name, "crate");
    RwTexture* wave = RwTextureRead("Water/ShoreWave", nullptr);
    EXPECT_NE(wave, nullptr);
    if (wave)
        RwTextureDestroy(wave);
    RwTextureDestroy(crate);
}

// The puffs of the smoke and dust models, and the emblem of the market's worker.
TEST(GameTreeTextures, TheSmokePuffAndTheTradersEmblemAreThere) {
    QNTest::CGameTreeMount mount;
    QNTest::CTestEngine engine(D3D9::BackEnd::Recording, 64, 48);
    ASSERT_TRUE(engine.Start());
    RwTexture* smoke = RwTextureRead("smoke", nullptr);
    EXPECT_NE(smoke, nullptr);
    if (smoke)
        RwTextureDestroy(smoke);
    EXPECT_TRUE(QN::IFileSystem::Exists(*QN::CFileSystemMgr::Instance(), "graphics\\textures\\gui\\MO_PU_Trader.png"));
}

}  // namespace
