#pragma once

#include "Main/GameModes/GameEnvironment.h"
#include "logic/game/GLGameLogic.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QNTest {

// The id of an entity type of the game's table; 0 when unknown.
uint32_t EntityTypeId(const char* name);

// The game tree's data archive mounted as the game mounts it, the log in a
// temporary folder, and a game entered as the game modes enter it.
class GreenvaleGame : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Enters a game: the environment, a script state, the game logic; null if
    // the game logic could not be made.
    GGL::CGLGameLogic* Start();
    // Leaves it in reverse order.
    void End();
    // Saves and loads a game as the program does: the logic, then the
    // computer players' "ai.bin" in the same folder.
    bool SaveGame(const char* folder);
    bool LoadGame(const char* folder);
    // Runs the game to turn `last`: `before(turn)` ahead of each turn, and
    // ahead of every tenth turn a record "turn: checksum" (the checksum as the
    // game modes take it), the whole state's digest (GGL::CStateDigest) and
    // what `describe()` adds.
    std::vector<std::string> RunTo(int32_t last, const std::function<std::string()>& describe = {},
                                   const std::function<void(int32_t)>& before = {});

    QNTest::TempDir m_dir;
    std::unique_ptr<Framework::CGameEnvironment> m_environment;
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
};

}  // namespace QNTest
