/*
 * Checks what the framework writes to the options database when it saves display and sound
 * options. A fake database in memory takes the place of the framework parts and a fake engine
 * supplies the video modes, so each test sets stored values, builds a CMain on those services,
 * calls one save method and compares the maps. The fake engine is reached through a global
 * pointer, which is set before each test and cleared after it.
 */
#include "Main/FakeRwEngine.h"
#include "Main/Framework/Main.h"
#include "Main/Framework/VideoModes.h"
#include "Main/Services/NullFrameworkParts.h"
#include "NullServices.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using QNTest::CFakeRwEngine;

// An options database in two maps; counts the saves.
class CFakeOptions : public Framework::CNullFrameworkParts {
public:
    std::map<std::string, int32_t> numbers;
    std::map<std::string, std::string> texts;
    Framework::CSoundOptions sound;
    // Tells a completed saving from one that wrote keys but stopped before SaveOptions.
    int saves = 0;

    void SaveOptions(const char*) override { ++saves; }
    // A missing key returns false and leaves the caller's value as it was, so the caller's own
    // default stands.
    bool ReadOptionInt(const char* key, int32_t& value) override {
        auto it = numbers.find(key);
        if (it == numbers.end())
            return false;
        value = it->second;
        return true;
    }
    void WriteOptionInt(const char* key, int32_t value) override { numbers[key] = value; }
    bool ReadOptionString(const char* key, std::string& value) override {
        auto it = texts.find(key);
        if (it == texts.end())
            return false;
        value = it->second;
        return true;
    }
    void WriteOptionString(const char* key, const std::string& value) override { texts[key] = value; }
    Framework::CSoundOptions ReadSoundOptions() override { return sound; }
};

class MainOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two usable modes, so that a kept resolution (1280 x 1024) can be told from the
        // replacement (1024 x 768).
        m_engine.adapters = {{"A", {CFakeRwEngine::Mode(1024, 768, 32), CFakeRwEngine::Mode(1280, 1024, 32)}, 0}};
        Framework::SetVideoModeEngine(&m_engine);
        m_services = m_nulls.Services();
        // Must follow the assignment above, which would otherwise put the null parts back.
        m_services.parts = &m_options;
    }
    // The global pointer must not outlive m_engine, which is destroyed with the fixture.
    void TearDown() override { Framework::SetVideoModeEngine(nullptr); }

    CFakeRwEngine m_engine;
    Framework::CNullServices m_nulls;
    CFakeOptions m_options;
    Framework::CMainServices m_services;
};

TEST_F(MainOptionsTest, DisplayOptionsKeepAUsableResolutionAndReplaceOthers) {
    struct Case {
        const char* stored;
        const char* saved;
    };
    // A mode the engine offers is kept as stored; one it lacks and an empty text both become 1024
    // x 768 x 32.
    const Case cases[] = {{"1280 x 1024 x 32", "1280 x 1024 x 32"},
                          {"1600 x 1200 x 32", "1024 x 768 x 32"},
                          {"", "1024 x 768 x 32"}};
    Framework::CMain main([] { return true; }, m_services);
    // One CMain serves all cases, so each saving has to read the stored text anew.
    for (const Case& c : cases) {
        m_options.texts["Config\\Display\\Resolution"] = c.stored;
        m_options.saves = 0;
        main.SaveDisplayOptions();
        EXPECT_EQ(m_options.texts["Config\\Display\\Resolution"], c.saved) << c.stored;
        EXPECT_EQ(m_options.saves, 1);
    }
    for (const char* key : {"Config\\Display\\IceReflections", "Config\\Display\\TerrainDetail",
                            "Config\\Display\\ShadowMapSize", "Config\\Display\\Occlusion",
                            "Config\\Display\\Ornamental"})
        EXPECT_EQ(m_options.numbers.count(key), 1u) << key;
}

TEST_F(MainOptionsTest, NoUsableModeOnlyFailsTheSaving) {
    // The only mode left is 800 x 600, which does not count as usable.
    m_engine.adapters[0].modes = {CFakeRwEngine::Mode(800, 600, 32)};
    Framework::SetVideoModeEngine(&m_engine);
    Framework::CMain main([] { return true; }, m_services);
    EXPECT_THROW(main.SaveDisplayOptions(), QN::CException);
    // The exception must come before SaveOptions is reached, so nothing is stored.
    EXPECT_EQ(m_options.saves, 0);
    // A stored usable text is not needed for the sound options.
    main.SaveSoundOptions();
    EXPECT_EQ(m_options.saves, 1);
}

TEST_F(MainOptionsTest, SoundOptionsAsFlagsAndPercent) {
    // Any value other than zero is a set flag and is written back as 1; the two flags with no
    // entry come out as 0.
    m_options.numbers["Config\\Sound\\EAXEnabled"] = 5;
    // As a float, 0.29 lies slightly below 0.29, so cutting off the exact product with 100 would
    // give 28. The expected 29 guards against that.
    m_options.sound.main = 0.29f;
    m_options.sound.music = 0.5f;
    m_options.sound.effects = 1.0f;
    m_options.sound.voice = 0.0f;
    m_options.sound.feedback = 0.75f;
    Framework::CMain main([] { return true; }, m_services);
    main.SaveSoundOptions();
    const std::map<std::string, int32_t> expected = {
        {"Config\\Sound\\EAXEnabled", 1},        {"Config\\Sound\\Hardware3dSoundEnabled", 0},
        {"Config\\Sound\\LowQualityEnabled", 0}, {"Config\\Sound\\MusicVolume", 50},
        {"Config\\Sound\\MainVolume", 29},       {"Config\\Sound\\SoundEffectVolume", 100},
        {"Config\\Sound\\VoiceVolume", 0},       {"Config\\Sound\\FeedbackVolume", 75},
    };
    // Compares the whole map, so a key written in addition fails as well.
    EXPECT_EQ(m_options.numbers, expected);
    EXPECT_EQ(m_options.saves, 1);
}

}  // namespace
