/*
 * Checks how long the minimap's signals live, how they look and how they are saved. The tests add
 * battles, pulses, markers and script signals with a start time, call UpdateAndDraw with a later
 * one, and read the lists kept for each kind together with the draws recorded by the fake canvas.
 * Time comes only from these arguments, so nothing waits on a real clock. The second half writes
 * the signals to a memory stream, damages single fields of the bytes and loads them into a fresh
 * object.
 */
#include "MiniMapFakes.h"

#include "gui/game/MiniMapSignals.h"

#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using GGUI::CMiniMapSignal;
using GGUI::CMiniMapSignals;
using MiniMapTest::CRecordingCanvas;

class MiniMapSignalsTest : public ::testing::Test {
protected:
    // Drops the earlier draws first, so that canvas.draws holds this one frame only.
    void Draw(float now) {
        canvas.draws.clear();
        signals.UpdateAndDraw({10.0f, 20.0f, 200.0f, 100.0f}, now);
    }

    // Declared before the signals, which are built on it, and therefore destroyed after them.
    CRecordingCanvas canvas;
    CMiniMapSignals signals{canvas};
};

TEST_F(MiniMapSignalsTest, TwoBattlesCloseTogetherGiveOneDetailAndThreeRings) {
    signals.AddBattleSignal(0.5f, 0.5f, 0, 10.0f, false);
    Draw(10.05f);
    // Only 0.02 from the first battle, so it joins that one: the detail starts anew and no further
    // rings are added to the three.
    signals.AddBattleSignal(0.52f, 0.5f, 0, 10.05f, false);
    ASSERT_EQ(signals.GetDetails().size(), 1u);
    ASSERT_EQ(signals.GetRoughRings().size(), 3u);
    EXPECT_FLOAT_EQ(signals.GetDetails()[0]->startTime, 10.05f) << "the detail restarts";
    EXPECT_EQ(signals.GetDetails()[0]->red, 255);
    const float scales[] = {1.0f, 0.8f, 0.5f};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(signals.GetRoughRings()[i]->scale, scales[i]);
    EXPECT_TRUE(signals.GetShortFlashes().empty());
}

TEST_F(MiniMapSignalsTest, AFadedDetailNeitherRestartsNorLetsANewBattleIn) {
    signals.AddBattleSignal(0.5f, 0.5f, 1, 10.0f, false);
    // Four seconds into a detail that lasts six, its alpha has dropped below 251. From then on a
    // battle at the same place is swallowed: no restart, no second detail and no new rings.
    Draw(14.0f);
    EXPECT_LT(signals.GetDetails()[0]->alpha, 251);
    signals.AddBattleSignal(0.5f, 0.5f, 1, 14.0f, false);
    ASSERT_EQ(signals.GetDetails().size(), 1u);
    EXPECT_FLOAT_EQ(signals.GetDetails()[0]->startTime, 10.0f);
    EXPECT_EQ(signals.GetDetails()[0]->green, 150) << "an ally's battle is ochre";
    EXPECT_TRUE(signals.GetRoughRings().empty()) << "the rings ran out after 2.5 s";
}

TEST_F(MiniMapSignalsTest, ABattleFartherThanATenthIsANewOneAndTheDebugModeFlashes) {
    signals.AddBattleSignal(0.5f, 0.5f, 0, 10.0f, false);
    signals.AddBattleSignal(0.6f, 0.5f, 0, 10.0f, false);  // 0.1 exactly: not nearer
    EXPECT_EQ(signals.GetDetails().size(), 2u);
    EXPECT_EQ(signals.GetRoughRings().size(), 6u);
    // This one is 0.05 from the first battle. With the flag set it leaves a flash at its own
    // position, not at that of the detail it is close to.
    signals.AddBattleSignal(0.5f, 0.55f, 0, 10.1f, true);
    ASSERT_EQ(signals.GetShortFlashes().size(), 1u);
    EXPECT_FLOAT_EQ(signals.GetShortFlashes()[0]->y, 0.55f);
}

