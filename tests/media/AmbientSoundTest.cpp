/*
 * Tests the ambient sounds of the sound object: a channel per sound type, whose volume follows the
 * loudest source in reach. A small world hands out its sources through an iterator, a weather
 * object supplies the rain state, and the fixture writes the type file before Enter makes the
 * sound object. Time is a number the tests pass to Update, so fades and the half-second tries
 * advance by frames while the samples themselves play in real time. A test finds the channel's
 * play id first and reads the volume through it.
 */
#include "tests/media/SoundFixture.h"

#include "media/AmbientSoundManager.h"

#include <string>
#include <vector>

namespace MediaTest {
namespace {

// Ambient sound types of the fixture's file, in file order.
enum AmbientType : uint32_t {
    // These numbers follow the order of the entries in the file the fixture writes; moving an
    // entry there means renumbering here.
    River = 1,   // looped "long", silent in rain
    Birds = 2,   // one-shot "long", at every try
    Never = 3,   // one-shot "short", probability 0
};

class CSource : public EGL::IEntitySound {
public:
    explicit CSource(const EGL::CEntitySoundInfo& info) : m_info(info) {}
    void GetSoundInfo(EGL::CEntitySoundInfo& out) const override { out = m_info; }

private:
    EGL::CEntitySoundInfo m_info;
};

// Walks the world's own vector by index, starting before the first element: Next has to be called
// once before Current gives a source, and again after Reset. Outside the vector Current answers
// null.
class CSourceIterator : public EGL::IEntitySoundIterator {
public:
    explicit CSourceIterator(std::vector<CSource>& sources) : m_sources(sources) {}
    EGL::IEntitySound* Current() const override {
        return m_at >= 0 && static_cast<size_t>(m_at) < m_sources.size() ? &m_sources[m_at] : nullptr;
    }
    // Increments before comparing, so the first call moves from -1 to 0 and an empty vector
    // answers false at once.
    bool Next() override { return static_cast<size_t>(++m_at) < m_sources.size(); }
    void Reset() override { m_at = -1; }

private:
    std::vector<CSource>& m_sources;
    int m_at = -1;
};

// Everything counts as explored and no entity has a sound of its own, so only type, distance and
// volume decide what is heard.
class CAmbientWorld : public EGL::IEntitiesSound {
public:
    std::unique_ptr<EGL::IEntitySoundIterator> CreateAmbientSoundIterator() override {
        return std::make_unique<CSourceIterator>(sources);
    }
    EGL::IEntitySound* GetEntitySound(uint32_t) override { return nullptr; }
    bool IsExplored(const EGL::C2DVector&, int32_t) override { return true; }

    // A source at (x, 0) with no radius.
    void Add(uint32_t type, float x, int32_t volume) {
        EGL::CEntitySoundInfo info;
        // Ids start at 1 and follow the vector's size, so they start over after a test clears the
        // sources.
        info.entityId = static_cast<uint32_t>(sources.size() + 1);
        info.x = x;
        // The source's volume travels in the health field: 127 is full, 64 about half.
        info.health = volume;
        info.ambientSoundType = type;
        sources.emplace_back(info);
    }

