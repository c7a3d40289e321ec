/*
 * Answers script calls about entities. Each registered function reads its arguments from the Lua
 * stack by position, finds entities by id, name, type, player or place, pushes its answer and
 * returns how many values it pushed. Each also sets the logic's floating-point mode before it
 * reads an argument, so conversions and distance arithmetic run under it. The helpers at the top
 * read arguments and push numbers, and the tables at the end bind the functions to their names in
 * "Logic". No state is kept here between calls: the distance checks live in the current game
 * logic, the rest in the entity manager, the players and the region lists.
 */
#include "core/IDManager.h"
#include "logic/engine/DistanceChecks.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/LogicScriptLists.h"
#include "logic/engine/LogicScriptSupport.h"
#include "logic/engine/NearestEntities.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/Players.h"
#include "logic/engine/RegionLists.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

#include <algorithm>
#include <vector>

// The query functions of "Logic" about entities: lookups, counts, lists and
// searches. Missing entities and absent players answer the stated defaults.
namespace EGL {

namespace {

// These sizes serve both as the length of the local id buffers and as the cap given to ListCount.
// A function must use the same constant for both, or a script's max could run past the end of its
// buffer.
constexpr int SearchListSize = 16;
constexpr int PlayerListSize = 48;

// Id 0 means no entity and is not looked up. The result can be null, so every caller tests it.
// This reads numeric ids only; the functions that also take a script name go through
// GetEntityFromLuaArg.
CGLEEntity* EntityArg(EScr::CLuaState* L, int index) {
    const uint32_t id = static_cast<uint32_t>(EScr::LuaGetInt(L, index));
    return id != 0 ? GetEntityByIDChecked(id) : nullptr;
}

// Takes two arguments, x at index and y at index + 1, so the caller's next argument is at index +
// 2: a position at 2 puts the range at 4.
C2DVector PositionArgs(EScr::CLuaState* L, int index) {
    return {EScr::LuaGetFloat(L, index), EScr::LuaGetFloat(L, index + 1)};
}

// max capped at the list size; below 1 nothing is searched.
int ListCount(EScr::CLuaState* L, int index, int listSize) {
    // With a list size of 16, a request for 100 becomes 16 and a request for 5 stays 5. A request
    // of -3 stays -3, so each caller has to test for max > 0 before it searches.
    return std::min(EScr::LuaGetInt(L, index), listSize);
}

// The returned 1 is the number of Lua results, which lets a query end with "return
// PushNumber(...)".
int PushNumber(EScr::CLuaState* L, double value) {
    EScr::LuaPushDouble(L, value);
    return 1;
}

int GetEntityType(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    return PushNumber(L, entity ? entity->GetType() : 0);
}

// Counts by stepping through every match, while the per-player count below reads the size of a
// list that is already kept.
int GetNumberOfEntitiesOfType(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    int count = 0;
    if (GetEntityManager()) {
        // The iterator is given the predicate's address, so the predicate is declared first and
        // outlives it.
        const CGLEEntityTypePredicate ofType(static_cast<uint32_t>(EScr::LuaGetInt(L, 1)));
        CGLEEntityIterator it(&ofType);
        while (it.Next())
            ++count;
    }
    return PushNumber(L, count);
}

int GetNumberOfEntitiesOfTypeOfPlayer(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    // Each step of this chain may come up empty: no world, no players, no map for the player
    // number, no list for the type. Every one of these ends as a count of 0.
    const CEntityVectorMap* entities =
        world && world->GetPlayers() ? world->GetPlayers()->GetEntityVectorMap(EScr::LuaGetInt(L, 1)) : nullptr;
    const CEntityVectorMap::EntityVector* ofType =
        entities ? entities->Get(static_cast<uint32_t>(EScr::LuaGetInt(L, 2))) : nullptr;
    return PushNumber(L, ofType ? static_cast<double>(ofType->size()) : 0.0);
}

int GetEntities(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const int max = ListCount(L, 2, SearchListSize);
    uint32_t ids[SearchListSize];
    int count = 0;
    if (max > 0 && GetEntityManager()) {
        const CGLEEntityTypePredicate ofType(static_cast<uint32_t>(EScr::LuaGetInt(L, 1)));
        CGLEEntityIterator it(&ofType);
        // The count is tested before Next, so the loop stops as soon as the buffer is full. With
        // max 2 and five matches it fills ids[0] and ids[1] and leaves the other three.
        while (count < max && it.Next())
            ids[count++] = it.Current();
    }
    return PushEntityIDList(L, ids, count);
}

// Entity type 0 takes every type whose access category is in the mask.
int GetEntitiesInArea(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const uint32_t type = static_cast<uint32_t>(EScr::LuaGetInt(L, 1));
    const C2DVector position = PositionArgs(L, 2);
    const float range = EScr::LuaGetFloat(L, 4);
    const int max = ListCount(L, 5, SearchListSize);
    // Built for every call but handed on only for type 0. When a script names a type, the mask in
    // argument 6 has no effect.
    const CEntityAccessCategoryPredicate access(GetAccessMaskFromLuaArg(L, 6));
    uint32_t ids[SearchListSize];
    int count = 0;
    // The search takes the squared range: a range of 500 goes in as 250000. If max is below 1 or
    // there is no entity manager, count stays 0 and an empty list is pushed.
    if (max > 0 && GetEntityManager())
        count = FindNearestEntitiesOfType(ids, position, range * range, type, max, type == 0 ? &access : nullptr,
                                          false);
    return PushEntityIDList(L, ids, count);
}

// Works like GetEntitiesInArea, but the player comes first and moves every other argument up by
// one. The mask again counts only for type 0.
int GetPlayerEntitiesInArea(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const int player = EScr::LuaGetInt(L, 1);
    const uint32_t type = static_cast<uint32_t>(EScr::LuaGetInt(L, 2));
    const C2DVector position = PositionArgs(L, 3);
    const float range = EScr::LuaGetFloat(L, 5);
    const int max = ListCount(L, 6, SearchListSize);
    const CEntityAccessCategoryPredicate access(GetAccessMaskFromLuaArg(L, 7));
    uint32_t ids[SearchListSize];
    int count = 0;
    if (max > 0 && GetEntityManager())
        count = FindNearestEntitiesOfPlayer(player, ids, position, range * range, type, max,
                                            type == 0 ? &access : nullptr, false);
    return PushEntityIDList(L, ids, count);
}

// Shared by the two functions below, which set the floating-point mode before calling it. The
// caller must already have capped max at PlayerListSize, because the buffer has a fixed length and
// the loop trusts max.
int PushPlayerEntities(EScr::CLuaState* L, int player, uint32_t type, int max) {
    uint32_t ids[PlayerListSize];
    int count = 0;
    if (max > 0 && GetEntityManager()) {
        CPlayerEntityIterator it(player, type);
        // This iterator's Current gives the entity itself, not its id as in GetEntities, hence the
        // GetID.
        while (count < max && it.Next())
            ids[count++] = it.Current()->GetID();
    }
    return PushEntityIDList(L, ids, count);
}

int GetPlayerEntities(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    return PushPlayerEntities(L, EScr::LuaGetInt(L, 1), static_cast<uint32_t>(EScr::LuaGetInt(L, 2)),
                              ListCount(L, 3, PlayerListSize));
}

// Type 0 stands for all types here, so there is no type argument and max is the second one.
int GetAllPlayerEntities(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    return PushPlayerEntities(L, EScr::LuaGetInt(L, 1), 0, ListCount(L, 2, PlayerListSize));
}

int IsPlayerEntityInArea(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    bool found = false;
    if (GetRegionArray()) {
        const CPlayerPredicate ofPlayer(EScr::LuaGetInt(L, 1));
        // The range goes in as it is, not squared as for the FindNearest functions. One successful
        // Next settles the answer, so the remaining entities are not visited.
        CNearbyEntityIterator it(PositionArgs(L, 2), EScr::LuaGetFloat(L, 4), GetAccessMaskFromLuaArg(L, 5),
                                 &ofPlayer, 0);
        found = it.Next();
    }
    return PushNumber(L, found ? 1 : 0);
}

int IsPlayerEntityOfCategoryInArea(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const int player = EScr::LuaGetInt(L, 1);
    const C2DVector position = PositionArgs(L, 2);
    const float range = EScr::LuaGetFloat(L, 4);
    std::vector<uint32_t> categories;
    // Without the name table each name still adds an entry, with id 0, so the list has as many
    // entries as the script gave names.
    const QN::IIDManager* names = GetIDTable(EIDTable::EntityCategories);
    // The names end at the first argument that is not a string.
    for (int index = 5; lua_type(L, index) == LUA_TSTRING; ++index)
        categories.push_back(names ? names->GetIDByName(lua_tostring(L, index)) : 0);
    // The vector is moved into the predicate and must not be used after this line.
    const CEntityCategoriesPredicate inCategories(std::move(categories));
    uint32_t id = 0;
    // Type 0 with max 1 asks for a single entity of whatever type that passes the category
    // predicate, which is enough for a yes or no. The id is only the one-element buffer the search
    // writes to; its value is not used.
    const int found =
        GetEntityManager() ? FindNearestEntitiesOfPlayer(player, &id, position, range * range, 0, 1, &inCategories,
                                                         false)
                           : 0;
    return PushNumber(L, found > 0 ? 1 : 0);
}

int GetEntityIDByName(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntityManager* store = GetEntityManager();
    // The type test is strict: a number is not turned into a name but answers 0, as does a missing
    // argument.
    const uint32_t id = store && lua_type(L, 1) == LUA_TSTRING ? store->GetEntityIDByName(lua_tostring(L, 1)) : 0;
    PushEntityID(L, id);
    return 1;
}

// A failed lookup is the whole test, so an id that never belonged to an entity also counts as
// destroyed. The answer is a Lua boolean, unlike the 1 or 0 of IsPlayerEntityInArea; Lua treats
// the number 0 as true, so scripts must compare those numbers.
int IsEntityDestroyed(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    EScr::LuaPushBool(L, GetEntityFromLuaArg(L, 1) == nullptr);
    return 1;
}

// This is not the exact opposite of IsEntityDestroyed: an entity that can still be found but has 0
// health is neither alive nor destroyed.
int IsEntityAlive(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityFromLuaArg(L, 1);
    EScr::LuaPushBool(L, entity && entity->GetHealth() > 0);
    return 1;
}

int IsEntityMoving(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    bool moving = false;
    if (CGLEEntity* entity = GetEntityFromLuaArg(L, 1)) {
        // The question is put as an event. The entity's handling of it leaves the answer in query,
        // so the value can be read only after DispatchEvent.
        CEventGetValueBool query(EventId::HasLeftStartPosition);
        entity->DispatchEvent(query);
        moving = query.GetValue();
    }
    EScr::LuaPushBool(L, moving);
    return 1;
}

int GetEntityExplorationRange(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    return PushNumber(L, entity ? entity->GetExplorationValue() : 0.0f);
}

int GetEntityHealth(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    // The default is -1 and not 0, so that a script can tell a missing entity from one without
    // health.
    return PushNumber(L, entity ? entity->GetHealth() : -1);
}

int GetEntityMaxHealth(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    return PushNumber(L, entity ? entity->GetMaxHealth() : -1);
}

int GetEntityTypeName(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const uint32_t type = static_cast<uint32_t>(EScr::LuaGetInt(L, 1));
    const QN::IIDManager* names = GetIDTable(EIDTable::EntityTypes);
    // Type 0 is not looked up. Whatever the cause of a null name, the script gets nil, which it
    // can test directly.
    const char* name = type != 0 && names ? names->GetNameByID(type) : nullptr;
    if (name)
        EScr::LuaPushString(L, name);
    else
        lua_pushnil(L);
    return 1;
}

int EntityGetPlayer(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    return PushNumber(L, entity ? entity->GetPlayer() : 0);
}

int CheckEntitiesDistance(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* first = EntityArg(L, 1);
    const CGLEEntity* second = EntityArg(L, 2);
    const float distance = EScr::LuaGetFloat(L, 3);
    // Comparing squares saves the square root, and the limit itself counts as within: entities at
    // (0, 0) and (3, 4) with distance 5 give 25 <= 25, so the answer is 1.
    const bool within =
        first && second && first->GetPosition().DistanceSquared(second->GetPosition()) <= distance * distance;
    return PushNumber(L, within ? 1 : 0);
}

int GetEntityName(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    EScr::LuaPushString(L, entity ? entity->GetName().c_str() : "");
    return 1;
}

int GetEntityPosition(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    // A missing entity answers like one standing at 0, 0. A script that must tell them apart has
    // to check first that the entity exists.
    const C2DVector position = entity ? entity->GetPosition() : C2DVector{};
    EScr::LuaPushDouble(L, position.x);
    EScr::LuaPushDouble(L, position.y);
    return 2;
}

// The player's entities of the type in their iteration order; after the last comes the first.
int GetNextEntityOfPlayerOfType(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    // Player and type are taken from the entity itself, so the script passes only its id.
    const CEntityVectorMap* entities =
        entity && world->GetPlayers() ? world->GetPlayers()->GetEntityVectorMap(entity->GetPlayer()) : nullptr;
    const CEntityVectorMap::EntityVector* ofType = entities ? entities->Get(entity->GetType()) : nullptr;
    uint32_t next = 0;
    if (ofType) {
        // In a list A, B, C, asking for B gives C and asking for C gives A; a lone entity gives
        // itself. A script walking the list must therefore stop when its starting id comes back.
        // An entity not found in the list answers 0.
        const auto it = std::find(ofType->begin(), ofType->end(), entity);
        if (it != ofType->end())
            next = (it + 1 != ofType->end() ? *(it + 1) : ofType->front())->GetID();
    }
    PushEntityID(L, next);
    return 1;
}

int GetEntityAtPosition(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    uint32_t id = 0;
    if (GetEntityManager()) {
        const C2DVector position = PositionArgs(L, 1);
        // Both corners of the area are the same point, so only an entity exactly there is found.
        CGLEEntityAreaIterator it(position, position);
        if (it.Next())
            id = it.Current();
    }
    PushEntityID(L, id);
    return 1;
}

// The fourth argument is the event the check posts; scripts give
// LOGIC_EVENT_ENTITY_IN_RANGE_OF_ENTITY, which is also taken when it is missing.
int AddEntityToEntityDistanceCheck(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* watched = EntityArg(L, 1);
    const CGLEEntity* other = EntityArg(L, 2);
    // Both entities must exist now, or no check is added. The script gets no result either way.
    if (watched && other) {
        // Only a real Lua number is taken as the event; a string of digits gets the default too.
        const uint32_t eventId = lua_type(L, 4) == LUA_TNUMBER ? static_cast<uint32_t>(EScr::LuaGetInt(L, 4))
                                                               : EventId::EntityInRange;
        CGLEGameLogic::GetCurrent()->GetDistanceChecks().Add(watched->GetID(), other->GetID(),
                                                             EScr::LuaGetFloat(L, 3), eventId);
    }
    return 0;
}

int RemoveEntityToEntityDistanceCheck(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    // The ids are passed on without looking the entities up, so a check can be removed even after
    // its entities are gone.
    if (CGLEGameLogic* world = CGLEGameLogic::GetCurrent())
        world->GetDistanceChecks().Remove(static_cast<uint32_t>(EScr::LuaGetInt(L, 1)),
                                          static_cast<uint32_t>(EScr::LuaGetInt(L, 2)));
    return 0;
}

int RemoveEntityToEntityDistanceCheckForMainID(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEGameLogic* world = CGLEGameLogic::GetCurrent())
        world->GetDistanceChecks().RemoveAll(static_cast<uint32_t>(EScr::LuaGetInt(L, 1)));
    return 0;
}

int IsEntityInCategory(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    return PushNumber(L, entity && entity->IsInCategory(static_cast<uint32_t>(EScr::LuaGetInt(L, 2))) ? 1 : 0);
}

// A type without logic props (0, or past the type table) is in no category.
int IsEntityTypeInCategory(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    // Works on the type alone, so no entity of that type has to exist.
    const bool in = IsTypeInCategory(static_cast<uint32_t>(EScr::LuaGetInt(L, 1)),
                                     static_cast<uint32_t>(EScr::LuaGetInt(L, 2)));
    return PushNumber(L, in ? 1 : 0);
}

int GetSector(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CGLEEntity* entity = EntityArg(L, 1);
    return PushNumber(L, entity ? entity->GetSector() : 0);
}

int GetEntityOrientation(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityFromLuaArg(L, 1);
    // A missing entity gives no result at all here, where most of the other queries push a
    // default. In a Lua assignment the script sees nil.
    if (!entity)
        return 0;
    return PushNumber(L, entity->GetOrientation() * RadiansToDegrees);
}

// Kills every other entity near the given one; collected first, as a kill changes the region lists.
int DebugTestNearbyEntityIterator(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* centre = EntityArg(L, 1);
    if (!centre || !GetRegionArray())
        return 0;
    std::vector<uint32_t> found;
    // Only ids are collected, since a pointer could go stale once the kills begin.
    CNearbyEntityIterator it(centre->GetPosition(), 2500.0f, 30, nullptr, 0);
    while (it.Next()) {
        if (it.Current() != centre)
            found.push_back(it.Current()->GetID());
    }
    for (uint32_t id : found) {
        // Each id is looked up again because an earlier kill in this loop may have taken the
        // entity away.
        if (CGLEEntity* entity = GetEntityByID(id))
            entity->Kill(false);
    }
    return 0;
}

// Every row made with this goes on the query list, including the functions that add and remove
// distance checks.
#define QUERY(name, function, text) {LogicQueryList(), "Logic", name, &function, text}

// The functions are local to this file, so scripts reach one only through its row here. The string
// is the name that scripts use.
EScr::CLuaFunctionEntry s_queries[] = {
    QUERY("GetEntityType", GetEntityType, "The entity's type; 0 when it does not exist."),
    QUERY("GetNumberOfEntitiesOfType", GetNumberOfEntitiesOfType, "The number of entities of a type."),
    QUERY("GetNumberOfEntitiesOfTypeOfPlayer", GetNumberOfEntitiesOfTypeOfPlayer,
          "The number of a player's entities of a type (player, type)."),
    QUERY("GetEntities", GetEntities, "Up to 16 entities of a type (type, max): the count, then the ids."),
    QUERY("GetEntitiesInArea", GetEntitiesInArea,
          "Up to 16 entities nearest to a place (type, x, y, range, max, access categories)."),
    QUERY("GetPlayerEntities", GetPlayerEntities, "Up to 48 of a player's entities of a type (player, type, max)."),
    QUERY("GetAllPlayerEntities", GetAllPlayerEntities, "Up to 48 of a player's entities (player, max)."),
    QUERY("GetPlayerEntitiesInArea", GetPlayerEntitiesInArea,
          "Up to 16 of a player's entities nearest to a place (player, type, x, y, range, max, access categories)."),
    QUERY("IsPlayerEntityInArea", IsPlayerEntityInArea,
          "1 when an entity of the player is within range (player, x, y, range, access categories)."),
    QUERY("IsPlayerEntityOfCategoryInArea", IsPlayerEntityOfCategoryInArea,
          "1 when an entity of the player in one of the named categories is within range (player, x, y, range, names...)."),
    QUERY("GetEntityIDByName", GetEntityIDByName, "The id of the entity of that script name; 0 when none."),
    QUERY("IsEntityDestroyed", IsEntityDestroyed, "True when no such entity exists (id or name)."),
    QUERY("IsEntityAlive", IsEntityAlive, "True when the entity exists and has health (id or name)."),
    QUERY("IsEntityMoving", IsEntityMoving, "True when the entity is on its way (id or name)."),
    QUERY("GetEntityExplorationRange", GetEntityExplorationRange, "The entity's exploration range; 0 when none."),
    QUERY("GetEntityHealth", GetEntityHealth, "The entity's health; -1 when it does not exist."),
    QUERY("GetEntityMaxHealth", GetEntityMaxHealth, "The entity's maximum health; -1 when it does not exist."),
    QUERY("GetEntityTypeName", GetEntityTypeName, "The name of an entity type; nil when unknown."),
    QUERY("EntityGetPlayer", EntityGetPlayer, "The entity's player; 0 when it does not exist."),
    QUERY("CheckEntitiesDistance", CheckEntitiesDistance, "1 when two entities are at most the distance apart."),
    QUERY("GetEntityName", GetEntityName, "The entity's script name; empty when none."),
    QUERY("GetEntityPosition", GetEntityPosition, "The entity's x and y; 0, 0 when it does not exist."),
    QUERY("GetNextEntityOfPlayerOfType", GetNextEntityOfPlayerOfType,
          "The next entity of the same player and type; after the last the first."),
    QUERY("GetEntityAtPosition", GetEntityAtPosition, "The first entity exactly at the place (x, y); 0 when none."),
    QUERY("AddEntityToEntityDistanceCheck", AddEntityToEntityDistanceCheck,
          "Posts LOGIC_EVENT_ENTITY_IN_RANGE_OF_ENTITY when two entities come within the distance (id1, id2, distance, event)."),
    QUERY("RemoveEntityToEntityDistanceCheck", RemoveEntityToEntityDistanceCheck, "Removes that pair's check."),
    QUERY("RemoveEntityToEntityDistanceCheckForMainID", RemoveEntityToEntityDistanceCheckForMainID,
          "Removes every check of the entity."),
    QUERY("IsEntityInCategory", IsEntityInCategory, "1 when the entity's type is in the category."),
    QUERY("IsEntityTypeInCategory", IsEntityTypeInCategory, "1 when the entity type is in the category."),
    QUERY("GetSector", GetSector, "The entity's sector; 0 when it does not exist."),
    QUERY("GetEntityOrientation", GetEntityOrientation, "The entity's orientation in degrees (id or name)."),
};

// Kept on a list of its own, apart from the queries, because it kills entities. Its script name
// differs from the function's name.
EScr::CLuaFunctionEntry s_development[] = {
    {LogicDevelopmentList(), "Logic", "DEBUG_TestNearbyEntityIterator", &DebugTestNearbyEntityIterator,
     "Kills every other entity within 2500 of the entity."},
};

#undef QUERY

}  // namespace

}  // namespace EGL
