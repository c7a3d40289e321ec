#pragma once

#include "logic/game/StateDigest.h"
#include "tools/replayscript/CommandScript.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace Framework {
class CGameEnvironment;
}

namespace GGL {
class CGLGameLogic;
}

namespace QNTools {

// A game logic on the game tree's data as the game enters a game, without a
// window or a clock: the tree's "base\data.qna" mounted, the environment, one
// script state and the logic. Commands made from a command script are given
// at the start of their turns, before the turn's tick. Owns the file-system
// manager's instance while it lives (it is made and destroyed here); one at a
// time in a process. Never throws; a failed step answers false.
class CHeadlessGame {
public:
    // `gameDir` is the laid-out game tree (the folder holding "base").
    explicit CHeadlessGame(const std::string& gameDir);
    ~CHeadlessGame();
    CHeadlessGame(const CHeadlessGame&) = delete;
    CHeadlessGame& operator=(const CHeadlessGame&) = delete;

    // Makes the environment and the logic; false (logged) when they cannot be made.
    bool Start();
    // Ends the logic, the script state and the environment, in reverse order.
    void End();

    // A map by its data path ("Maps\\SinglePlayer\\Greenvale") or a folder on disk.
    bool LoadMap(const char* path);
    bool Save(const char* folder);
    bool Load(const char* folder);

    // Resolves the script's names in the loaded map; false with the reason.
    bool SetCommands(const CCommandScript& script, std::string& error);
    // The commands made by SetCommands, by turn.
    const std::vector<CTimedCommand>& GetCommands() const { return m_commands; }
    // Hands them over (for writing a replay); none are given afterwards.
    std::vector<CTimedCommand> TakeCommands() { return std::move(m_commands); }

    // Runs turns until the logic's turn is `last`: each turn first gets its
    // commands, every tenth turn's checksum is taken before its tick (as the
    // game records it) and appended as (turn, checksum), and the whole state's
    // digest beside it as (turn, digest) when `digests` is given.
    void RunTo(int32_t last, std::vector<std::pair<int32_t, uint32_t>>* checksums,
               std::vector<std::pair<int32_t, GGL::CStateDigest>>* digests = nullptr);

    GGL::CGLGameLogic* Logic() const { return m_logic; }
    lua_State* Script() const;
    int32_t Turn() const;

private:
    std::string m_gameDir;
    std::unique_ptr<Framework::CGameEnvironment> m_environment;
    lua_State* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    std::vector<CTimedCommand> m_commands;
};

}  // namespace QNTools
