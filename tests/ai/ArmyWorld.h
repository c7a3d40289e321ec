#pragma once

#include "AIWorld.h"

#include <cstdint>
#include <string>

namespace QN {
class CMemoryStream;
}

namespace GAI {
class CArmyFighting;
class CEntityDynamic;
class CPlayer;
}  // namespace GAI

namespace EGL {
// Exact equality of cells, for the tests' expectations.
inline bool operator==(const C2DVector& a, const C2DVector& b) {
    return a.x == b.x && a.y == b.y;
}
}  // namespace EGL

namespace AITest {

// The computer-player test world with the manager running: every leader
// made gets its record, players 1 and 2 are hostile and their AI is on once
// they have a record. The leader types get the categories Leader and their
// class's: swords (and spears, set when each is made) the test leader, bows
// the evil leader's type, cavalry the cavalry's.
class CArmyWorld : public CAIWorld {
public:
    enum EClass { Sword, Bow, Spear, Cavalry };

    CArmyWorld();
    ~CArmyWorld();

    // A leader of the class at the cell; its record exists and its player's AI is on.
    uint32_t LeaderOf(EClass unitClass, float x, float y, int player = 1, int soldiers = 0);
    uint32_t TypeOf(EClass unitClass);
    GAI::CEntityDynamic& Record(uint32_t leader);
    GAI::CPlayer& AiPlayer(int player);
    GAI::CArmyFighting& Army(int player, int index);
    // The armies' states, deployments, members and targets and the leaders'
    // component states, as one line of text.
    std::string AiState();
    // Saves the computer players into `saved`, then saves and loads the
    // logic and loads the computer players back into a fresh manager.
    bool SaveAndLoadWithComputerPlayers(QN::CMemoryStream& saved);
};

}  // namespace AITest
