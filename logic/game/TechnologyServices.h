#pragma once

#include <cstdint>
#include <vector>

namespace GGL {

class CResourceRecord;
struct STechnology;

// What the research states need of the game around them: the technologies,
// the player's goods, the game time, the player's ready entities, the upgrade
// categories and the statistics. The game's services read the game logic
// (null and 0 while it is not there); tests set their own. Nothing here throws.
class ITechnologyServices {
public:
    virtual ~ITechnologyServices() = default;
    // The record of the id; null outside 1 to count - 1.
    virtual const STechnology* GetTechnology(uint32_t technology) = 0;
    // The technology id manager's count (ids 1 to count - 1); 0 without technologies.
    virtual uint32_t GetTechnologyCount() = 0;
    // The present player's goods; null otherwise.
    virtual CResourceRecord* GetResources(int player) = 0;
    virtual uint32_t GetCurrentTurn() = 0;
    // Game milliseconds of one turn.
    virtual int32_t GetTurnMilliseconds() = 0;
    // The player's entities of the types that report themselves ready, counted up to `enough`.
    virtual int32_t CountReadyEntities(int player, const std::vector<uint32_t>& types, int32_t enough) = 0;
    // The entity types the upgrade category has at the player's building upgrade manager.
    virtual void GetUpgradeCategoryTypes(int player, uint32_t category, std::vector<uint32_t>& types) = 0;
    // Appends the technology with the turn / 10 to the player's researched statistics.
    virtual void AddResearchedTechnology(int player, uint32_t technology) = 0;
};

// The services over the running game logic and its engine logic.
class CGameTechnologyServices : public ITechnologyServices {
public:
    const STechnology* GetTechnology(uint32_t technology) override;
    uint32_t GetTechnologyCount() override;
    CResourceRecord* GetResources(int player) override;
    uint32_t GetCurrentTurn() override;
    int32_t GetTurnMilliseconds() override;
    int32_t CountReadyEntities(int player, const std::vector<uint32_t>& types, int32_t enough) override;
    void GetUpgradeCategoryTypes(int player, uint32_t category, std::vector<uint32_t>& types) override;
    void AddResearchedTechnology(int player, uint32_t technology) override;
};

// The services in use: the game's unless others were set. Not owned.
ITechnologyServices& GetTechnologyServices();
// Null sets the game's services again.
void SetTechnologyServices(ITechnologyServices* services);

}  // namespace GGL