    std::vector<CSource> sources;
};

class CWeather : public ESnd::IAmbientSoundInfo {
public:
    int32_t GetWeatherState() override { return state; }
    // 0 is dry weather and 1 is rain; the tests change it between frames.
    int32_t state = 0;
};

class AmbientSounds : public SoundFixture {
protected:
    AmbientSounds() {
        m_root.WriteFile("data/config/AmbientSounds.xml",
                         "<root>"
                         "<AmbientSound><AmbientSoundType>River</AmbientSoundType><PropertyData>"
                         "<SoundNormalName>long</SoundNormalName><Looped>true</Looped>"
                         "<MaxVolume>100</MaxVolume><FallOffDistance>1000</FallOffDistance>"
                         "</PropertyData></AmbientSound>"
                         "<AmbientSound><AmbientSoundType>Birds</AmbientSoundType><PropertyData>"
                         "<SoundNormalName>long</SoundNormalName><Probability>1000</Probability>"
                         "<MaxVolume>127</MaxVolume><FallOffDistance>1000</FallOffDistance>"
                         "</PropertyData></AmbientSound>"
                         "<AmbientSound><AmbientSoundType>Never</AmbientSoundType><PropertyData>"
                         "<SoundNormalName>short</SoundNormalName><Probability>0</Probability>"
                         "<MaxVolume>127</MaxVolume><FallOffDistance>1000</FallOffDistance>"
                         "</PropertyData></AmbientSound>"
                         "</root>");
    }
    // The sound object in a world, ambient sounds at full volume.
    ESnd::CSoESound& Enter() {
        // Makes the sound object and finds out whether there is an output, which is why
        // SKIP_WITHOUT_OUTPUT follows Enter in the tests.
        ESnd::CSoESound& sound = MakeWithOutput();
        sound.SetVolumeFactor(ESnd::FactorAmbient, 1.0f);
        sound.SetListenerPosition(0.0f, 0.0f, 0.0f);
        sound.SetWorld(&m_world, &m_weather);
        return sound;
    }
    // Frames of real time 1/20 s apart.
    void Frames(ESnd::CSoESound& sound, int count) {
        for (int i = 0; i < count; ++i) {
            // The time runs on across calls, so two batches of frames in one test form one
            // unbroken sequence.
            m_time += 0.05f;
            sound.Update(m_time);
        }
    }
    static uint32_t PlayId(ESnd::CSoESound& sound, uint32_t type) {
        const ESnd::CAmbientSoundChannel* channel = sound.GetAmbient().FindChannel(type);
        // 0 stands both for a missing channel and for one that has played nothing or fell silent.
        return channel != nullptr ? channel->playId : 0;
    }
    static uint32_t Volume(ESnd::CSoESound& sound, uint32_t playId) {
        const Mss::HSample handle = HandleOf(sound, playId);
        // The sample's user data at index 1 holds its current volume. A play id without a handle
        // gives a value no volume can have, so a comparison fails instead of passing by chance.
        return handle != nullptr ? Mss::SampleUserData(handle, 1) : 0xFFFFFFFFu;
    }

