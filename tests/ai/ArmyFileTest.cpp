/*
 * Saves the computer players' state with one army of three leaders and a waypoint, changes words
 * in copies of the bytes and loads them back into the running manager. Saved produces the bytes,
 * Find and SetWord locate and overwrite a word, and LoadError loads the result and turns an
 * exception into text. The tests judge a load by that text, by the member count and by saving
 * again. The manager is not recreated between loads, so each load meets whatever the one before
 * left.
 */
#include "ArmyWorld.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "core/Exception.h"
#include "core/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The armies' blocks of "ai.bin": what a damaged file may not do.
namespace AITest {
namespace {

constexpr uint32_t LineListId = 0xEA6B4E4E;
constexpr uint32_t FormationId = 0x3B14CB7E;
constexpr uint32_t WaypointsId = 0x30A88C5E;

class ArmyFile : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            m_leaders.push_back(w.LeaderOf(CArmyWorld::Sword, 3.0f + static_cast<float>(i), 4.0f));
        // An army ignores leaders added before its first step, so the world has to run a turn
        // before AddLeader.
        w.Ticks(1);
        for (uint32_t leader : m_leaders)
            w.Army(1, 0).AddLeader(w.Record(leader));
        GAI::CDeployment waypoint;
        waypoint.SetPosition({9.0f, 9.0f});
        w.Army(1, 0).GetFormation().GetWaypoints().Add(waypoint);
        w.Ticks(3);
    }
    std::vector<uint8_t> Saved() {
        QN::CMemoryStream stream;
        GAI::CManager::GetInstance().Save(stream);
        return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    }
    // Gives an empty string when the load succeeds. An exception without a message becomes
    // "failed", so that it cannot pass for success.
    std::string LoadError(const std::vector<uint8_t>& bytes) {
        QN::CMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream.SetPosition(0);
        try {
            GAI::CManager::GetInstance().Load(stream);
        } catch (const QN::CException& e) {
            char message[512] = {};
            e.GetMessage(message, sizeof message);
            return message[0] ? message : "failed";
        }
        return "";
    }
    // Copies with memcpy because the offset may be unaligned: Find tries every byte position, not
    // just multiples of four.
    static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    static void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    // The first match wins, even one inside other data. Adding 4 to the offset, instead of
    // subtracting it from the size, keeps buffers shorter than a word from wrapping around.
    static size_t Find(const std::vector<uint8_t>& bytes, uint32_t word) {
        for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
            if (Word(bytes, at) == word)
                return at;
        }
        return std::string::npos;
    }

    CArmyWorld w;
    std::vector<uint32_t> m_leaders;
};

TEST_F(ArmyFile, MembersComeBackIntoTheirSlotsAndTheFileRoundTrips) {
    const std::vector<uint8_t> saved = Saved();
    const GAI::CFormation& formation = w.Army(1, 0).GetFormation();
    ASSERT_EQ(formation.GetMemberCount(), 3u);
    // A leader left its slot: the others keep theirs through a load.
    w.Army(1, 0).GetFormation().RemoveMember(w.Record(m_leaders[0]));
    const std::vector<uint8_t> gap = Saved();
    ASSERT_EQ(LoadError(gap), "");
    EXPECT_EQ(formation.GetMemberCount(), 2u);
    EXPECT_EQ(Saved(), gap);
    ASSERT_EQ(LoadError(saved), "");
    EXPECT_EQ(formation.GetMemberCount(), 3u);
    EXPECT_EQ(Saved(), saved);
}

TEST_F(ArmyFile, DamagedArmyBlocksFailOrLoseOnlyWhatTheyName) {
    const std::vector<uint8_t> good = Saved();
    const size_t lineList = Find(good, LineListId);
    ASSERT_NE(lineList, std::string::npos);
    struct SCase {
        const char* name;
        size_t at;
        uint32_t value;
        const char* error;  // empty: loads
    };
    // The formation block is closed by the complement of its id, and the capacity is the word
    // right before that, hence the minus 4 in the cases.
    const size_t formationEnd = Find(good, ~FormationId);
    const size_t waypoints = Find(good, WaypointsId);
    ASSERT_NE(formationEnd, std::string::npos);
    ASSERT_NE(waypoints, std::string::npos);
    // Counting from the line list's id, the member count is at byte 12 and the first member's id
    // at byte 16.
    const SCase cases[] = {
        {"line count 3", lineList + 12, 3, "member count 3"},
        {"line count 0", lineList + 12, 0, "member count 0"},
        {"capacity 0", formationEnd - 4, 0, "capacity 0"},
        {"capacity 9", formationEnd - 4, 9, "capacity 9"},
        {"capacity 1", formationEnd - 4, 1, ""},
        {"member of no record", lineList + 16, 0x7FFF0001, ""},
        {"waypoints beyond the bytes", waypoints + 16, 0xFFFFFFFF, "GAIWaypointTag"},
    };
    for (const SCase& c : cases) {
        std::vector<uint8_t> bytes = good;
        SetWord(bytes, c.at, c.value);
        const std::string error = LoadError(bytes);
        if (c.error[0] == 0) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
    }
    // A member id naming no record empties its slot.
    std::vector<uint8_t> stranger = good;
    SetWord(stranger, lineList + 16, 0x7FFF0001);
    ASSERT_EQ(LoadError(stranger), "");
    EXPECT_EQ(w.Army(1, 0).GetFormation().GetMemberCount(), 2u);
}

}  // namespace
}  // namespace AITest
