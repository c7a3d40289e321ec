/*
 * Wraps the lookups and event round trips that the battle code repeats, so that its callers need
 * no null checks for a missing game, world or weather handler. The queries put an event on the
 * stack, dispatch it to the entity and read the answer back from the same event. Nothing is kept
 * between calls except one set of default rules.
 */
#include "logic/behaviours/battle/BattleSupport.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL::BattleSupport {

namespace {
constexpr int32_t AccessCategoryDorvain = 1;
}

const CLogicProperties& Rules() {
    // Static because the function returns a reference, which must outlive the call when there is
    // no game.
    static const CLogicProperties defaults;
    const CLogicProperties* rules = GetLogicProperties();
    return rules ? *rules : defaults;
}

int32_t CurrentTurn() {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? static_cast<int32_t>(world->GetCurrentTurn()) : 0;
}

int32_t WeatherState() {
    CGLGameLogic* game = GetGameLogic();
    const CWeatherHandler* weather = game ? game->GetWeatherHandler() : nullptr;
    return weather ? weather->GetCurrentWeatherState() : 1;
}

int32_t Truncate(float value) {
    // Written as a negated comparison so that NaN enters this branch too, where it fails the
    // second test and gives 0. For example, -3e9 gives -2000000000 and -2.7 goes on to the cast
    // and gives -2.
    if (!(value > -2.0e9f))
        return value < 0.0f ? -2000000000 : 0;
    return value < 2.0e9f ? static_cast<int32_t>(value) : 2000000000;
}

bool IsPersonUnit(EGL::CGLEEntity& entity) {
    return CDorvain::FromEntity(&entity) != nullptr || entity.GetAccessCategory() == AccessCategoryDorvain;
}

uint32_t HeldBy(EGL::CGLEEntity& entity, uint32_t attachmentType) {
    return EGL::GetFirst(entity.GetAttachable().LinksFromEntities(), attachmentType);
}

uint32_t Holding(EGL::CGLEEntity& entity, uint32_t attachmentType) {
    return EGL::GetFirst(entity.GetAttachable().LinksToEntities(), attachmentType);
}

int32_t AskInt(EGL::CGLEEntity& entity, uint32_t eventId, int32_t start) {
    EGL::CEventGetValueInt query(eventId);
    // The start value is what the caller gets back when no handler sets another.
    query.SetValue(start);
    entity.DispatchEvent(query);
    return query.GetValue();
}

bool AskBool(EGL::CGLEEntity& entity, uint32_t eventId) {
    EGL::CEventGetValueBool query(eventId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

void Send(EGL::CGLEEntity& entity, uint32_t eventId) {
    QN::CEvent event(eventId);
    entity.DispatchEvent(event);
}

void SendEntity(EGL::CGLEEntity& entity, uint32_t eventId, uint32_t entityId) {
    EGL::CEvent1Entity event(eventId, entityId);
    entity.DispatchEvent(event);
}

}  // namespace GGL::BattleSupport
