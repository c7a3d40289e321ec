// The sound object as the framework hands it the game: the ambient types it
// publishes serve the game's environment, the ambient sounds ask the
// framework for the weather, and a loaded save's music is checked before it
// plays.
#include "GreenvaleGame.h"
#include "Main/Framework/Main.h"
#include "Main/Services/SoundSystemService.h"
#include "NullServices.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "media/SoESound.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class CWeather : public Framework::IAmbientSoundInfo {
public:
    int GetAmbientSoundCount() override { return state; }
    int state = 0;
};

class CGameLogicService : public Framework::IGameLogicService {
public:
    void* GetGameLogic() override { return logic; }
    GGL::IGLGameLogic* logic = nullptr;
};

class SoundSystemService : public QNTest::GreenvaleGame {
protected:
    // The sound object as the framework starts it.
    void MakeSound() {
        // No device is needed: the null output mixes into nothing.
        setenv("ALSOFT_DRIVERS", "null", 0);
        m_sound = Framework::CSoundService().CreateSoundManager({});
        ASSERT_NE(m_sound, nullptr);
        ASSERT_TRUE(m_sound->LoadDescription("Data\\Config\\Sounds.xml"));
        m_sound->Start();
    }
    // Each ambient type's name with its id in the published table.
    static std::vector<std::string> AmbientTypes() {
        std::vector<std::string> names;
        const QN::IIDManager* table = EGL::GetIDTable(EGL::EIDTable::AmbientSounds);
        for (uint32_t id = 1; table != nullptr && id < table->GetCount(); ++id)
            names.push_back(std::to_string(id) + " " + table->GetNameByID(id));
        return names;
    }
    std::string LogText() {
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(m_dir.Path() / "test.log");
        QN::InitLog((m_dir.Path() / "test.log").c_str(), 0);
        return text;
    }

    std::unique_ptr<Framework::ISoundSystem> m_sound;
};

TEST_F(SoundSystemService, TheGameTakesTheSoundObjectsAmbientTypesWithTheSameIds) {
    ASSERT_NE(Start(), nullptr);
    const std::vector<std::string> ownTypes = AmbientTypes();
    End();
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::AmbientSounds), nullptr);
    EXPECT_EQ(ownTypes, (std::vector<std::string>{"1 AmbientRiver", "2 AmbientForest"}));

    MakeSound();
    const QN::IIDManager* published = EGL::GetIDTable(EGL::EIDTable::AmbientSounds);
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(ESnd::GetSoundManager()->GetAmbientInfo(), nullptr);
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::AmbientSounds), published);
    EXPECT_EQ(AmbientTypes(), ownTypes);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    End();
    // The table lives with the sound object, from game to game.
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::AmbientSounds), published);
    m_sound.reset();
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::AmbientSounds), nullptr);
    EXPECT_EQ(EGL::GetIDTable(EGL::EIDTable::Sounds), nullptr);
}

TEST_F(SoundSystemService, TheAmbientSoundsAskTheFrameworkForTheWeatherWhileAGameRuns) {
    MakeSound();
    ASSERT_NE(Start(), nullptr);
    CWeather weather;
    m_sound->SetGameLogic(m_logic, &weather);
    ESnd::IAmbientSoundInfo* info = ESnd::GetSoundManager()->GetAmbientInfo();
    ASSERT_NE(info, nullptr);
    for (int state : {0, 1, 2}) {
        weather.state = state;
        EXPECT_EQ(info->GetWeatherState(), state);
    }
    m_sound->SetGameLogic(nullptr, nullptr);
    EXPECT_EQ(ESnd::GetSoundManager()->GetAmbientInfo(), nullptr);
    // A game without the framework's info has no ambient info either.
    m_sound->SetGameLogic(m_logic, nullptr);
    EXPECT_EQ(ESnd::GetSoundManager()->GetAmbientInfo(), nullptr);
}

// The framework answers the weather state minus 1: dry 0, rain 1, snow 2.
TEST_F(SoundSystemService, TheFrameworkAnswersTheWeatherOfTheRunningGame) {
    Framework::CNullServices nulls;
    Framework::CMainServices services = nulls.Services();
    CGameLogicService logic;
    services.gameLogic = &logic;
    Framework::CMain main([] { return true; }, services);
    EXPECT_EQ(main.GetAmbientSoundCount(), 0);
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    logic.logic = m_logic;
    for (int32_t state : {1, 2, 3}) {
        m_logic->GetWeatherHandler()->SetWeatherState(state);
        EXPECT_EQ(main.GetAmbientSoundCount(), state - 1);
    }
}

TEST_F(SoundSystemService, ASavedMusicOutsideTheDataIsRefusedAndLogged) {
    MakeSound();
    Framework::IGameSound* game = m_sound->GetGameSound();
    ASSERT_NE(game, nullptr);
    for (const char* path : {"C:\\music\\theme.wav", "\\music\\theme.wav", "music\\..\\..\\theme.wav", "/etc/passwd"})
        game->RestoreMusic(path, 100);
    game->RestoreMusic("music\\Greenvale_Morning.wav", 100);
    game->RestoreMusic("", 0);
    const std::string log = LogText();
    size_t refused = 0;
    for (size_t at = log.find("lies outside the data and is not played"); at != std::string::npos;
         at = log.find("lies outside the data and is not played", at + 1))
        ++refused;
    EXPECT_EQ(refused, 4u) << log;
    // A data path is tried; the test's data has no music.
    EXPECT_NE(log.find("The saved music \"music\\Greenvale_Morning.wav\" cannot be played."), std::string::npos)
        << log;
    EXPECT_STREQ(ESnd::GetSoundManager()->GetMusic()->GetLoopedMusic(), "");
}

}  // namespace
