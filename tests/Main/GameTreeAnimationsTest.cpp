// The animations of the game tree's data archive: their ".anm" files give the
// game logic the lengths it plays them for, and the engine's animation reader
// finds the durations that the header reader answers.
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "display/AnimationLengths.h"
#include "platform/d3d9/BackEnd.h"
#include "platform/win32/Window.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"
#include "render/world/anim/RtAnim.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile());
}

// The lengths in turns of 100 ms that the game logic has played these for.
const struct {
    const char* name;
    int32_t turns;
} Lengths[] = {
    {"PU_Traveller_Walk", 8}, {"PU_Traveller_Idle", 12}, {"PU_Traveller_Look", 15}, {"PU_Traveller_Sleep", 20},
    {"XD_Beacon_Burn", 10},   {"XD_Beacon_Flicker002", 6}, {"XD_Beacon_Embers", 30},  {"PU_Serf_Idle", 12},
    {"PU_Serf_Walk", 8},      {"PU_Farmer_Idle", 14},    {"PU_Farmer_Walk", 8},     {"PU_Soldier_Idle1", 15},
    {"PU_Soldier_Idle2", 20}, {"PU_Soldier_LookAround", 25}, {"PU_Serf_Hack", 10},   {"PU_Serf_Run", 10},
};

class GameTreeAnimations : public testing::Test {
protected:
    void SetUp() override {
        QN::CloseLogFile();
        QN::InitLog((m_folder.Path() / "test.log").c_str(), 0);
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
        files->EnableDataPrefixStripping();
        files->AddArchive((std::string(QN_TEST_GAME_DIR) + "/base/data.qna").c_str(), false);
        for (const auto& [name, turns] : Lengths)
            m_ids->AddID(name, 0);
    }
    void TearDown() override {
        QN::CFileSystemMgr::DestroyInstance();
        QN::CloseLogFile();
    }

    QNTest::TempDir m_folder;
    QN::TReleasePtr<QN::CIDManagerEx> m_ids{QN::CIDManagerEx::Create()};
};

TEST_F(GameTreeAnimations, TheFilesGiveTheLogicItsLengthsInTurns) {
    ED::CAnimationLengths lengths(m_ids.get());
    for (const auto& [name, turns] : Lengths) {
        // As the animation databases turn the display's seconds into turns.
        const float seconds = lengths.GetSeconds(m_ids->GetIDByName(name));
        EXPECT_EQ(static_cast<int32_t>(std::trunc(seconds * 1000.0f / 100.0f)), turns) << name;
    }
}

TEST_F(GameTreeAnimations, TheEnginesReaderFindsTheSameDurations) {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = "GameTreeAnimations";
    Win32::RegisterClass(windowClass);
    Win32::HWND window = Win32::CreateWindow("GameTreeAnimations", "Animations", 0, 0, 0, 64, 48);
    RwD3D9SetDirect3DCreate(CreateRecording);
    QNRw::SEngineSettings settings;
    settings.window = window;
    settings.width = 64;
    settings.height = 48;
    settings.depth = 32;
    QNRw::IEngine* engine = QNRw::CreateEngine(settings);
    ASSERT_NE(engine, nullptr);
    ED::CAnimationLengths lengths(m_ids.get());
    for (const auto& [name, turns] : Lengths) {
        RtAnimAnimation* animation =
            RtAnimAnimationRead((std::string("Data\\Graphics\\Animations\\") + name + ".anm").c_str());
        EXPECT_EQ(animation != nullptr, turns > 0) << name;
        if (animation) {
            EXPECT_EQ(animation->duration, lengths.GetSeconds(m_ids->GetIDByName(name))) << name;
            RtAnimAnimationDestroy(animation);
        }
    }
    engine->Release();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    Win32::DestroyWindow(window);
}

}  // namespace
