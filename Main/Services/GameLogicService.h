#pragma once

#include <cstdint>

namespace Framework {

// What the framework asks of the game logic core while a game runs.
// Answers null and 0 when no game logic exists. Never throws.
class IGameLogicService {
public:
    virtual ~IGameLogicService() = default;
    // The one game logic object, handed to the sound system at a game's start.
    virtual void* GetGameLogic() = 0;
    // Logic turns run so far in the current game.
    virtual int32_t GetCurrentTurn() = 0;
};

}  // namespace Framework
