// The sample textures of the game tree's data archive, found by the engine's
// texture reader through the game's mounts at the low texture resolution.
#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "platform/d3d9/BackEnd.h"
#include "platform/win32/Window.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile());
}

TEST(GameTreeTextures, TheLowResolutionCrateIsReadFromTheDataArchive) {
    QNTest::TempDir folder;
    QN::CloseLogFile();
    QN::InitLog((folder.Path() / "test.log").c_str(), 0);
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    files->EnableDataPrefixStripping();
    files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = "GameTreeTextures";
    Win32::RegisterClass(windowClass);
    Win32::HWND window = Win32::CreateWindow("GameTreeTextures", "Textures", 0, 0, 0, 64, 48);
    RwD3D9SetDirect3DCreate(CreateRecording);
    QNRw::SEngineSettings settings;
    settings.window = window;
    settings.width = 64;
    settings.height = 48;
    settings.depth = 32;
    settings.textureResolution = 2;
    QNRw::IEngine* engine = QNRw::CreateEngine(settings);
    ASSERT_NE(engine, nullptr);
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
    engine->Release();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    Win32::DestroyWindow(window);
    QN::CFileSystemMgr::DestroyInstance();
    QN::CloseLogFile();
}

}  // namespace
