// The game logic's weather-machine effect on the players' weather towers.
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/Players.h"
#include "logic/engine/StaticEntry.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <vector>

namespace GGL {

namespace {

const EGL::CStaticEntityTypeID WeatherTowerType("PB_WeatherTower1");

// The ids of every present player's weather towers, players 1 to 8.
std::vector<uint32_t> WeatherTowers(EGL::CGLEGameLogic& world) {
    // Ids are gathered before any event is sent, so SwitchWeatherTowers does not dispatch while
    // the iterator is still walking the entities.
    std::vector<uint32_t> towers;
    EGL::CGLEPlayers* players = world.GetPlayers();
    // Type 0 would walk every type of the player.
    if (!players || WeatherTowerType.GetID() == 0)
        return towers;
    for (int player = 1; player <= EGL::CGLEPlayers::MaxPlayer; ++player) {
        // A player who is not present is skipped before an iterator is made for the id.
        if (!players->IsPlayerPresent(player))
            continue;
        EGL::CPlayerEntityIterator it(player, WeatherTowerType.GetID());
        while (it.Next())
            towers.push_back(it.Current()->GetID());
    }
    return towers;
}

// Effects 0 and 1 through `particleEvent`, then the sub-animation when the rules name one.
void SwitchWeatherTowers(uint32_t particleEvent, bool on) {
    EGL::CGLEGameLogic* world = GetEngineLogic();
    if (!world)
        return;
    const CLogicProperties* rules = GetLogicProperties();
    // Without rules the animation is 0, which leaves out the sub-animation but still sends both
    // particle events.
    const uint32_t animation = rules ? rules->weatherTowerAnim : 0;
    for (uint32_t id : WeatherTowers(*world)) {
        for (int effect = 0; effect <= 1; ++effect) {
            // Resolved again from the id before every event, as handling the previous one may have
            // removed the tower; a null result skips the event.
            if (EGL::CGLEEntity* tower = world->GetEntityManager().GetEntity(id)) {
                EGL::CEventValueInt event(particleEvent, effect);
                tower->DispatchEvent(event);
            }
        }
        EGL::CGLEEntity* tower = world->GetEntityManager().GetEntity(id);
        if (tower && animation != 0) {
            // Switching off sends animation 0 in place of the configured one. The outer test still
            // needs a configured animation, so with none set neither direction sends this event.
            EGL::CEventSubAnim event(EGL::EventId::SubAnim, on ? animation : 0, 0, false, true);
            tower->DispatchEvent(event);
        }
    }
}

}  // namespace

// The flag is set even when no tower was found or no engine logic is published. Save writes it to
// the flags file and Load restores it without sending the tower events again.
void CGLGameLogic::ActivateWeatherMachineEffects() {
    SwitchWeatherTowers(EGL::EventId::ParticleSlotOn, true);
    m_weatherMachineEffectsActive = true;
}

void CGLGameLogic::DeactivateWeatherMachineEffects() {
    SwitchWeatherTowers(EGL::EventId::ParticleSlotOff, false);
    m_weatherMachineEffectsActive = false;
}

}  // namespace GGL
