// The animations of the game tree's data archive: their ".anm" files give the
// game logic the lengths it plays them for, and the engine's animation reader
// finds the durations that the header reader answers.
#include "Main/GameTreeMount.h"
#include "Main/TestEngine.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/AnimationLengths.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "render/world/anim/RtAnim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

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
        for (const auto& [name, turns] : Lengths)
            m_ids->AddID(name, 0);
    }

    QNTest::CGameTreeMount m_mount;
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
    QNTest::CTestEngine engine(D3D9::BackEnd::Recording, 64, 48);
    ASSERT_TRUE(engine.Start());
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
}

}  // namespace
