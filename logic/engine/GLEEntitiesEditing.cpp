/*
 * Lets an editor list, create, delete and check entities of the current world by id. Proxies are
 * the one thing kept between calls; the rest is looked up afresh, so a missing world or entity
 * yields 0, null, false or, for deletion, true.
 */
#include "logic/engine/GLEEntitiesEditing.h"

#include "core/Event.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/GLEEEEntityProxy.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/Players.h"

namespace EGL {

// Defined here, where the proxy class is complete: the header only declares it, and the map's
// unique_ptr needs the full type to delete it.
CGLEEntitiesEditing::CGLEEntitiesEditing() = default;
CGLEEntitiesEditing::~CGLEEntitiesEditing() = default;

std::unique_ptr<IGLEEntityIDIterator> CGLEEntitiesEditing::CreateAreaIterator(float x0, float y0, float x1,
                                                                              float y1) {
    return std::make_unique<CGLEEntityAreaIterator>(C2DVector{x0, y0}, C2DVector{x1, y1});
}

std::unique_ptr<IGLEEntityIDIterator> CGLEEntitiesEditing::CreateIterator() {
    return std::make_unique<CGLEEntityIterator>();
}

QN::IObject* CGLEEntitiesEditing::GetEntityProxy(uint32_t entityId) {
    if (!GetEntityByIDChecked(entityId))
        return nullptr;
    // The map owns the proxy and does not drop it when the entity goes, so a pointer already
    // handed out outlives its entity.
    std::unique_ptr<CGLEEEEntityProxy>& proxy = m_proxies[entityId];
    if (!proxy)
        proxy = std::make_unique<CGLEEEEntityProxy>(entityId);
    return proxy.get();
}

uint32_t CGLEEntitiesEditing::CreateEntity(const CGLEEntityCreator& creator) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    CLogicFPMode fpMode;
    return world->CreateEntity(creator, true);
}

bool CGLEEntitiesEditing::DeleteEntity(uint32_t entityId) {
    CLogicFPMode fpMode;
    CGLEEntity* entity = GetEntityByIDChecked(entityId);
    if (!entity)
        return true;
    // Handlers hear of the removal while the entity is still intact, before Destroy and Kill.
    QN::CEvent event(EventId::BeforeReplace);
    entity->DispatchEvent(event);
    entity->Destroy(false);
    // Destroy alone leaves the object to nobody; deletion waits for the turn's end.
    entity->Kill(false);
    return true;
}

bool CGLEEntitiesEditing::IsPlayerValid(int32_t player) {
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world && world->GetPlayers() && world->GetPlayers()->IsPlayerPresent(player);
}

bool CGLEEntitiesEditing::IsEntityValid(uint32_t entityId) {
    const CGLEEntityManager* store = GetEntityManager();
    return store && store->IsIDValid(entityId);
}

}  // namespace EGL