TEST_F(MiniMapSignalsTest, AMarkerNeverEndsAndAPulseRepeatsEveryFiveSeconds) {
    signals.AddMarker(0.2f, 0.2f, 2, 0.0f);
    signals.AddPulse(0.8f, 0.8f, 4, 0.0f);
    Draw(2.5f);
    // A reference to the live list, so the checks after each later draw see the current state
    // without fetching it again.
    const auto& pulses = signals.GetPulses();
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_FLOAT_EQ(pulses[0]->size, 0.125f);
    // Half of the five seconds has passed: the size is 0.5 x 0.8 + 0.08 = 0.48 and the alpha has
    // fallen from 255 to 128.
    EXPECT_FLOAT_EQ(pulses[1]->size, 0.5f * 0.8f + 0.08f);
    EXPECT_EQ(pulses[1]->alpha, 128);
    Draw(5.0f);
    EXPECT_FLOAT_EQ(pulses[1]->startTime, 0.0f) << "still its first round at 5 s";
    // The new round starts at the time of this draw, 5.1, not at the 5.0 where the old one ended.
    Draw(5.1f);
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_FLOAT_EQ(pulses[1]->startTime, 5.1f) << "restarted";
    EXPECT_FLOAT_EQ(pulses[1]->size, 0.08f);
    EXPECT_EQ(pulses[1]->alpha, 255);
    EXPECT_EQ(canvas.draws.size(), 2u) << "a restarted pulse is still drawn";
    // However long the gap between draws, the pulse restarts rather than being removed, and the
    // marker keeps its size.
    Draw(1000.0f);
    EXPECT_EQ(pulses.size(), 2u);
    EXPECT_FLOAT_EQ(pulses[0]->size, 0.125f);
}

TEST_F(MiniMapSignalsTest, DestroyPulseRemovesTheNearestFirstOfEquals) {
    signals.DestroyPulse(0.5f, 0.5f);  // nothing to remove
    signals.AddMarker(0.3f, 0.5f, 0, 0.0f);
    signals.AddPulse(0.7f, 0.5f, 0, 0.0f);
    signals.AddPulse(0.9f, 0.9f, 0, 0.0f);
    // The points at 0.3 and 0.7 are both 0.2 away and the third is farther, so order of adding
    // decides. Markers share the list with pulses, which is why a marker can be the one to go.
    signals.DestroyPulse(0.5f, 0.5f);
    ASSERT_EQ(signals.GetPulses().size(), 2u);
    EXPECT_FLOAT_EQ(signals.GetPulses()[0]->x, 0.7f) << "the first of two equally near goes";
    signals.DestroyPulse(0.95f, 0.95f);
    ASSERT_EQ(signals.GetPulses().size(), 1u);
    EXPECT_FLOAT_EQ(signals.GetPulses()[0]->x, 0.7f);
}

TEST_F(MiniMapSignalsTest, ADefaultSignalIsOpaqueForTwoSecondsAndGoneAfterFour) {
    signals.AddScriptSignal(0.5f, 0.5f, 4, 0.0f);
    for (const float t : {0.0f, 1.0f, 2.0f}) {
        Draw(t);
        ASSERT_EQ(signals.GetDefaults().size(), 1u) << t;
        EXPECT_EQ(signals.GetDefaults()[0]->alpha, 255) << t;
    }
    Draw(3.0f);
    // Three seconds is halfway through the fade from 2 to 4, and half of 255 is cut to 127.
    EXPECT_EQ(signals.GetDefaults()[0]->alpha, 127);
    EXPECT_FLOAT_EQ(signals.GetDefaults()[0]->rotation, 3.0f * 1.3f);
    Draw(4.0f);
    EXPECT_EQ(signals.GetDefaults().size(), 1u);
    // The end itself still counts as alive; just past it the signal is removed before drawing, so
    // the frame stays empty.
    Draw(4.01f);
    EXPECT_TRUE(signals.GetDefaults().empty());
    EXPECT_TRUE(canvas.draws.empty());
}

// One kind of signal with two times that bracket its end: it still exists at lastAlive and has
// left its list at gone.
struct SLife {
    const char* name;
    int32_t kind;
    float lastAlive;
    float gone;
};

class MiniMapSignalLife : public ::testing::TestWithParam<SLife> {};

