#pragma once

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/EntitiesSound.h"
#include "media/SoESound.h"
#include "support/TempDir.h"
#include "tests/platform/devices/mss/ToneImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MediaTest {

// Sound ids of the fixture's table, in the order they are entered.
enum SoundId : int32_t {
    Long = 1,     // 30 s of PCM tone: plays through any test
    Long3D = 2,   // the same in IMA ADPCM
    Short = 3,    // 0.15 s
    Junk = 4,     // bytes that are no WAV
    Missing = 5,  // no file
    SoundCount = 6,
};

// The world's sound view with one explored rectangle for one player.
class CFakeWorldSounds : public EGL::IEntitiesSound {
public:
    std::unique_ptr<EGL::IEntitySoundIterator> CreateAmbientSoundIterator() override { return nullptr; }
    EGL::IEntitySound* GetEntitySound(uint32_t) override { return nullptr; }
    bool IsExplored(const EGL::C2DVector& position, int32_t player) override {
        return player == explorer && position.x >= 0.0f && position.x < 1000.0f && position.y >= 0.0f &&
               position.y < 1000.0f;
    }

    int32_t explorer = 1;
};

// A data folder with "sounds\" and "sounds_low\" mounted, the log in a
// file, and the sound object made on demand and released at the end.
class SoundFixture : public ::testing::Test {
protected:
    SoundFixture() {
        WriteSound("sounds/long.wav", QNTest::MakeTone(440.0, 30.0, 1, 8000), Mss::WavPcm);
        WriteSound("sounds/long3d.wav", QNTest::MakeTone(440.0, 30.0, 1, 8000), Mss::WavImaAdpcm);
        WriteSound("sounds/short.wav", QNTest::MakeTone(880.0, 0.15, 1, 8000), Mss::WavPcm);
        WriteSound("sounds_low/long.wav", QNTest::MakeTone(440.0, 30.0, 1, 4000), Mss::WavPcm);
        m_root.WriteFile("sounds/junk.wav", "RIFF\x20\0\0\0WAVEfmt this is no sound");
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_root.Path().string().c_str(), false, {});
        m_logPath = m_root.Path() / "sound.log";
        QN::InitLog(m_logPath.string().c_str(), 0);
    }
    ~SoundFixture() override {
        if (m_sound != nullptr) {
            m_sound->Release();
        }
        QN::CloseLogFile();
        QN::CFileSystemMgr::DestroyInstance();
        Mss::SetProviderList({{Mss::DefaultProviderName, true}});
    }

    // Makes the sound object with the fixture's sound ids.
    ESnd::CSoESound& Make(const ESnd::CSoundInitData& init = {}) {
        m_sound = ESnd::CreateSoundManager(init);
        EXPECT_NE(m_sound, nullptr);
        ESnd::CSoESound& sound = *ESnd::GetSoundManager();
        for (const char* name : {"long", "long3d", "short", "junk", "missing"}) {
            sound.GetSoundIDManager()->AddID(name, 0);
        }
        sound.Initialize();
        return sound;
    }
    // Makes it and skips the test when no output opens.
    ESnd::CSoESound& MakeWithOutput(const ESnd::CSoundInitData& init = {}) {
        ESnd::CSoESound& sound = Make(init);
        if (sound.GetDigitalDriver() == nullptr) {
            m_skip = true;
        }
        return sound;
    }
    std::string Log() const { return QNTest::ReadFile(m_logPath); }
    // The handle playing a play id; null when none.
    static Mss::HSample HandleOf(const ESnd::CSoESound& sound, uint32_t playId) {
        for (const auto* handles : {&sound.Get2DHandles(), &sound.Get3DHandles()}) {
            for (Mss::HSample handle : *handles) {
                if (Mss::SampleUserData(handle, 0) == playId && Mss::SampleStatus(handle) != Mss::StatusDone) {
                    return handle;
                }
            }
        }
        return nullptr;
    }

    QNTest::TempDir m_root;
    std::filesystem::path m_logPath;
    ESnd::ISoESoundEx* m_sound = nullptr;
    bool m_skip = false;

private:
    void WriteSound(const std::string& path, const Mss::CPcmSound& tone, Mss::WavFormat format) {
        std::vector<uint8_t> image;
        Mss::EncodeWav(tone, format, image);
        m_root.WriteFile(path, std::string(image.begin(), image.end()));
    }
};

#define SKIP_WITHOUT_OUTPUT() \
    if (m_skip) GTEST_SKIP() << "no sound output"

}  // namespace MediaTest
