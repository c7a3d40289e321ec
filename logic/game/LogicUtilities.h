#pragma once

#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"

#include <cstdint>

// Small operations of the game logic that many parts use: player presence
// and relations, position tests, free positions, handing an entity to another
// player, the entity-created notification and the debug-mode flag.
namespace EGL {

class CGLEEntity;
class CGLEPlayers;

// The engine's invalid position.
inline constexpr C2DVector InvalidPosition{0.0f, 0.0f};

// False for ids outside 1-8 (nothing is read then) and for a null table;
// else the player's present flag.
bool IsPlayerPresent(const CGLEPlayers* players, int player);
// Both coordinates differ by less than epsilon.
bool IsNear(const C2DVector& a, const C2DVector& b, float epsilon);
bool IsInvalid(const C2DVector& position, float epsilon);

inline C2DVector operator+(const C2DVector& a, const C2DVector& b) {
    return {a.x + b.x, a.y + b.y};
}

}  // namespace EGL

namespace GGL {

// Both present, different, and a is Hostile towards b.
bool ArePlayersHostile(int a, int b);
// a or b absent, a equal to b, or a Friendly towards b.
bool ArePlayersAlliedOrSame(int a, int b);

// The nearest unblocked position within 1000 world units of `position` in
// the landscape sector of the entity's own position; false when none.
bool FindFreePositionNear(const EGL::CGLEEntity& entity, const EGL::C2DVector& position, EGL::C2DVector& out);

// Hands the entity to the player: the id unchanged when the player is absent
// or owns it already, 0 for id 0 or no entity; a leader is told (0x12008)
// and hands over its group itself, answering 0; any other entity is replaced
// by the engine, answering the new id.
uint32_t ChangeEntityPlayer(uint32_t entityId, int player);

// Posts 0x13004 ("FEEDBACK_EVENT_ENTITIES_EXCHANGED": creator, new entity)
// to the global event poster, then tells the computer players.
void PostEntityCreatedEvent(uint32_t creator, uint32_t entity);
// Where the computer players hear of new entities; null (the default) tells nobody.
using EntityCreatedNotifier = void (*)(uint32_t creator, uint32_t entity);
void SetEntityCreatedNotifier(EntityCreatedNotifier notifier);

// The process-wide debug-mode flag, false at start; Toggle answers the new value.
bool ToggleDebugMode();
bool IsDebugMode();

// The script state of the game callbacks; null without a game logic.
EScr::CLuaState* GetMainScriptState();

}  // namespace GGL
