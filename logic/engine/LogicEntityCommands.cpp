/*
 * Binds script calls to entity operations. A handler reads its arguments from the Lua stack by
 * position, finds the entity, acts on it directly or sends it an event, and returns how many
 * results it pushed, which is 0 for most commands. A CLogicFPMode is made before any argument is
 * read and lasts until the handler returns. The table at the end ties the handlers to their script
 * names and help texts.
 */
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/LogicScriptLists.h"
#include "logic/engine/LogicScriptSupport.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"

// The command functions of "Logic" about entities (main state only): create,
// move, hurt, heal, name, suspend, hand over, and the events that entities
// carry out in later turns. Missing entities make a command do nothing.
namespace EGL {

namespace {

// Resolves a numeric id only, not a name. The number is cast to unsigned, so -1 asks for id
// 4294967295; 0 means no entity and is answered without a lookup. The result may be null, and
// callers must test it before use.
CGLEEntity* EntityArg(EScr::CLuaState* L, int index) {
    const uint32_t id = static_cast<uint32_t>(EScr::LuaGetInt(L, index));
    return id != 0 ? GetEntityByIDChecked(id) : nullptr;
}

// Flags are numbers here: 0 is off and any other value is on, so 2 and -1 count the same as 1.
bool FlagArg(EScr::CLuaState* L, int index) {
    return EScr::LuaGetInt(L, index) != 0;
}

int CreateEntity(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    // Stays 0 when there is no current world. The id is pushed on every path, so the script gets
    // exactly one result and can compare it with 0.
    uint32_t id = 0;
    if (world) {
        CGLEEntityCreator creator;
        creator.type = static_cast<uint32_t>(EScr::LuaGetInt(L, 1));
        creator.position = {EScr::LuaGetFloat(L, 2), EScr::LuaGetFloat(L, 3)};
        // Scripts give degrees while the creator takes radians: 90 becomes about 1.571.
        creator.orientation = EScr::LuaGetFloat(L, 4) * DegreesToRadians;
        creator.playerId = EScr::LuaGetInt(L, 5);
        creator.scale = 1.0f;
        id = world->CreateEntity(creator, true);
    }
    PushEntityID(L, id);
    return 1;
}

int MoveEntity(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1)) {
        // The script names only a place, so the event's entity argument is 0. The command returns
        // nothing, so a script cannot tell from it whether the entity was found or took the order.
        CEventPositionAndEntity move(EventId::MoveToEntityRelative, {EScr::LuaGetFloat(L, 2), EScr::LuaGetFloat(L, 3)},
                                     0);
        entity->DispatchEvent(move);
    }
    return 0;
}

int DestroyEntity(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->Kill(false);
    return 0;
}

// The id goes to ChangeEntityPlayer as it is, without EntityArg, so 0 or an unknown id is left for
// that function to deal with. Without a current world the answer is 0. The entity is replaced
// rather than altered, so a script has to go on with the id returned here and drop the one it
// passed in.
int ChangeEntityPlayerID(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const uint32_t id = static_cast<uint32_t>(EScr::LuaGetInt(L, 1));
    PushEntityID(L, CGLEGameLogic::GetCurrent() ? ChangeEntityPlayer(id, EScr::LuaGetInt(L, 2)) : 0);
    return 1;
}

int HurtEntity(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->Hurt(EScr::LuaGetInt(L, 2));
    return 0;
}

int HealEntity(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->Heal(EScr::LuaGetInt(L, 2));
    return 0;
}

int SetEntityInvulnerabilityFlag(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->SetInvulnerable(FlagArg(L, 2));
    return 0;
}

// Reads no arguments; without an entity store the call does nothing.
int SuspendAllEntities(EScr::CLuaState* /*L*/) {
    CLogicFPMode fpMode;
    if (CGLEEntityManager* store = GetEntityManager())
        store->SuspendAllEntities();
    return 0;
}

