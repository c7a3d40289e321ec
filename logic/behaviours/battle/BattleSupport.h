#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

namespace GGL {

class CLogicProperties;

// Small reads the battle files share (not part of the behaviour's surface).
namespace BattleSupport {

// The rules, or their defaults without a game.
const CLogicProperties& Rules();
int32_t CurrentTurn();
// 1 normal, 2 rain, 3 snow; 1 without a game.
int32_t WeatherState();
// Truncates toward zero, held in the int range (NaN gives 0).
int32_t Truncate(float value);
// A person unit: a CDorvain or an entity of access category 1.
bool IsPersonUnit(EGL::CGLEEntity& entity);
// The first entity the entity holds under the type, or that holds it; 0 when none.
uint32_t HeldBy(EGL::CGLEEntity& entity, uint32_t attachmentType);
uint32_t Holding(EGL::CGLEEntity& entity, uint32_t attachmentType);
int32_t AskInt(EGL::CGLEEntity& entity, uint32_t eventId, int32_t start = 0);
bool AskBool(EGL::CGLEEntity& entity, uint32_t eventId);
void Send(EGL::CGLEEntity& entity, uint32_t eventId);
void SendEntity(EGL::CGLEEntity& entity, uint32_t eventId, uint32_t entityId);

}  // namespace BattleSupport

}  // namespace GGL
