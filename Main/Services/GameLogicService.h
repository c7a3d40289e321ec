#pragma once

namespace Framework {

// What the framework asks of the game logic core while a game runs.
// Answers null when no game logic exists. Never throws.
class IGameLogicService {
public:
    virtual ~IGameLogicService() = default;
    // The one game logic object, handed to the sound system at a game's start.
    virtual void* GetGameLogic() = 0;
};

}  // namespace Framework
