#pragma once

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

// What hero abilities ask of their unit's battle behaviour (found through
// the query 0x15026): to drop its battle targets and to take a command.
namespace GGL::HeroBattle {

// True when the entity has a battle behaviour.
bool HasBattle(EGL::CGLEEntity& entity);
// The battle behaviour's command, then its targets released; false without one.
bool EnterCommand(EGL::CGLEEntity& entity, int32_t command);
// The battle behaviour's command alone; false without one.
bool SetCommand(EGL::CGLEEntity& entity, int32_t command);
// Its targets released, the command unchanged; false without one.
bool ReleaseTargets(EGL::CGLEEntity& entity);

}  // namespace GGL::HeroBattle