int ResumeAllEntities(EScr::CLuaState* /*L*/) {
    CLogicFPMode fpMode;
    if (CGLEEntityManager* store = GetEntityManager())
        store->ResumeAllEntities();
    return 0;
}

int SuspendEntity(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->Suspend();
    return 0;
}

int ResumeEntity(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->Resume();
    return 0;
}

int SetEntityDefaultBehaviorFlag(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->SetStandardBehaviorActive(FlagArg(L, 2));
    return 0;
}

int SetEntitySelectableFlag(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->SetUserSelectable(FlagArg(L, 2));
    return 0;
}

int SetEntityUserControlFlag(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->SetUserControllable(FlagArg(L, 2));
    return 0;
}

// The range is read as a float, so fractions are kept.
int SetEntityExplorationRange(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->SetExplorationRange(EScr::LuaGetFloat(L, 2));
    return 0;
}

int SetEntityName(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->SetName(EScr::LuaGetString(L, 2));
    return 0;
}

// Shared by RotateEntity and EntityLookAt. The angle is in radians and is the orientation to end
// up with, not an amount added to the present one; callers convert before calling.
void SendTurnTo(CGLEEntity& entity, float radians) {
    CEventValueFloat turn(EventId::TurnTo, radians);
    entity.DispatchEvent(turn);
}

int RotateEntity(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        SendTurnTo(*entity, EScr::LuaGetFloat(L, 2) * DegreesToRadians);
    return 0;
}

// Unlike the commands that use EntityArg, both arguments may be an id or a name, and both must
// resolve or nothing happens. The angle is worked out once from the two positions at the time of
// the call, so the entity does not follow a target that moves later. AngleTo's result is passed on
// without the degree conversion RotateEntity needs.
int EntityLookAt(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    CGLEEntity* entity = GetEntityFromLuaArg(L, 1);
    const CGLEEntity* target = GetEntityFromLuaArg(L, 2);
    if (entity && target)
        SendTurnTo(*entity, entity->GetPosition().AngleTo(target->GetPosition()));
    return 0;
}

// Index 1 to 4; others are ignored.
int SetEntityScriptingValue(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const int32_t index = EScr::LuaGetInt(L, 2);
    CGLEEntity* entity = EntityArg(L, 1);
    // Scripts count from 1 and the entity from 0: index 4 is stored at 3, while 0 and 5 store
    // nothing.
    if (entity && index >= 1 && index <= 4)
        entity->SetScriptingValue(index - 1, static_cast<uint32_t>(EScr::LuaGetInt(L, 3)));
    return 0;
}

// The two failures differ. A missing entity returns no result at all, which a script sees as nil
// when it assigns the call, while an index outside 1 to 4 returns 0. A 0 can therefore also be a
// value that was really stored.
int GetEntityScriptingValue(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = EntityArg(L, 1);
    if (!entity)
        return 0;
    const int32_t index = EScr::LuaGetInt(L, 2);
    const uint32_t value = index >= 1 && index <= 4 ? entity->GetScriptingValue(index - 1) : 0;
    // The cast undoes the one made when storing: -1 is kept as 4294967295 and comes back as -1.
    EScr::LuaPushInt(L, static_cast<int32_t>(value));
    return 1;
}

// Common body of the two slot commands below, which differ only in the event id. It makes the
// CLogicFPMode itself, so the wrappers need none. It is not a script command and has no row in the
// table.
int SendParticleSlotEvent(EScr::CLuaState* L, uint32_t eventId) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1)) {
        CEventValueInt event(eventId, EScr::LuaGetInt(L, 2));
        entity->DispatchEvent(event);
    }
    return 0;
}

int ActivateParticleEffect(EScr::CLuaState* L) {
    return SendParticleSlotEvent(L, EventId::ParticleSlotOn);
}

int DeactivateParticleEffect(EScr::CLuaState* L) {
    return SendParticleSlotEvent(L, EventId::ParticleSlotOff);
}

