#pragma once

#include <cstdint>
#include <vector>

namespace EGL {
class CGLEEntity;
}

namespace GGL {
class CBattleBehavior;
}

// Small helpers the hero abilities share for their links and targets.
namespace GGL::AbilityLinks {

// The ids the entity holds under the type, copied: detaching changes the lists.
std::vector<uint32_t> Held(EGL::CGLEEntity& entity, uint32_t type);
// The first entity held under the type that still exists; null when none.
EGL::CGLEEntity* FirstHeld(EGL::CGLEEntity& entity, uint32_t type);
// The first entity holding this one under the type that still exists; null when none.
EGL::CGLEEntity* FirstHolder(EGL::CGLEEntity& entity, uint32_t type);
// Drops every link of the type the entity holds, without events.
void DropAll(EGL::CGLEEntity& entity, uint32_t type);
// The entity's answer to a yes/no query (false unanswered).
bool AskBool(EGL::CGLEEntity& entity, uint32_t query);
// The owner's player regards the entity's player as hostile, both present.
bool IsHostileTarget(const EGL::CGLEEntity& owner, const EGL::CGLEEntity& target);
// The entity's battle behaviour (query 0x15026); null without one.
CBattleBehavior* BattleOf(EGL::CGLEEntity& entity);
// Runs a task without arguments at once on the entity.
void RunTask(EGL::CGLEEntity& entity, int taskId);
// Dispatches a plain event to the entity.
void Tell(EGL::CGLEEntity& entity, uint32_t eventId);

}  // namespace GGL::AbilityLinks
