#include "ArmyWorld.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "core/MemoryStream.h"
#include "logic/engine/GameLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Two computer players with two armies each fight on the small map: the
// same seed gives the same game, and a game saved and loaded in the middle
// goes on as the straight one.
namespace AITest {
namespace {

constexpr int Turns = 600;
constexpr int SaveTurn = 250;
constexpr uint32_t Seed = 20261213;

std::vector<uint8_t> Bytes(const QN::CMemoryStream& stream) {
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// The armies of both players: swords, bows and cavalry, each leader
// connected to its army by its slot and joining once the army has started.
void Deploy(CArmyWorld& w) {
    // No spears: they share the sword's type, and a loaded game makes its records anew.
    const CArmyWorld::EClass classes[] = {CArmyWorld::Sword, CArmyWorld::Bow, CArmyWorld::Sword,
                                          CArmyWorld::Cavalry};
    for (int player : {1, 2}) {
        const float y = player == 1 ? 8.0f : 21.0f;
        for (int army = 0; army < 2; ++army) {
            for (int i = 0; i < 4; ++i) {
                const float x = 2.0f + static_cast<float>(army * 6 + i);
                const uint32_t leader = w.LeaderOf(classes[i], x, y + (player == 1 ? 0.0f : -1.0f) * army, player, 1);
                w.Record(leader).SetArmySlot(static_cast<uint32_t>(army));
            }
        }
    }
    w.Army(2, 1).SetAlwaysAggressive();
    // Player 1's second army walks waypoints; player 2's first is anchored.
    for (float x : {4.0f, 12.0f}) {
        GAI::CDeployment waypoint;
        waypoint.SetPosition({x, 14.0f});
        w.Army(1, 1).GetFormation().GetWaypoints().Add(waypoint);
    }
    GAI::CAnchor& anchor = w.Army(2, 0).GetAnchor();
    anchor.GetPosition().SetPosition({8.0f, 21.0f});
    anchor.SetRodeLength(6.0f);
    anchor.SetAnchored(true);
}

// Each turn's checksum and the computer players' state; with saveAt > 0 the
// game is saved after that turn (the logic and "ai.bin"), loaded into a new
// logic and a fresh manager, and goes on.
std::vector<std::string> Battle(int saveAt, std::vector<uint8_t>* saved = nullptr, std::vector<uint8_t>* again = nullptr,
                                int* hurt = nullptr) {
    CArmyWorld w;
    w.world.Engine().SetRandomSeed(Seed);
    Deploy(w);
    std::vector<std::string> turns;
    for (int turn = 1; turn <= Turns; ++turn) {
        w.Ticks(1);
        turns.push_back(std::to_string(w.Checksum()) + " " + w.AiState());
        if (turn != saveAt)
            continue;
        QN::CMemoryStream stream;
        if (!w.SaveAndLoadWithComputerPlayers(stream)) {
            ADD_FAILURE() << "the logic did not load";
            return turns;
        }
        QN::CMemoryStream written;
        GAI::CManager::GetInstance().Save(written);
        if (saved)
            *saved = Bytes(stream);
        if (again)
            *again = Bytes(written);
    }
    for (const auto& record : GAI::CManager::GetInstance().GetDynamicRecords()) {
        if (hurt && w.Health(record->GetEntityId()) < 300)
            ++*hurt;
    }
    return turns;
}

TEST(ArmyBattle, TwoPlayersTwoArmiesEachSameSeedSameGameAndASaveInTheMiddleChangesNothing) {
    int hurt = 0;
    const std::vector<std::string> first = Battle(0, nullptr, nullptr, &hurt);
    const std::vector<std::string> second = Battle(0);
    ASSERT_EQ(first.size(), static_cast<size_t>(Turns));
    for (int turn = 0; turn < Turns; ++turn)
        ASSERT_EQ(first[turn], second[turn]) << "turn " << turn + 1;

    std::vector<uint8_t> saved;
    std::vector<uint8_t> again;
    const std::vector<std::string> loaded = Battle(SaveTurn, &saved, &again);
    ASSERT_EQ(loaded.size(), static_cast<size_t>(Turns));
    for (int turn = 0; turn < Turns; ++turn)
        ASSERT_EQ(loaded[turn], first[turn]) << "turn " << turn + 1;
    // "ai.bin" with armies, targets and waypoints round-trips byte for byte.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(again, saved);

    // The battle happened: armies formed, found targets and moved.
    const std::string& middle = first[SaveTurn - 1];
    EXPECT_NE(middle.find(" 4 t"), std::string::npos) << middle;
    EXPECT_NE(first.front(), first.back());
    EXPECT_GE(hurt, 4);
}

}  // namespace
}  // namespace AITest
