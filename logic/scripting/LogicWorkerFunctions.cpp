/*
 * Lets scripts order workers about, find the buildings they belong to and step through workers or
 * serfs that need attention. A unit's workplace, farm and residence are attachments of fixed
 * types, and being inside a building is a further attachment, so most answers come from comparing
 * attachment links. The "next" functions take an entity id to continue from and answer one id per
 * call; a script passes the last answer back in to move on. Predicates decide which entities such
 * a walk accepts.
 */
#include "core/IDManager.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/CategoryTable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Dorvain.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "logic/scripting/IdleDorvainPredicate.h"
#include "logic/scripting/LogicEntityWalks.h"
#include "logic/scripting/LogicFunctionLists.h"
#include "logic/scripting/LogicScriptArgs.h"

#include <vector>

// The functions of "Logic" about workers and serfs: work orders, their
// buildings and the walks to the next idle serf or homeless worker.
namespace GGL {

namespace {

constexpr uint32_t AttachmentInBuilding = 9;
constexpr uint32_t AttachmentFarm = 21;
constexpr uint32_t AttachmentResidence = 22;
constexpr uint32_t AttachmentWorkplace = 23;

// The id is looked up by name on each call. Callers take 0 as "no serf type" and skip their walk.
uint32_t SerfType() {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    return types ? types->GetIDByName("PU_Serf") : 0;
}

// The entity is attached to its building of that type and inside it.
bool IsAtBuilding(const EGL::CGLEEntity* entity, uint32_t attachmentType) {
    if (!entity)
        return false;
    const uint32_t building = FirstAttached(*entity, attachmentType);
    if (building == 0)
        return false;
    const EGL::CAttachmentMap& links = const_cast<EGL::CGLEEntity*>(entity)->GetAttachable().LinksToEntities();
    // An entity can hold several links of one type, so the whole range is searched instead of the
    // first link alone.
    const auto [first, last] = links.equal_range(AttachmentInBuilding);
    for (auto it = first; it != last; ++it)
        if (it->second.id == building)
            return true;
    return false;
}

// Passes entities that lack a first attachment of either of the types
// (a type of 0 is not asked).
class CWithoutPlacePredicate : public EGL::IGLEEntityPredicate {
public:
    CWithoutPlacePredicate(uint32_t typeA, uint32_t typeB) : m_typeA(typeA), m_typeB(typeB) {}
    // One missing place is enough. With farm and residence asked, a worker who has a farm but no
    // residence passes; with the farm alone asked, the same worker fails.
    bool Test(const EGL::CGLEEntity& entity) const override {
        return (m_typeA != 0 && FirstAttached(entity, m_typeA) == 0) ||
               (m_typeB != 0 && FirstAttached(entity, m_typeB) == 0);
    }

private:
    uint32_t m_typeA;
    uint32_t m_typeB;
};

// Shared by the three searches below: argument 1 is the player, argument 2 the id to continue
// from. A second type of 0 narrows the search to the first.
int NextWorkerWithout(EScr::CLuaState* L, uint32_t typeA, uint32_t typeB) {
    const CWithoutPlacePredicate without(typeA, typeB);
    const uint32_t category = CategoryWorker.GetID();
    const std::vector<uint32_t> none;
    return PushID(L, NextPlayerEntity(ArgInt(L, 1), category ? EGL::GetCategoryEntityTypes(category) : none,
                                      &without, ArgID(L, 2)));
}

// Of the type and player; with a building id, that building is the entity's
// workplace, farm or residence (its first attachment of each).
class CPredicate : public EGL::IGLEEntityPredicate {
public:
    CPredicate(uint32_t entityType, int32_t player, uint32_t building)
        : m_entityType(entityType), m_player(player), m_building(building) {}
    bool Test(const EGL::CGLEEntity& entity) const override {
        // The cheap comparisons come first, so attachments are looked up only for entities of the
        // right type and player.
        if (entity.GetType() != m_entityType || entity.GetPlayer() != m_player)
            return false;
        // Must come before the loop: FirstAttached answers 0 for a missing attachment, so
        // comparing with a building of 0 would pick entities lacking a place instead of accepting
        // them all.
        if (m_building == 0)
            return true;
        for (uint32_t type : {AttachmentWorkplace, AttachmentFarm, AttachmentResidence})
            if (FirstAttached(entity, type) == m_building)
                return true;
        return false;
    }

private:
    uint32_t m_entityType;
    int32_t m_player;
    uint32_t m_building;
};

}  // namespace

// Sends the order to whatever entity the id names, without testing for a worker; an id that
// resolves to null is ignored.
int LuaFunc_ForceWorkerToWork(EScr::CLuaState* L) {
    if (EGL::CGLEEntity* entity = ArgEntity(L, 1)) {
        QN::CEvent event(WorkerEvents::GoToWorkNow);
        entity->DispatchEvent(event);
    }
    return 0;
}

int LuaFunc_SetWorkTaskListsPerCycle(EScr::CLuaState* L) {
    const uint32_t type = ArgID(L, 2);
    if (type == 0)
        return 0;
    // One event object serves all the entities, so they receive the same count from argument 3.
    EGL::CEventValueInt event(WorkerEvents::WorkTaskListsPerCycle, ArgInt(L, 3));
    for (uint32_t id : PlayerEntitiesOfTypes(ArgInt(L, 1), {type}))
        if (EGL::CGLEEntity* entity = EGL::GetEntityByID(id))
            entity->DispatchEvent(event);
    return 0;
}

int LuaFunc_GetDorvainsWorkBuilding(EScr::CLuaState* L) {
    // ArgDorvain gives null for entities of other classes, so they answer 0 just like a unit
    // without a workplace.
    const CDorvain* unit = ArgDorvain(L, 1);
    return PushID(L, unit ? FirstAttached(*unit, AttachmentWorkplace) : 0);
}

int LuaFunc_GetDorvainsResidence(EScr::CLuaState* L) {
    const CDorvain* unit = ArgDorvain(L, 1);
    return PushID(L, unit ? FirstAttached(*unit, AttachmentResidence) : 0);
}

int LuaFunc_GetDorvainsFarm(EScr::CLuaState* L) {
    const CDorvain* unit = ArgDorvain(L, 1);
    return PushID(L, unit ? FirstAttached(*unit, AttachmentFarm) : 0);
}

int LuaFunc_IsDorvainAtWork(EScr::CLuaState* L) {
    // Takes any entity with a workplace link, whereas the residence and farm tests below accept
    // only a CDorvain.
    return PushFlag(L, IsAtBuilding(ArgEntity(L, 1), AttachmentWorkplace));
}

int LuaFunc_IsDorvainAtResidence(EScr::CLuaState* L) {
    return PushFlag(L, IsAtBuilding(ArgDorvain(L, 1), AttachmentResidence));
}

int LuaFunc_IsDorvainAtFarm(EScr::CLuaState* L) {
    return PushFlag(L, IsAtBuilding(ArgDorvain(L, 1), AttachmentFarm));
}

int LuaFunc_GetNumberOfIdleSerfs(EScr::CLuaState* L) {
    const uint32_t serf = SerfType();
    int32_t count = 0;
    if (serf != 0) {
        // The iterator holds a pointer to the predicate, so the predicate is declared first and
        // outlives it.
        const CIdleDorvainPredicate idle;
        EGL::CPlayerEntityIterator it(ArgInt(L, 1), serf, &idle);
        while (it.Next())
            ++count;
    }
    return PushInt(L, count);
}

int LuaFunc_GetNextIdleSerf(EScr::CLuaState* L) {
    const uint32_t serf = SerfType();
    const CIdleDorvainPredicate idle;
    // Argument 2 is the id to continue from. Without a serf type the answer is 0 and no walk
    // starts.
    return PushID(L, serf ? NextPlayerEntity(ArgInt(L, 1), {serf}, &idle, ArgID(L, 2)) : 0);
}

int LuaFunc_GetNextWorkerWithoutFarmOrResidence(EScr::CLuaState* L) {
    // Finds workers lacking either place, not only those lacking both.
    return NextWorkerWithout(L, AttachmentFarm, AttachmentResidence);
}

int LuaFunc_GetNextWorkerWithoutFarm(EScr::CLuaState* L) {
    return NextWorkerWithout(L, AttachmentFarm, 0);
}

int LuaFunc_GetNextWorkerWithoutResidence(EScr::CLuaState* L) {
    return NextWorkerWithout(L, AttachmentResidence, 0);
}

int LuaFunc_GetNextEntityOfPlayerOfTypeAtBuilding(EScr::CLuaState* L) {
    const EGL::CGLEEntity* given = ArgEntity(L, 1);
    const EGL::CGLEEntityManager* store = EGL::GetEntityManager();
    if (!given || !store)
        return PushID(L, 0);
    // Type and player come from the given entity, so the script passes only an example entity and
    // a building; a building of 0 accepts any place.
    const CPredicate predicate(given->GetType(), given->GetPlayer(), ArgID(L, 2));
    CNextEntityWalk walk(given->GetID());
    for (int32_t slot = 1; slot <= store->GetHighestUsedSlot(); ++slot) {
        const EGL::CGLEEntity* entity = store->GetSlot(slot).item;
        // Entities that fail the predicate are offered too, with false, so the walk sees every
        // occupied slot in order until it asks to stop. Empty slots are skipped.
        if (entity && !walk.Offer(*entity, predicate.Test(*entity)))
            break;
    }
    return PushID(L, walk.Answer());
}

namespace {

EScr::CLuaFunctionEntry s_workerRecords[] = {
    QN_LOGIC_COMMAND(ForceWorkerToWork),
    QN_LOGIC_COMMAND(SetWorkTaskListsPerCycle),
    QN_LOGIC_QUERY(GetDorvainsWorkBuilding),
    QN_LOGIC_QUERY(GetDorvainsResidence),
    QN_LOGIC_QUERY(GetDorvainsFarm),
    QN_LOGIC_QUERY(IsDorvainAtWork),
    QN_LOGIC_QUERY(IsDorvainAtResidence),
    QN_LOGIC_QUERY(IsDorvainAtFarm),
    QN_LOGIC_QUERY(GetNumberOfIdleSerfs),
    QN_LOGIC_QUERY(GetNextIdleSerf),
    QN_LOGIC_QUERY(GetNextWorkerWithoutFarmOrResidence),
    QN_LOGIC_QUERY(GetNextWorkerWithoutFarm),
    QN_LOGIC_QUERY(GetNextWorkerWithoutResidence),
    QN_LOGIC_QUERY(GetNextEntityOfPlayerOfTypeAtBuilding),
};

}  // namespace

}  // namespace GGL
