// The sound object the environment gets reaches the game: the modes drive it
// per frame, hand it to the game logic as its sound sink and tell it their
// local player.
#include "GameModeFakes.h"

#include "Main/Framework/EngineStartRecord.h"
#include "Main/GameModes/GameModeProvider.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "core/ErrorReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace GameModeTest;

// The sound sink word the last game logic was made with.
QN::IPostEvent* g_soundSink = nullptr;

// Notes the sink word of the init data and then lets CFakeGameLogic build the logic, so a test can
// compare the pointer once Start has made the logic.
GGL::IGLGameLogic* CreateRecordingSink(const GGL::SGameLogicInitData& init) {
    g_soundSink = init.gameModeWord;
    return CFakeGameLogic::Create(init);
}

class CSoundSink : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent&) override {}
};

// One object plays both roles: GetGameSound answers itself, so what the test passes to
// InitEnvironment is also what the mode drives. The two Update overloads differ only in their
// parameter: the float one counts frames, the double one does nothing.
class CRecordingSound : public Framework::ISoundSystem, public Framework::IGameSound {
public:
    bool LoadDescription(const char*) override { return true; }
    void Start() override {}
    void RegisterTables(EScr::CLuaState*) override {}
    void Update(double) override {}
    void SetGameLogic(void*, Framework::IAmbientSoundInfo*) override {}
    Framework::IGameSound* GetGameSound() override { return this; }

    void SetListener(const float*, const float*, const float*) override { ++listenerCalls; }
    void Update(float) override { ++frames; }
    QN::IPostEvent* GetEventSink() override { return &sink; }
    void SetLocalPlayer(int32_t player) override { localPlayer = player; }

    CSoundSink sink;
    int32_t localPlayer = 0;
    int frames = 0;
    int listenerCalls = 0;
};

class GameModeSound : public ::testing::Test {
protected:
    void SetUp() override {
        QN::SetErrorReportsSuppressed(true);
        // The call list and the sink word outlive a test, so each test starts by clearing them.
        Calls().clear();
        g_soundSink = nullptr;
    }
    // The record only points at the fixture's options, so it must not be used after the fixture is
    // gone.
    Framework::CGameStartRecord StartRecord() {
        options.startMap.mapName = "TestMap";
        Framework::CGameStartRecord record;
        record.options = &options;
        record.mapFolder = "Maps\\Test";
        return record;
    }

    CFakeWorld world;
    Framework::CStartOptions options;
};

TEST_F(GameModeSound, TheEnvironmentsSoundBecomesTheLogicsSinkWithTheLocalPlayer) {
    Framework::CGameModeServices services = world.Services();
    // With no sound in the services, a sink that reaches the logic comes from the object given to
    // InitEnvironment.
    services.sound = nullptr;
    Framework::CGameModeProvider provider(services, {&CreateRecordingSink, &CFakeGameLogic::GetEngine, false});
    CRecordingSound sound;
    ASSERT_TRUE(provider.InitEnvironment({}, &sound, nullptr));
    std::unique_ptr<Framework::IGameMode> mode = provider.CreateSinglePlayerMode(world.callbacks);
    ASSERT_TRUE(mode->Start(StartRecord()));
    EXPECT_EQ(g_soundSink, &sound.sink);
    // The field starts at 0, so 1 shows that the mode did call SetLocalPlayer.
    EXPECT_EQ(sound.localPlayer, 1);
    mode->Update();
    // A lower bound, so the test does not fix how many sound updates one Update of the mode makes.
    EXPECT_GE(sound.frames, 1);
}

TEST_F(GameModeSound, WithoutASoundTheLogicHasNoSink) {
    Framework::CGameModeServices services = world.Services();
    services.sound = nullptr;
    Framework::CGameModeProvider provider(services, {&CreateRecordingSink, &CFakeGameLogic::GetEngine, false});
    ASSERT_TRUE(provider.InitEnvironment({}, nullptr, nullptr));
    std::unique_ptr<Framework::IGameMode> mode = provider.CreateSinglePlayerMode(world.callbacks);
    ASSERT_TRUE(mode->Start(StartRecord()));
    EXPECT_EQ(g_soundSink, nullptr);
}

}  // namespace