int SpawnParticleEffect(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1)) {
        // The index and the effect type travel together in one event, so the entity gets both at
        // once.
        CEventIndexAndEffectType event(EventId::AttachParticleEffect, EScr::LuaGetInt(L, 2),
                                       static_cast<uint32_t>(EScr::LuaGetInt(L, 3)));
        entity->DispatchEvent(event);
    }
    return 0;
}

int SetTaskList(EScr::CLuaState* L) {
    CLogicFPMode fpMode;
    if (CGLEEntity* entity = EntityArg(L, 1))
        entity->SetTaskListByID(static_cast<uint32_t>(EScr::LuaGetInt(L, 2)), false);
    return 0;
}

// One table row: the list the entry belongs to, the script table "Logic", the name scripts call,
// the handler's address and the help text. It is undefined again right after the table.
#define COMMAND(name, function, text) {LogicCommandList(), "Logic", name, &function, text}

// The handlers are local to this source, so a new one reaches scripts only through a row here. The
// quoted name is what scripts depend on: a handler can be renamed freely, but changing the string
// breaks the scripts that call it. A help text should be kept in step with the argument positions
// its handler reads.
EScr::CLuaFunctionEntry s_commands[] = {
    COMMAND("CreateEntity", CreateEntity,
            "Makes an entity (type, x, y, orientation in degrees, player); its id, 0 when it failed."),
    COMMAND("MoveEntity", MoveEntity, "Sends the entity to a place (id, x, y)."),
    COMMAND("DestroyEntity", DestroyEntity, "Kills the entity."),
    COMMAND("ChangeEntityPlayerID", ChangeEntityPlayerID,
            "Replaces the entity by one of another player (id, player); the new id."),
    COMMAND("HurtEntity", HurtEntity, "Takes health from the entity (id, amount)."),
    COMMAND("HealEntity", HealEntity, "Gives the entity health up to its maximum (id, amount)."),
    COMMAND("SetEntityInvulnerabilityFlag", SetEntityInvulnerabilityFlag, "Makes the entity invulnerable or not."),
    COMMAND("SuspendAllEntities", SuspendAllEntities, "Suspends every entity."),
    COMMAND("ResumeAllEntities", ResumeAllEntities, "Resumes every entity."),
    COMMAND("SuspendEntity", SuspendEntity, "Suspends the entity."),
    COMMAND("ResumeEntity", ResumeEntity, "Resumes the entity."),
    COMMAND("SetEntityDefaultBehaviorFlag", SetEntityDefaultBehaviorFlag, "Turns the entity's default behaviour on or off."),
    COMMAND("SetEntitySelectableFlag", SetEntitySelectableFlag, "Whether the player can select the entity."),
    COMMAND("SetEntityUserControlFlag", SetEntityUserControlFlag, "Whether the player can command the entity."),
    COMMAND("SetEntityExplorationRange", SetEntityExplorationRange, "Sets the entity's exploration range."),
    COMMAND("SetEntityName", SetEntityName, "Gives the entity a script name (id, name)."),
    COMMAND("RotateEntity", RotateEntity, "Turns the entity to an orientation in degrees."),
    COMMAND("EntityLookAt", EntityLookAt, "Turns the entity towards another (id or name, target id or name)."),
    COMMAND("SetEntityScriptingValue", SetEntityScriptingValue, "Stores a value in the entity (id, index 1-4, value)."),
    COMMAND("GetEntityScriptingValue", GetEntityScriptingValue, "A value stored in the entity (id, index 1-4)."),
    COMMAND("ActivateParticleEffect", ActivateParticleEffect, "Switches on a particle slot of the entity (id, index)."),
    COMMAND("DeactivateParticleEffect", DeactivateParticleEffect,
            "Switches off a particle slot of the entity (id, index)."),
    COMMAND("SpawnParticleEffect", SpawnParticleEffect, "Attaches an effect to the entity (id, index, effect type)."),
    COMMAND("SetTaskList", SetTaskList, "Gives the entity a task list (id, task list)."),
};

#undef COMMAND

}  // namespace

}  // namespace EGL
