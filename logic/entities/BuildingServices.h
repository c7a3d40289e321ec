#pragma once

#include <cstdint>
#include <vector>

namespace GGL {

class CBuilding;
struct CModifierRecord;

// What buildings need of other game parts: the weather state, the technology
// modifiers of a player, the attraction bookkeeping and research at a
// building. The game's services read the running game logic and answer the
// neutral value (weather state 1, a value unmodified) for what is absent;
// tests install their own, which are not owned.
class IBuildingServices {
public:
    virtual ~IBuildingServices() = default;
    // 1 normal, 2 rain, 3 snow.
    virtual int32_t GetWeatherState() = 0;
    // The value passed through the player's researched technologies of the record.
    virtual float ApplyModifiers(int32_t player, const CModifierRecord& modifiers, float value) = 0;
    virtual void EnterAttraction(CBuilding& building) = 0;
    virtual void LeaveAttraction(CBuilding& building) = 0;
    virtual void CancelResearch(CBuilding& building) = 0;
    // The types of an upgrade category in order, from the player's building
    // upgrade manager; none without it.
    virtual std::vector<uint32_t> GetUpgradeCategoryTypes(int32_t /*player*/, uint32_t /*category*/) { return {}; }
};

IBuildingServices& GetBuildingServices();
// Null restores the game's services.
void SetBuildingServices(IBuildingServices* services);

}  // namespace GGL
