#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

struct STechnology;

// What a person unit and its profile need of the game around them: weather,
// diplomacy, research, the attraction bookkeeping and the building geometry.
// The game's services read the running game logic and answer the neutral
// value (weather state 1, not hostile, state 0, nothing is a building) for
// what is absent. Tests set their own. Nothing here throws or allocates.
class IDorvainServices {
public:
    virtual ~IDorvainServices() = default;

    // 1 normal, 2 rain, 3 snow.
    virtual int32_t GetWeatherState() = 0;
    // The diplomacy state of `other` as seen from `player` is hostile (3).
    virtual bool IsHostile(int player, int other) = 0;
    // The player's research state of the technology (4 researched); 0 for an absent player.
    virtual uint32_t GetResearchState(int player, uint32_t technology) = 0;
    // Null for an id the game does not define.
    virtual const STechnology* GetTechnology(uint32_t technology) = 0;

    // The player's attraction bookkeeping.
    virtual void AddToAttraction(int player, uint32_t entityId) = 0;
    virtual void RemoveFromAttraction(int player, uint32_t entityId) = 0;
    virtual void NoteEntityTypeLeft(int player, uint32_t entityType) = 0;

    // Buildings: false for an entity that is none; the offsets are in the
    // building's frame, the positions in world units.
    virtual bool IsBuilding(EGL::CGLEEntity& entity) = 0;
    virtual EGL::C2DVector GetDoorOffset(EGL::CGLEEntity& building) = 0;
    virtual EGL::C2DVector GetLeaveOffset(EGL::CGLEEntity& building) = 0;
    virtual EGL::C2DVector GetLeavePosition(EGL::CGLEEntity& building) = 0;
    virtual EGL::C2DVector GetApproachPosition(EGL::CGLEEntity& building) = 0;
    virtual bool IsLeavePositionClear(EGL::CGLEEntity& building) = 0;
    // The turn at which the next unit may leave.
    virtual uint32_t ScheduleDeparture(EGL::CGLEEntity& building) = 0;
};

// The services in use: the game's unless others were set. Not owned.
IDorvainServices& GetDorvainServices();
// Null sets the game's services again.
void SetDorvainServices(IDorvainServices* services);

}  // namespace GGL
