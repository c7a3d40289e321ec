#pragma once

#include <cstdint>

namespace GGL {

// What the statistics sample of the game around them. The game's services
// read the engine logic and the player statuses (0 where a part is missing);
// tests set their own. Nothing here throws.
class IGameStatisticsServices {
public:
    virtual ~IGameStatisticsServices() = default;
    virtual uint32_t GetCurrentTurn() = 0;
    // The player's entities that the engine's player-entity iteration yields over the category.
    virtual uint32_t CountEntities(int player, uint32_t category) = 0;
    // The player's average worker motivation, no entity excluded.
    virtual float GetAverageMotivation(int player) = 0;
    // The player's amount of the good with its raw form.
    virtual float GetResourceAmount(int player, int32_t good) = 0;
};

class CGameStatisticsServices : public IGameStatisticsServices {
public:
    uint32_t GetCurrentTurn() override;
    uint32_t CountEntities(int player, uint32_t category) override;
    float GetAverageMotivation(int player) override;
    float GetResourceAmount(int player, int32_t good) override;
};

// The services in use: the game's unless others were set. Not owned.
IGameStatisticsServices& GetGameStatisticsServices();
// Null sets the game's services again.
void SetGameStatisticsServices(IGameStatisticsServices* services);

}  // namespace GGL
