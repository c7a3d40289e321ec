/*
 * Pins the world's random generator and its checksum to values worked out by hand. The generator
 * is tested directly and through the Logic script functions, which draw from the same seed. The
 * checksum is compared with HandCrc over an explicit word list, then probed by changing one input
 * at a time. Seed and current turn are world state that both groups touch, so the tests set them
 * before comparing.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/engine/LogicScriptLists.h"
#include "script/LuaFunctionEntry.h"
#include "script/ScriptRun.h"

#include <vector>

namespace {

// CRC-32/MPEG-2 bit by bit, over the little-endian bytes of each word.
uint32_t HandCrc(const std::vector<uint32_t>& words) {
    // The register starts with all bits set and is returned without a final inversion, so an empty
    // list gives 0xFFFFFFFF.
    uint32_t crc = 0xFFFFFFFF;
    for (uint32_t word : words) {
        for (int b = 0; b < 4; ++b) {
            // The low byte of a word goes first, into the top of the register: the word 1 is fed
            // as 01 00 00 00.
            crc ^= ((word >> (8 * b)) & 0xFFu) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

class RandomChecksumTest : public EngineTest::LiveWorldTest {
protected:
    uint32_t Checksum() {
        uint32_t out = 0;
        m_world->ComputeChecksum(out);
        return out;
    }
};

TEST_F(RandomChecksumTest, GeneratorFromSeedZero) {
    EXPECT_EQ(m_world->GetRandomSeed(), 0u);
    EXPECT_EQ(m_world->RandomFloat(), 0.0f);
    EXPECT_EQ(m_world->GetRandomSeed(), 1u);
    // A draw first steps the seed to seed * 0x6C078965 + 1 and then uses the upper 16 bits of the
    // new seed. Seed 0 becomes 1, whose upper half is 0; 1 becomes 0x6C078966, which gives 0x6C07,
    // about 0.422.
    EXPECT_EQ(m_world->RandomFloat(), static_cast<float>(0x6C07) * 1.5259022e-5f);
    EXPECT_EQ(m_world->GetRandomSeed(), 0x6C078966u);
    m_world->SetRandomSeed(0xFFFFFFFFu);
    // (0xFFFFFFFF * 0x6C078965 + 1) mod 2^32
    EXPECT_EQ(m_world->RandomDraw(), 0x93F8769Cu);
    m_world->SetRandomSeed(0x12345678u);
    const float range = m_world->RandomRange(10.0f, 20.0f);
    // Setting the seed again makes RandomFloat repeat the draw that RandomRange used.
    m_world->SetRandomSeed(0x12345678u);
    EXPECT_EQ(range, m_world->RandomFloat() * 10.0f + 10.0f);
}

TEST_F(RandomChecksumTest, ScriptFunctions) {
    EScr::RegisterLuaFunctionList(EGL::LogicQueryList(), m_script, nullptr);
    EScr::RegisterLuaFunctionList(EGL::LogicCommandList(), m_script, nullptr);
    m_world->GetGameTime().currentTurn = 25;
    ASSERT_TRUE(EScr::DoString(m_script,
                               "t = Logic.GetTime() ms = Logic.GetTimeMs() turn = Logic.GetCurrentTurn() "
                               "zero = Logic.GetRandom(0)"));
    EXPECT_DOUBLE_EQ(EngineTest::ScriptNumber(m_script, "t"), 2.5);
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "ms"), 2500.0);
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "turn"), 25.0);
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "zero"), 0.0);
    // GetRandom(0) answers 0 without a draw, so the seed has not moved.
    EXPECT_EQ(m_world->GetRandomSeed(), 0u);
    ASSERT_TRUE(EScr::DoString(m_script, "one = Logic.GetRandom(1) big = Logic.GetRandom(100000)"));
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "one"), 0.0);
    // GetRandom(1) used up the step from 0 to 1, so this is the second draw: 0x6C07 is 27655,
    // below the bound, and the modulo leaves it.
    EXPECT_EQ(EngineTest::ScriptNumber(m_script, "big"), static_cast<double>((0x6C078966u >> 16) % 100000u));
    EXPECT_EQ(m_world->GetRandomSeed(), 0x6C078966u);
    EXPECT_TRUE(EScr::DoString(m_script, "Logic.DEBUG_OutputRegionArray() Logic.DEBUG_OutputRegionIteration(0, 0, 127)"));
}

TEST_F(RandomChecksumTest, ChecksumOfASmallStoreByHand) {
    const uint32_t type = AddType();
    const uint32_t a = Create(type);
    EXPECT_EQ(Checksum(), HandCrc({1, 0, 0, 0, 0}));
    const uint32_t b = Create(type);
    Create(type);
    m_world->SetRandomSeed(77);
    m_world->GetGameTime().currentTurn = 9;
    // The list is the count, the ids without the last entity's, a 0, the count less one, the seed
    // and the turn.
    EXPECT_EQ(Checksum(), HandCrc({3, a, b, 0, 2, 77, 9}));
}

TEST_F(RandomChecksumTest, WhatTheChecksumCovers) {
    const uint32_t type = AddType();
    const uint32_t first = Create(type);
    Create(type);
    const uint32_t last = Create(type);
    const uint32_t base = Checksum();
    // A new entity in the highest slot (another id there) leaves it as it was.
    Entity(last).Kill(false);
    Ticks(0);
    m_world->Tick(nullptr);
    m_world->GetGameTime().currentTurn = 0;
    const uint32_t replaced = Create(type);
    ASSERT_NE(replaced, last);
    EXPECT_EQ(Checksum(), base);
    m_world->SetRandomSeed(1);
    EXPECT_NE(Checksum(), base);
    // The seed goes back to 0 first, so that only the turn differs from the base.
    m_world->SetRandomSeed(0);
    m_world->GetGameTime().currentTurn = 1;
    EXPECT_NE(Checksum(), base);
    m_world->GetGameTime().currentTurn = 0;
    Entity(first).Kill(false);
    m_world->Tick(nullptr);
    m_world->GetGameTime().currentTurn = 0;
    // The low 16 bits of an id are its slot: the new entity takes the freed slot 1, whose id the
    // checksum does cover.
    EXPECT_EQ(Create(type) & 0xFFFF, 1u);
    EXPECT_NE(Checksum(), base);
}

}  // namespace