    CAmbientWorld m_world;
    CWeather m_weather;
    float m_time = 1.0f;
};

struct HeardCase {
    const char* label;
    int32_t maxVolume;
    float fallOff;
    float distance;
    int32_t volume;
    int32_t heard;
};

class HeardVolume : public ::testing::TestWithParam<HeardCase> {};

// The heard volume is the type's maximum, scaled by the source's volume over 127 and by the share
// of the fall-off distance left, then truncated: 100 x 64 / 127 = 50.4 gives 50, and at 500 of
// 1000 a full source gives 50. At 999 of 1000, 127 x 0.001 gives 0, which is still in reach; -1
// means out of reach. A negative distance lies inside the source's radius and counts as none.
TEST_P(HeardVolume, FollowsDistanceAndTheSourcesVolume) {
    ESnd::CAmbientSoundTypeProps props;
    props.maxVolume = GetParam().maxVolume;
    props.fallOffDistance = GetParam().fallOff;
    EXPECT_EQ(ESnd::HeardAmbientVolume(props, GetParam().distance, GetParam().volume), GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeardVolume,
                         ::testing::Values(HeardCase{"AtTheSource", 100, 1000.0f, 0.0f, 127, 100},
                                           HeardCase{"HalfVolumeTruncates", 100, 1000.0f, 0.0f, 64, 50},
                                           HeardCase{"InsideTheRadius", 100, 1000.0f, -30.0f, 127, 100},
                                           HeardCase{"HalfWay", 100, 1000.0f, 500.0f, 127, 50},
                                           HeardCase{"NearTheEdge", 127, 1000.0f, 999.0f, 127, 0},
                                           HeardCase{"AtFallOff", 100, 1000.0f, 1000.0f, 127, -1},
                                           HeardCase{"Beyond", 100, 1000.0f, 5000.0f, 127, -1},
                                           HeardCase{"NoFallOff", 100, 0.0f, 1.0f, 127, -1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(AmbientSounds, OneChannelPerTypeFollowsTheLoudestSource) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    // At distance 0 the volume 64 would be heard at 50 and 127 at 100, so a final level of 100
    // shows that the loudest source wins and that the two are not added.
    m_world.Add(River, 0.0f, 64);
    m_world.Add(River, 0.0f, 127);
    m_world.Add(River, 3000.0f, 127);  // out of reach
    m_world.Add(77, 0.0f, 127);        // a type without props
    Frames(sound, 1);
    ASSERT_NE(PlayId(sound, River), 0u);
    EXPECT_EQ(Volume(sound, PlayId(sound, River)), 12u);  // one fade step
    Frames(sound, 10);
    EXPECT_EQ(sound.GetAmbient().GetChannelCount(), 1u);
    EXPECT_EQ(sound.GetLoopedSounds().size(), 1u);
    EXPECT_EQ(Volume(sound, PlayId(sound, River)), 100u);

    // Out of reach: the channel stays, silent, and comes back with its sources.
    m_world.sources.clear();
    // Ten frames are enough for the loop to fade from 100 to nothing, after which it leaves the
    // loop registry and the channel's play id returns to 0.
    Frames(sound, 10);
    EXPECT_EQ(sound.GetAmbient().GetChannelCount(), 1u);
    EXPECT_EQ(PlayId(sound, River), 0u);
    EXPECT_TRUE(sound.GetLoopedSounds().empty());
    // Half the fall-off distance away, so the level settles at 100 x 0.5 = 50.
    m_world.Add(River, 500.0f, 127);
    Frames(sound, 10);
    EXPECT_EQ(Volume(sound, PlayId(sound, River)), 50u);
}

TEST_F(AmbientSounds, ALoopWithoutARainSoundFadesOutInRainAndReturnsAfter) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    m_world.Add(River, 0.0f, 127);
    Frames(sound, 10);
    const uint32_t before = PlayId(sound, River);
    ASSERT_NE(before, 0u);
    m_weather.state = 1;
    // The source is still in reach at full volume; only the weather silences the loop.
    Frames(sound, 10);
    EXPECT_EQ(PlayId(sound, River), 0u);
    EXPECT_FALSE(sound.IsSoundPlaying(before));
    Frames(sound, 10);
    EXPECT_TRUE(sound.GetLoopedSounds().empty());
    m_weather.state = 0;
    // One dry frame is enough to start the loop again, though at the low volume of its first fade
    // step.
    Frames(sound, 1);
    EXPECT_NE(PlayId(sound, River), 0u);
    EXPECT_TRUE(sound.IsSoundPlaying(PlayId(sound, River)));
}

TEST_F(AmbientSounds, LeavingTheGameFadesLoopsAndRemovesEveryChannel) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    m_world.Add(River, 0.0f, 127);
    m_world.Add(Birds, 0.0f, 127);
    Frames(sound, 10);
    const uint32_t loop = PlayId(sound, River);
    const uint32_t shot = PlayId(sound, Birds);
    ASSERT_NE(loop, 0u);
    ASSERT_NE(shot, 0u);
    // Without a world there are no sources. The loop needs its ten frames of fading before its
    // channel can go, while a one-shot has nothing to fade.
    sound.SetWorld(nullptr, nullptr);
    Frames(sound, 1);
    // The one-shot channel goes at once and leaves its sound playing.
    EXPECT_EQ(sound.GetAmbient().FindChannel(Birds), nullptr);
    EXPECT_TRUE(sound.IsSoundPlaying(shot));
    Frames(sound, 9);
    EXPECT_EQ(sound.GetAmbient().GetChannelCount(), 0u);
    EXPECT_FALSE(sound.IsSoundPlaying(loop));
    EXPECT_TRUE(sound.GetLoopedSounds().empty());
}

TEST_F(AmbientSounds, OneShotsTryEveryHalfSecondByTheirProbability) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    m_world.Add(Birds, 0.0f, 127);
    m_world.Add(Never, 0.0f, 127);
    for (int i = 0; i < 20; ++i) {
        // 0.6 s exceeds the half second between tries, so each round makes one new try.
        m_time += 0.6f;
        sound.Update(m_time);
        const uint32_t shot = PlayId(sound, Birds);
        EXPECT_TRUE(sound.IsSoundPlaying(shot)) << i;
        EXPECT_EQ(Volume(sound, shot), 127u);
        // Stopped by hand, because a sound still playing would hold back the next try.
        sound.StopSoundByPlayId(shot);
        // Within half a second of the try nothing new starts.
        m_time += 0.3f;
        sound.Update(m_time);
        // The channel keeps the id of its last sound even after that has ended, so an unchanged id
        // means that no try was made.
        EXPECT_EQ(PlayId(sound, Birds), shot);
        EXPECT_FALSE(sound.IsSoundPlaying(shot));
        EXPECT_EQ(PlayId(sound, Never), 0u) << i;
    }
}

TEST_F(AmbientSounds, AOneShotWaitsForItsLastSound) {
    ESnd::CSoESound& sound = Enter();
    SKIP_WITHOUT_OUTPUT();
    m_world.Add(Birds, 0.0f, 127);
    Frames(sound, 1);
    const uint32_t shot = PlayId(sound, Birds);
    ASSERT_NE(shot, 0u);
    // Four tries' worth of passed-in time, but hardly any real time, so the first sound is still
    // playing and must hold back the next.
    m_time += 2.0f;
    sound.Update(m_time);
    EXPECT_EQ(PlayId(sound, Birds), shot);
}

}  // namespace
}  // namespace MediaTest