TEST_P(MiniMapSignalLife, LivesAsLongAsItsKindSays) {
    CRecordingCanvas canvas;
    CMiniMapSignals signals(canvas);
    const SLife& life = GetParam();
    auto count = [&] {
        switch (life.kind) {
        case CMiniMapSignal::BattleRough:
            return signals.GetRoughRings().size();
        case CMiniMapSignal::BattleDetail:
            return signals.GetDetails().size();
        default:
            return signals.GetShortFlashes().size();
        }
    };
    // The flash comes from the second call, which has the flag set and falls on the detail made by
    // the first.
    if (life.kind == CMiniMapSignal::BattleShort) {
        signals.AddBattleSignal(0.5f, 0.5f, 0, 0.0f, false);
        signals.AddBattleSignal(0.5f, 0.5f, 0, 0.0f, true);
    } else {
        signals.AddBattleSignal(0.5f, 0.5f, 0, 0.0f, false);
    }
    const size_t made = count();
    // The rectangle may be empty, since the lifetime depends on the time alone.
    signals.UpdateAndDraw({}, life.lastAlive);
    EXPECT_EQ(count(), made);
    signals.UpdateAndDraw({}, life.gone);
    // Fewer, not none: the three rings of one battle end at different times, and by 1.3 s it is
    // enough that the smallest has gone.
    EXPECT_LT(count(), made);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MiniMapSignalLife,
                         ::testing::Values(SLife{"RoughRingOfScaleHalf", CMiniMapSignal::BattleRough, 1.2f, 1.3f},
                                           SLife{"Detail", CMiniMapSignal::BattleDetail, 6.0f, 6.01f},
                                           SLife{"ShortFlash", CMiniMapSignal::BattleShort, 0.5f, 0.51f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MiniMapSignalsTest, DrawsEachKindWithItsTextureInOrder) {
    signals.AddPulse(0.1f, 0.1f, 0, 0.0f);
    signals.AddScriptSignal(0.2f, 0.2f, 1, 0.0f);
    signals.AddBattleSignal(0.5f, 0.5f, 0, 0.0f, false);
    signals.AddBattleSignal(0.5f, 0.5f, 0, 0.0f, true);
    // A quarter of a second is within the life of each kind, even the flash with its 0.5 s, so
    // none is missing from the frame.
    Draw(0.25f);
    std::vector<std::string> textures;
    for (const auto& draw : canvas.draws)
        textures.push_back(draw.texture);
    // Seven draws: a pulse, three rings, a script signal, a detail and a flash. They go by kind
    // and not by age, for the script signal was added second and is drawn fifth.
    const std::vector<std::string> expected = {
        "gui\\minimap_signal_0", "gui\\minimap_signal_0", "gui\\minimap_signal_0", "gui\\minimap_signal_0",
        "gui\\minimap_signal_1", "gui\\minimap_signal_1", "gui\\minimap_signal_0"};
    EXPECT_EQ(textures, expected);
    // The script signal: 0.2 wide about (0.2, 0.2) of a 200 x 100 rectangle at (10, 20), ochre, opaque.
    const auto& square = canvas.draws[4];
    ASSERT_EQ(square.vertices.size(), 4u);
    // 0xCD, 0x96, 0x14 is 205, 150, 20, with the same green of 150 as an ally's battle.
    EXPECT_EQ(square.vertices[0].emissiveColor, 0xFFCD9614u);
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& v : square.vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        EXPECT_FLOAT_EQ(v.z, 0.25f);
    }
    // The square is symmetric about its centre, so the sum of its extremes is twice the centre,
    // here 2 x 50 = 100, whatever its size or turn.
    EXPECT_NEAR(minX + maxX, 2.0f * (10.0f + 200.0f * 0.2f), 1e-3f);
}

// ---- "MiniMap.bin"

std::vector<uint8_t> Bytes(QN::CMemoryStream& stream) {
    std::vector<uint8_t> bytes(stream.GetSize());
    // Writing leaves the position at the end, so reading has to start with a rewind.
    stream.SetPosition(0);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

void Load(CMiniMapSignals& signals, const std::vector<uint8_t>& bytes, float now) {
    QN::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Without the rewind the load would begin behind the last byte.
    stream.SetPosition(0);
    signals.Load(stream, now);
}

TEST_F(MiniMapSignalsTest, PulsesAndMarkersRoundTripRestartedAndOpaque) {
    signals.AddPulse(0.25f, 0.75f, 2, 0.0f);
    signals.AddMarker(0.5f, 0.125f, 4, 0.0f);
    signals.AddScriptSignal(0.5f, 0.5f, 0, 0.0f);
    signals.AddBattleSignal(0.5f, 0.5f, 0, 0.0f, false);
    // Ages the pulse by half a round, to alpha 128, so that the 255 after loading shows a fresh
    // start and not a stored value.
    Draw(2.5f);
    QN::CMemoryStream stream;
    signals.Save(stream);

    CRecordingCanvas other;
    CMiniMapSignals loaded(other);
    Load(loaded, Bytes(stream), 50.0f);
    // Only the pulse and the marker come back, in the order they were added; script and battle
    // signals are not saved.
    ASSERT_EQ(loaded.GetPulses().size(), 2u);
    EXPECT_TRUE(loaded.GetDefaults().empty());
    EXPECT_TRUE(loaded.GetDetails().empty());
    const auto& pulse = *loaded.GetPulses()[0];
    const auto& marker = *loaded.GetPulses()[1];
    EXPECT_EQ(pulse.mode, GGUI::CMiniMapSignalPulse::PulseMode);
    EXPECT_FLOAT_EQ(pulse.x, 0.25f);
    EXPECT_FLOAT_EQ(pulse.y, 0.75f);
    EXPECT_EQ((std::vector<int32_t>{pulse.red, pulse.green, pulse.blue, pulse.alpha}),
              (std::vector<int32_t>{0, 0, 255, 255}));
    // The start is the time given to the load, not the 0 at which the pulse was added.
    EXPECT_FLOAT_EQ(pulse.startTime, 50.0f);
    EXPECT_EQ(marker.mode, GGUI::CMiniMapSignalPulse::MarkerMode);
    EXPECT_FLOAT_EQ(marker.maxSize, 0.125f);
    EXPECT_EQ(marker.green, 255);
}

// The block of one entry, to be damaged by the cases below.
std::vector<uint8_t> OneMarker(CMiniMapSignals& signals) {
    // The marker goes into the caller's object, so the count is 1 only if that held no pulses or
    // markers before.
    signals.AddMarker(0.5f, 0.5f, 0, 0.0f);
    QN::CMemoryStream stream;
    signals.Save(stream);
    return Bytes(stream);
}

// Offsets: chunk header 8 bytes? found by search for the count 1 after the block header.
size_t CountOffset(const std::vector<uint8_t>& bytes) {
    // The count follows the block header, which starts with the block id.
    const uint32_t id = 0xD7C5C71E;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        // Compares at every byte offset, as the length of what comes before the block is not
        // assumed. The count lies 12 bytes after the start of the id, with the version in the 4
        // bytes just before it.
        if (std::memcmp(bytes.data() + i, &id, 4) == 0)
            return i + 12;
    }
    // Zero can stand for "not found" because a real result is at least 12.
    return 0;
}

TEST_F(MiniMapSignalsTest, ADamagedBlockFailsAndAddsNothing) {
    const std::vector<uint8_t> good = OneMarker(signals);
    const size_t count = CountOffset(good);
    ASSERT_GT(count, 0u);
    int32_t one = 0;
    // Copied out because the offset need not be aligned for an int32_t. Reading 1 proves that the
    // offset is right before the cases below rely on it.
    std::memcpy(&one, good.data() + count, 4);
    ASSERT_EQ(one, 1);

    // One damage: the four bytes at offset are replaced by value, and the length stays the same.
    struct SCase {
        const char* name;
        size_t offset;
        uint32_t value;
    };
    // Read as signed numbers, 0x80000000 and 0xFFFFFFFF are both negative, while a count of 2 is
    // plausible in itself but has data for one entry only.
    const SCase cases[] = {
        {"wrong block id", count - 12, 0x12345678u},
        {"wrong version", count - 4, 2u},
        {"count 2^31", count, 0x80000000u},
        {"count one too many", count, 2u},
        {"negative count", count, 0xFFFFFFFFu},
    };
    for (const SCase& c : cases) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        // A fresh object for each case, so that nothing added by one can show up in the next.
        CRecordingCanvas other;
        CMiniMapSignals loaded(other);
        EXPECT_THROW(Load(loaded, bad, 0.0f), QN::CException) << c.name;
        EXPECT_TRUE(loaded.GetPulses().empty()) << c.name;
    }
    // The header and the count of 1 stay intact, but the data now ends too early.
    std::vector<uint8_t> cut(good.begin(), good.end() - 8);
    CRecordingCanvas other;
    CMiniMapSignals loaded(other);
    EXPECT_THROW(Load(loaded, cut, 0.0f), QN::CException);
}

TEST_F(MiniMapSignalsTest, EntriesOfAnotherModeAreSkipped) {
    std::vector<uint8_t> bytes = OneMarker(signals);
    // The mode is the seventh four-byte field of the entry: 4 bytes for the count, then six fields
    // of 4, which puts it 28 bytes after the count.
    const size_t mode = CountOffset(bytes) + 4 + 6 * 4;
    const int32_t three = 3;
    std::memcpy(bytes.data() + mode, &three, 4);
    CRecordingCanvas other;
    CMiniMapSignals loaded(other);
    // An unknown mode is no error: the load does not throw, it merely leaves the entry out.
    Load(loaded, bytes, 0.0f);
    EXPECT_TRUE(loaded.GetPulses().empty());
}

}  // namespace
