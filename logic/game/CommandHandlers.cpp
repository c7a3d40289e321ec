/*
 * Turns player commands, which arrive as network events, into entity events, player status changes
 * and feedback. Registration binds command ids to methods; a method looks up its units or players,
 * drops the command quietly when they are gone, and often refuses units that are in training or in
 * a building. Simple commands share a table that gives the event to send and the acknowledgement
 * to post, while others are passed whole to an entity services object that must be set beforehand.
 * Methods that message many entities can remove some on the way, so several collect ids first and
 * look each one up again.
 */
#include "logic/game/CommandHandlers.h"

#include "core/IDManager.h"
#include "core/PlatformUtils.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/ScriptCallbacks.h"

#include <vector>

namespace GGL {

namespace {

// Attachment types that make a unit busy: in training, inside a building, leaving one.
constexpr uint32_t AttachmentInTraining = 42;
// These numbers are link types on an entity's attachable, compared by HasLink and, for the thief
// target, by Steal.
constexpr uint32_t AttachmentInBuilding = 9;
constexpr uint32_t AttachmentLeavingBuilding = 53;
constexpr uint32_t AttachmentThiefTarget = 67;

constexpr int32_t GoodWeatherEnergy = 15;
constexpr int32_t GoodFaith = 17;

// First argument of PostFeedbackEventSimple: the command was taken, was turned down, or was taken
// as an attack.
constexpr uint32_t KindAcknowledged = 0;
constexpr uint32_t KindRefused = 1;
constexpr uint32_t KindAttack = 3;

// Held as a plain pointer and not deleted here, so whoever sets it must keep the object alive or
// set null before it goes. While it is null, ToEntities and BuyHero do nothing.
ICommandEntityServices* s_services = nullptr;

// Id 0 stands for no entity and gives null without a lookup. Ids in a command may name something
// that has since gone, so handlers go through here and test the result before using it.
EGL::CGLEEntity* Usable(uint32_t id) {
    return id != 0 ? EGL::GetEntityByIDChecked(id) : nullptr;
}

// Looks only at links going out from this entity. Links that others hold to it are a separate
// list, which Steal reads on the building's side.
bool HasLink(EGL::CGLEEntity& entity, uint32_t type) {
    return EGL::Count(entity.GetAttachable().LinksToEntities(), type) != 0;
}

// Covers both being inside and being on the way out, but not training, so a unit in training still
// passes this test. UnitOnTarget relies on that difference for talking.
bool IsInsideBuilding(EGL::CGLEEntity& entity) {
    return HasLink(entity, AttachmentInBuilding) || HasLink(entity, AttachmentLeavingBuilding);
}

bool IsBusy(EGL::CGLEEntity& entity) {
    return HasLink(entity, AttachmentInTraining) || IsInsideBuilding(entity);
}

// Refuses a busy unit with feedback; true when it is free.
bool IsFree(EGL::CGLEEntity& unit) {
    if (!IsBusy(unit))
        return true;
    // The test has a visible side effect, so call it once per command and only after the unit is
    // known to exist. Conditions placed before it fail without a message, those placed after it
    // fail once the unit has been found free.
    unit.PostFeedbackEventSimple(KindRefused, 0);
    return false;
}

// Shared by order and ability feedback. The event id tells which list the value belongs to, since
// the same number can appear in both.
void PostEntityInteger(uint32_t id, uint32_t entity, int32_t value) {
    EGL::CNetEventEntityIDAndInteger feedback(id);
    feedback.entityId = entity;
    feedback.value = value;
    EGL::CGlobalEventPoster::GetInstance().Post(feedback);
}

void PostGoods(uint32_t id, int32_t player, int32_t good, int32_t amount) {
    EGL::CNetEventPlayerIDGoodTypeAndInteger feedback(id);
    feedback.playerId = player;
    feedback.goodType = static_cast<uint32_t>(good);
    feedback.value = amount;
    EGL::CGlobalEventPoster::GetInstance().Post(feedback);
}

// The event lives on the stack, so it is handled before this returns. Orders that should wait in
// the unit's queue use QueueEvent with a heap event instead.
void SendPlain(EGL::CGLEEntity& entity, uint32_t eventId) {
    QN::CEvent event(eventId);
    entity.DispatchEvent(event);
}

// The query object carries the answer back: a handler of the entity fills it in during dispatch
// and the value is read afterwards.
bool AskBool(EGL::CGLEEntity& entity, uint32_t queryId) {
    EGL::CEventGetValueBool query(queryId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

int AskInt(EGL::CGLEEntity& entity, uint32_t queryId) {
    EGL::CEventGetValueInt query(queryId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

// Null when the game logic does not exist yet or the player is not taking part. Handlers treat
// that as a reason to ignore the command, so player numbers from a command should go through here
// before use.
CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    if (!logic || !EGL::IsPlayerPresent(logic->GetEngine().GetPlayers(), player))
        return nullptr;
    return logic->GetPlayerManager().GetPlayer(player);
}

// The player's entities of all types, in the iterator's order.
std::vector<EGL::CGLEEntity*> EntitiesOf(int32_t player) {
    std::vector<EGL::CGLEEntity*> entities;
    EGL::CPlayerEntityIterator it(player, 0u);
    while (it.Next())
        entities.push_back(it.Current());
    return entities;
}

// Category 0 gives an empty list instead of matching anything. The result is a snapshot of
// pointers; if events are then sent to several of them, keep ids instead and look them up again,
// as WorkerAlarm does.
std::vector<EGL::CGLEEntity*> EntitiesInCategory(int32_t player, uint32_t category) {
    std::vector<EGL::CGLEEntity*> found;
    if (category == 0)
        return found;
    for (EGL::CGLEEntity* entity : EntitiesOf(player))
        if (entity->IsInCategory(category))
            found.push_back(entity);
    return found;
}

std::vector<EGL::CGLEEntity*> EntitiesOfType(int32_t player, const char* typeName) {
    std::vector<EGL::CGLEEntity*> found;
    const EGL::CGLEGameLogic* engine = GetEngineLogic();
    const EGL::CGLEEntitiesProps* props = engine ? engine->GetParams().entitiesProps : nullptr;
    // The type name is resolved at run time through the entity properties; missing properties or
    // an unknown name end up as 0.
    const uint32_t type = props && props->GetEntityTypeIDs() ? props->GetEntityTypeIDs()->GetIDByName(typeName) : 0;
    // This return is needed because type 0 makes the iterator walk entities of all types, as
    // EntitiesOf does. Without it an unknown name would select everything the player owns.
    if (type == 0)
        return found;
    EGL::CPlayerEntityIterator it(player, type);
    while (it.Next())
        found.push_back(it.Current());
    return found;
}

// Per id: the event sent, the feedback number and how.
struct SSimpleRow {
    // Command id as received, the key RowOf searches for.
    uint32_t command;
    // Id of the event sent to the entity in place of the command.
    uint32_t event;
    // Which list the number belongs to depends on the handler: Stance posts it as an order, the
    // ability handlers as an ability. So 0x11021 and 0x11024 both carry 2 and yet mean different
    // things.
    int32_t feedback;  // 0x13012 order or 0x13013 ability id; -1 none, -2 kind 0
};

// Each command registered to Stance, PlainToEntity, AbilityToEntity, AbilityAtPosition,
// AbilityOnTarget, UnitOnTarget or UnitAtPosition needs a row here. For example, 0x11032 sends
// 0x16015 and reports ability 5, while 0x1102E sends 0x14005 and posts a plain acknowledgement.
constexpr SSimpleRow SimpleRows[] = {
    {0x11010, 0x13015, -1}, {0x11011, 0x1300B, -1}, {0x1101D, 0x1700B, -1}, {0x11040, 0x1701E, -1},
    {0x11041, 0x1701F, -1}, {0x1102D, 0x14006, -2}, {0x1102E, 0x14005, -2}, {0x11032, 0x16015, 5},
    {0x11035, 0x1601A, 4},  {0x11039, 0x1601C, 6},  {0x1103A, 0x16022, 7},  {0x1103E, 0x16026, 8},
    {0x11047, 0x1602C, 17}, {0x11021, 0x1502F, 2},  {0x11022, 0x15030, 6},  {0x11023, 0x15032, 3},
    {0x11024, 0x15033, 2},  {0x1102C, 0x16002, 1},  {0x11048, 0x11102, 11}, {0x1104A, 0x11103, 12},
    {0x1103D, 0x16023, 9},  {0x1103F, 0x16027, 10}, {0x11049, 0x1602D, 14}, {0x1104C, 0x1602F, 15},
    {0x11045, 0x10107, 16}, {0x11046, 0x1010E, -2}, {0x11044, 0x10103, -2}, {0x11038, 0x16021, -2},
    {0x1104B, 0x11104, -1},
};

const SSimpleRow& RowOf(uint32_t command) {
    for (const SSimpleRow& row : SimpleRows)
        if (row.command == command)
            return row;
    // A command without a row gets event id 0 and no feedback. The row is static so that the
    // returned reference stays valid, as it does for rows of the table.
    static const SSimpleRow none{0, 0, -1};
    return none;
}

// Three outcomes: -2 posts a kind 0 feedback on the entity, 0 or more posts the number under
// feedbackId, and -1 stays silent.
void Acknowledge(EGL::CGLEEntity& entity, const SSimpleRow& row, uint32_t feedbackId) {
    if (row.feedback == -2)
        entity.PostFeedbackEventSimple(KindAcknowledged, 0);
    else if (row.feedback >= 0)
        PostEntityInteger(feedbackId, entity.GetID(), row.feedback);
}

}  // namespace

// Replaces the earlier pointer without deleting it. Null is accepted and switches off the commands
// that need the services.
void SetCommandEntityServices(ICommandEntityServices* services) {
    s_services = services;
}

ICommandEntityServices* GetCommandEntityServices() {
    return s_services;
}

// The payload type is deduced from the method, so the id and the method are all a registration
// states. The handler is given this object, which therefore has to outlive its use by the game
// logic.
template <uint32_t Id, class Payload>
void CCommandHandlers::Add(void (CCommandHandlers::*method)(Payload*)) {
    m_logic.AddEventHandler(Id, new EGL::TEventHandler<Id, Payload, CCommandHandlers>(this, method));
}

// The payload type of a method must agree with the class GetCommandClassId names for the same id,
// since nothing here compares the two. Ids 0x11016 and 0x11029 get no handler. A new table-driven
// command needs both a line here and a row in SimpleRows.
void CCommandHandlers::Register() {
    Add<0x11002>(&CCommandHandlers::Move);
    Add<0x11003>(&CCommandHandlers::ToEntities);
    Add<0x11004>(&CCommandHandlers::BuySerf);
    Add<0x11005>(&CCommandHandlers::ToEntities);
    Add<0x11006>(&CCommandHandlers::ToEntities);
    Add<0x11007>(&CCommandHandlers::ToEntities);
    Add<0x11008>(&CCommandHandlers::ToEntities);
    Add<0x11009>(&CCommandHandlers::ToEntities);
    Add<0x1100A>(&CCommandHandlers::ToEntities);
    Add<0x1100B>(&CCommandHandlers::BuyLeader);
    Add<0x1100C>(&CCommandHandlers::BuySoldier);
    Add<0x1100D>(&CCommandHandlers::LevyTax);
    Add<0x1100E>(&CCommandHandlers::SetTaxLevel);
    Add<0x1100F>(&CCommandHandlers::ToEntities);
    Add<0x11010>(&CCommandHandlers::PlainToEntity);
    Add<0x11011>(&CCommandHandlers::PlainToEntity);
    Add<0x11012>(&CCommandHandlers::Attack);
    Add<0x11013>(&CCommandHandlers::ToEntities);
    Add<0x11014>(&CCommandHandlers::ReleaseSoldier);
    Add<0x11015>(&CCommandHandlers::ChangeFormation);
    Add<0x11017>(&CCommandHandlers::ToEntities);
    Add<0x11018>(&CCommandHandlers::ToEntities);
    Add<0x11019>(&CCommandHandlers::ToEntities);
    Add<0x1101A>(&CCommandHandlers::ToEntities);
    Add<0x1101B>(&CCommandHandlers::ToEntities);
    Add<0x1101C>(&CCommandHandlers::Transaction);
    Add<0x1101D>(&CCommandHandlers::PlainToEntity);
    Add<0x1101E>(&CCommandHandlers::ToEntities);
    Add<0x1101F>(&CCommandHandlers::AttackMove);
    Add<0x11020>(&CCommandHandlers::Guard);
    Add<0x11021>(&CCommandHandlers::Stance);
    Add<0x11022>(&CCommandHandlers::Stance);
    Add<0x11023>(&CCommandHandlers::Stance);
    Add<0x11024>(&CCommandHandlers::AbilityAtPosition);
    Add<0x11025>(&CCommandHandlers::Patrol);
    Add<0x11026>(&CCommandHandlers::PayTribute);
    Add<0x11027>(&CCommandHandlers::SetDiplomacy);
    Add<0x11028>(&CCommandHandlers::ToEntities);
    Add<0x1102A>(&CCommandHandlers::SerfAlarm);
    Add<0x1102B>(&CCommandHandlers::SerfAlarm);
    Add<0x1102C>(&CCommandHandlers::AbilityAtPosition);
    Add<0x1102D>(&CCommandHandlers::PlainToEntity);
    Add<0x1102E>(&CCommandHandlers::PlainToEntity);
    Add<0x1102F>(&CCommandHandlers::PlaceCannon);
    Add<0x11030>(&CCommandHandlers::WorkerAlarm);
    Add<0x11031>(&CCommandHandlers::WorkerAlarm);
    Add<0x11032>(&CCommandHandlers::AbilityToEntity);
    Add<0x11033>(&CCommandHandlers::ToEntities);
    Add<0x11034>(&CCommandHandlers::BuyCannon);
    Add<0x11035>(&CCommandHandlers::AbilityToEntity);
    Add<0x11036>(&CCommandHandlers::SetWeather);
    Add<0x11037>(&CCommandHandlers::Bless);
    Add<0x11038>(&CCommandHandlers::UnitOnTarget);
    Add<0x11039>(&CCommandHandlers::AbilityToEntity);
    Add<0x1103A>(&CCommandHandlers::AbilityToEntity);
    Add<0x1103B>(&CCommandHandlers::Donate);
    Add<0x1103C>(&CCommandHandlers::BuyHero);
    Add<0x1103D>(&CCommandHandlers::AbilityOnTarget);
    Add<0x1103E>(&CCommandHandlers::AbilityToEntity);
    Add<0x1103F>(&CCommandHandlers::AbilityOnTarget);
    Add<0x11040>(&CCommandHandlers::PlainToEntity);
    Add<0x11041>(&CCommandHandlers::PlainToEntity);
    Add<0x11042>(&CCommandHandlers::BuyMerchantOffer);
    Add<0x11043>(&CCommandHandlers::Steal);
    Add<0x11044>(&CCommandHandlers::UnitOnTarget);
    Add<0x11045>(&CCommandHandlers::UnitOnTarget);
    Add<0x11046>(&CCommandHandlers::UnitOnTarget);
    Add<0x11047>(&CCommandHandlers::AbilityToEntity);
    Add<0x11048>(&CCommandHandlers::UnitAtPosition);
    Add<0x11049>(&CCommandHandlers::AbilityOnTarget);
    Add<0x1104A>(&CCommandHandlers::UnitAtPosition);
    Add<0x1104B>(&CCommandHandlers::Stance);
    Add<0x1104C>(&CCommandHandlers::AbilityOnTarget);
}

// Takes the base event type, so commands with quite different payloads can share it; the services
// have to tell them apart by event id. Without services the command is dropped.
void CCommandHandlers::ToEntities(QN::CEvent* command) {
    if (ICommandEntityServices* entities = GetCommandEntityServices())
        entities->HandleCommand(*command, !m_trusted);
}

void CCommandHandlers::Move(EGL::CNetEventEntityAndPosArray* command) {
    EGL::CGLEEntity* unit = Usable(command->entityId);
    // The busy test stands last, so a command without positions ends without a refusal message.
    if (!unit || command->positions.empty() || !IsFree(*unit))
        return;
    if (auto* moving = dynamic_cast<EGL::CMovingEntity*>(unit)) {
        // A negative orientation means that no facing was asked for, and any turn in progress is
        // stopped. Entities that are not moving entities skip this step but still get the position
        // event.
        if (command->orientation >= 0.0f)
            moving->SetTargetOrientation(command->orientation);
        else
            moving->StopTurning();
    }
    // Only the first position counts for a move; Patrol is the command that uses the whole list.
    const EGL::C2DVector target = command->positions.front();
    unit->QueueEvent(new EGL::CEventPosition(0x11002, target), false);
    // Entities of player 0 get no acknowledgement, but the event about the unit being sent is
    // posted for them as well.
    if (unit->GetPlayer() != 0)
        unit->PostFeedbackEventSimple(KindAcknowledged, 0);
    EGL::CNetEventEntityAndPos sent(FeedbackEvents::UnitSent);
    sent.entityId = unit->GetID();
    sent.x = target.x;
    sent.y = target.y;
    EGL::CGlobalEventPoster::GetInstance().Post(sent);
}

void CCommandHandlers::Patrol(EGL::CNetEventEntityAndPosArray* command) {
    EGL::CGLEEntity* unit = Usable(command->entityId);
    if (!unit || !IsFree(*unit))
        return;
    const size_t count = command->positions.size();
    // The first position starts the patrol with 0x15034 and later ones extend it with 0x1503A. The
    // flag is true while more follow: with three positions the calls are 0x15034 true, 0x1503A
    // true, 0x1503A false.
    for (size_t i = 0; i < count; ++i) {
        // Chained: the whole route reaches the unit in one tick.
        unit->QueueEvent(new EGL::CEventPosition(i == 0 ? 0x15034 : 0x1503A, command->positions[i]), i + 1 < count);
    }
    PostEntityInteger(FeedbackEvents::LeaderCommand, unit->GetID(), 4);
}

void CCommandHandlers::AttackMove(EGL::CNetEventEntityAndPos* command) {
    EGL::CGLEEntity* unit = Usable(command->entityId);
    if (!unit || !IsFree(*unit))
        return;
    unit->QueueEvent(new EGL::CEventPosition(0x1502E, {command->x, command->y}), false);
    // Order numbers are spread over several places: 1 here, 4 in Patrol, 5 in Guard, and 2, 3 and
    // 6 in the stance rows of SimpleRows. A new order needs a number outside these.
    PostEntityInteger(FeedbackEvents::LeaderCommand, unit->GetID(), 1);
}

void CCommandHandlers::Attack(EGL::CNetEvent2Entities* command) {
    EGL::CGLEEntity* attacker = Usable(command->entityId1);
    if (!attacker || !Usable(command->entityId2) || !IsFree(*attacker))
        return;
    // An attack is dispatched at once, whereas AttackMove and Guard queue their events. The
    // acknowledgement follows the dispatch and uses its own kind.
    EGL::CEvent1Entity attack(0x15004, command->entityId2);
    attacker->DispatchEvent(attack);
    attacker->PostFeedbackEventSimple(KindAttack, 0);
}

void CCommandHandlers::Guard(EGL::CNetEvent2Entities* command) {
    EGL::CGLEEntity* unit = Usable(command->entityId1);
    if (!unit || !Usable(command->entityId2) || !IsFree(*unit))
        return;
    // The target's id is queued rather than its pointer, so the target may disappear before the
    // event is handled without leaving a dangling pointer in it.
    unit->QueueEvent(new EGL::CEvent1Entity(0x15031, command->entityId2), false);
    PostEntityInteger(FeedbackEvents::LeaderCommand, unit->GetID(), 5);
}

// Stances are queued with an order feedback; pointing to resources is sent at once.
void CCommandHandlers::Stance(EGL::CNetEventEntityID* command) {
    EGL::CGLEEntity* unit = Usable(command->entityId);
    if (!unit || !IsFree(*unit))
        return;
    const SSimpleRow& row = RowOf(command->GetEventType());
    // Among the commands registered here only 0x1104B has a negative number, so it takes this path
    // and posts no order feedback.
    if (row.feedback < 0) {
        SendPlain(*unit, row.event);
        return;
    }
    unit->QueueEvent(new QN::CEvent(row.event), false);
    PostEntityInteger(FeedbackEvents::LeaderCommand, unit->GetID(), row.feedback);
}

// Makes no busy test, so the event also reaches units in training or inside a building. The rows
// used directly by this method carry -1 or -2; numbered feedback appears when AbilityToEntity
// calls it.
void CCommandHandlers::PlainToEntity(EGL::CNetEventEntityID* command) {
    EGL::CGLEEntity* entity = Usable(command->entityId);
    if (!entity)
        return;
    const SSimpleRow& row = RowOf(command->GetEventType());
    SendPlain(*entity, row.event);
    Acknowledge(*entity, row, FeedbackEvents::HeroAbility);
}

// Same path as PlainToEntity; the difference lies in the rows, which hold ability numbers here.
// Command 0x11035, for instance, sends 0x1601A and reports ability 4.
void CCommandHandlers::AbilityToEntity(EGL::CNetEventEntityID* command) {
    PlainToEntity(command);
}

// Hero abilities aimed at a point are passed on even when the entity is busy. UnitAtPosition does
// the same work but asks IsFree first.
void CCommandHandlers::AbilityAtPosition(EGL::CNetEventEntityAndPos* command) {
    EGL::CGLEEntity* entity = Usable(command->entityId);
    if (!entity)
        return;
    const SSimpleRow& row = RowOf(command->GetEventType());
    EGL::CEventPosition event(row.event, {command->x, command->y});
    entity->DispatchEvent(event);
    Acknowledge(*entity, row, FeedbackEvents::HeroAbility);
}

void CCommandHandlers::UnitAtPosition(EGL::CNetEventEntityAndPos* command) {
    EGL::CGLEEntity* unit = Usable(command->entityId);
    if (!unit || !IsFree(*unit))
        return;
    const SSimpleRow& row = RowOf(command->GetEventType());
    EGL::CEventPosition event(row.event, {command->x, command->y});
    unit->DispatchEvent(event);
    Acknowledge(*unit, row, FeedbackEvents::HeroAbility);
}

void CCommandHandlers::AbilityOnTarget(EGL::CNetEvent2Entities* command) {
    EGL::CGLEEntity* hero = Usable(command->entityId1);
    // The target is tested before the busy check, so a vanished target ends the command without a
    // refusal message.
    if (!hero || !Usable(command->entityId2))
        return;
    const uint32_t id = command->GetEventType();
    // Sniping and shuriken need a free unit; converting does not ask.
    if ((id == 0x11049 || id == 0x1104C) && !IsFree(*hero))
        return;
    const SSimpleRow& row = RowOf(id);
    EGL::CEvent1Entity event(row.event, command->entityId2);
    hero->DispatchEvent(event);
    Acknowledge(*hero, row, FeedbackEvents::HeroAbility);
}

// Talking, kegs and bringing stolen goods home.
void CCommandHandlers::UnitOnTarget(EGL::CNetEvent2Entities* command) {
    EGL::CGLEEntity* unit = Usable(command->entityId1);
    if (!unit)
        return;
    const uint32_t id = command->GetEventType();
    // Talking is refused only inside a building or while leaving one; a unit in training may still
    // talk. The other commands handled here need a unit that is free in all three respects.
    if (id == 0x11038) {
        if (IsInsideBuilding(*unit)) {
            unit->PostFeedbackEventSimple(KindRefused, 0);
            return;
        }
    } else if (!IsFree(*unit)) {
        return;
    }
    // Tested after the busy check, so a busy unit is refused even when the target no longer
    // exists.
    if (!Usable(command->entityId2))
        return;
    const SSimpleRow& row = RowOf(id);
    EGL::CEvent1Entity event(row.event, command->entityId2);
    unit->DispatchEvent(event);
    Acknowledge(*unit, row, FeedbackEvents::HeroAbility);
}

void CCommandHandlers::Steal(EGL::CNetEvent2Entities* command) {
    EGL::CGLEEntity* thief = Usable(command->entityId1);
    if (!thief || !IsFree(*thief))
        return;
    EGL::CGLEEntity* building = Usable(command->entityId2);
    // One thief per building: a link of this type pointing at the building means another entity
    // has already claimed it, and the command ends without feedback.
    if (!building || EGL::Count(building->GetAttachable().LinksFromEntities(), AttachmentThiefTarget) != 0)
        return;
    EGL::CEvent1Entity steal(0x10102, command->entityId2);
    thief->DispatchEvent(steal);
    thief->PostFeedbackEventSimple(KindAcknowledged, 0);
}

void CCommandHandlers::BuySerf(EGL::CNetEventEntityIDAndPlayerID* command) {
    if (!PresentPlayer(command->playerId))
        return;
    const std::vector<EGL::CGLEEntity*> keeps = EntitiesInCategory(command->playerId, CategoryHeadquarters.GetID());
    if (keeps.empty())
        return;
    // The first headquarters is the default. It is used when the command names no entity, and also
    // when the named one is not among this player's headquarters, so a serf is never ordered from
    // another player's building.
    EGL::CGLEEntity* target = keeps.front();
    if (command->entityId != 0)
        for (EGL::CGLEEntity* keep : keeps)
            if (keep->GetID() == command->entityId) {
                target = keep;
                break;
            }
    SendPlain(*target, 0x14004);
}

void CCommandHandlers::LevyTax(EGL::CNetEventPlayerID* command) {
    if (!PresentPlayer(command->playerId))
        return;
    for (EGL::CGLEEntity* entity : EntitiesOf(command->playerId))
        if (Usable(entity->GetID()))
            SendPlain(*entity, 0x1300A);
}

void CCommandHandlers::SetTaxLevel(EGL::CNetEventIntegerAndPlayerID* command) {
    if (CPlayerStatus* status = PresentPlayer(command->playerId))
        status->taxLevel = command->value;
}

void CCommandHandlers::BuyLeader(CNetEventEntityIDAndUpgradeCategory* command) {
    if (EGL::CGLEEntity* barracks = Usable(command->entityId)) {
        // The barracks only receives the request; whether the leader can be bought and what it
        // costs is not decided here.
        EGL::CEventValueInt buy(0x15035, static_cast<int>(command->upgradeCategory));
        barracks->DispatchEvent(buy);
    }
}

void CCommandHandlers::BuySoldier(EGL::CNetEventEntityID* command) {
    EGL::CGLEEntity* leader = Usable(command->entityId);
    if (!leader)
        return;
    // The command names the leader, not the barracks, so the leader is asked for the id. An answer
    // of 0 means none and ends the command before the training check, hence without feedback.
    EGL::CGLEEntity* barracks = Usable(static_cast<uint32_t>(AskInt(*leader, 0x15036)));
    if (!barracks)
        return;
    if (HasLink(*leader, AttachmentInTraining)) {
        leader->PostFeedbackEventSimple(KindRefused, 0);
        return;
    }
    EGL::CEvent1Entity buy(0x15037, leader->GetID());
    barracks->DispatchEvent(buy);
}

void CCommandHandlers::ReleaseSoldier(EGL::CNetEventEntityID*) {}

void CCommandHandlers::ChangeFormation(EGL::CNetEventEntityIDAndInteger* command) {
    EGL::CGLEEntity* leader = Usable(command->entityId);
    if (!leader)
        return;
    // Only training blocks a formation change; being inside a building does not, unlike with
    // IsFree.
    if (HasLink(*leader, AttachmentInTraining)) {
        leader->PostFeedbackEventSimple(KindRefused, 0);
        return;
    }
    // The leader itself is asked whether it accepts the change, and a no ends the command without
    // feedback.
    if (!AskBool(*leader, 0x18004))
        return;
    EGL::CEventValueInt formation(0x15018, command->value);
    leader->DispatchEvent(formation);
}

void CCommandHandlers::BuyCannon(EGL::CNetEventEntityIDAndInteger* command) {
    if (EGL::CGLEEntity* foundry = Usable(command->entityId)) {
        EGL::CEventValueInt buy(0x17016, command->value);
        foundry->DispatchEvent(buy);
    }
}

void CCommandHandlers::PlaceCannon(CNetEventCannonCreator* command) {
    if (EGL::CGLEEntity* hero = Usable(command->entityId)) {
        CEventPositionAnd2EntityTypes build(0x1600A, command->position, command->foundationType, command->cannonType);
        hero->DispatchEvent(build);
        // Ability 3 is posted directly because this command has its own payload and no row in
        // SimpleRows. The table's ability rows leave that number free.
        PostEntityInteger(FeedbackEvents::HeroAbility, hero->GetID(), 3);
    }
}

void CCommandHandlers::Transaction(CNetEventTransaction* command) {
    if (EGL::CGLEEntity* market = Usable(command->marketId)) {
        // The amount counts the resource being bought, not the one being sold.
        CEventTransaction trade(0x1700A, command->sellResource, command->buyResource, command->buyAmount);
        market->DispatchEvent(trade);
    }
}

void CCommandHandlers::BuyMerchantOffer(CNetEventEntityIDPlayerIDAndInteger* command) {
    if (EGL::CGLEEntity* merchant = Usable(command->entityId)) {
        CEventPlayerIDInteger buy(0x17027, static_cast<uint32_t>(command->playerId), command->value);
        merchant->DispatchEvent(buy);
    }
}

void CCommandHandlers::PayTribute(EGL::CNetEventPlayerIDAndInteger* command) {
    if (CPlayerStatus* status = PresentPlayer(command->playerId))
        status->PayTribute(command->value);
}

void CCommandHandlers::SetDiplomacy(EGL::CNetEvent2PlayerIDsAndInteger* command) {
    CPlayerStatus* first = PresentPlayer(command->playerId1);
    CPlayerStatus* second = PresentPlayer(command->playerId2);
    // Both players are looked up before either is changed, so a missing one cannot leave a
    // relation set on one side only.
    if (!first || !second)
        return;
    // Diplomacy is kept per player, so the state is written twice, each time under the other
    // player's number. The two sides must stay equal.
    first->GetDiplomacy().SetState(command->playerId2, command->value);
    second->GetDiplomacy().SetState(command->playerId1, command->value);
}

void CCommandHandlers::WorkerAlarm(EGL::CNetEventPlayerID* command) {
    CPlayerStatus* status = PresentPlayer(command->playerId);
    if (!status)
        return;
    const bool on = command->GetEventType() == 0x11030;
    // Switching on is ignored while the alarm already runs or its recharge time is not yet 0;
    // switching off is ignored unless it runs. With the alarm off and 30 left to recharge, an on
    // command does nothing.
    if (on ? status->workerAlarmMode || status->alarmRechargeTime != 0 : !status->workerAlarmMode)
        return;
    // The mode changes before the events go out, so entities that look at the status while
    // handling them see the new state.
    status->SetWorkerAlarmMode(on);
    std::vector<EGL::CGLEEntity*> targets;
    for (uint32_t category : {CategoryDefendableBuilding.GetID(), CategoryWorker.GetID(), CategoryVillageCenter.GetID()}) {
        const std::vector<EGL::CGLEEntity*> found = EntitiesInCategory(command->playerId, category);
        targets.insert(targets.end(), found.begin(), found.end());
    }
    std::vector<uint32_t> ids;
    for (EGL::CGLEEntity* entity : targets)
        ids.push_back(entity->GetID());
    // Looked up again: an entity may go while another one handles the event.
    for (uint32_t id : ids)
        if (EGL::CGLEEntity* entity = Usable(id))
            SendPlain(*entity, on ? 0x15047 : 0x15048);
}

void CCommandHandlers::SerfAlarm(EGL::CNetEventPlayerID* command) {
    if (!PresentPlayer(command->playerId))
        return;
    const bool on = command->GetEventType() == 0x1102A;
    // Both kinds are collected, with those that have to change for this command first. On and off
    // differ in that order and in the event sent.
    std::vector<EGL::CGLEEntity*> serfs = EntitiesOfType(command->playerId, on ? "PU_Serf" : "PU_BattleSerf");
    const std::vector<EGL::CGLEEntity*> more = EntitiesOfType(command->playerId, on ? "PU_BattleSerf" : "PU_Serf");
    serfs.insert(serfs.end(), more.begin(), more.end());
    // Ids are kept because handling the event may replace or remove serfs, after which the
    // collected pointers could no longer be used.
    std::vector<uint32_t> ids;
    for (EGL::CGLEEntity* serf : serfs)
        ids.push_back(serf->GetID());
    for (uint32_t id : ids)
        if (EGL::CGLEEntity* serf = Usable(id))
            SendPlain(*serf, on ? 0x14005 : 0x14006);
}

void CCommandHandlers::SetWeather(EGL::CNetEventIntegerAndPlayerID* command) {
    CPlayerStatus* status = PresentPlayer(command->playerId);
    const CLogicProperties* rules = GetLogicProperties();
    if (!status || !rules)
        return;
    // Read before the check and taken off afterwards, so the whole stock goes, not just the
    // required energy. With 1200 held and 1000 required, 1200 is subtracted.
    const float held = status->resources.Get(GoodWeatherEnergy);
    CResourceRecord cost;
    cost.Set(GoodWeatherEnergy, rules->energyRequiredForWeatherChange);
    if (!status->HasResources(cost, true))
        return;
    status->resources.Set(GoodWeatherEnergy, status->resources.Get(GoodWeatherEnergy) - held);
    // Players are numbered 1 to 8; the one who used the machine and those not present are skipped.
    for (int32_t other = 1; other <= 8; ++other) {
        CPlayerStatus* poorer = other != command->playerId ? PresentPlayer(other) : nullptr;
        if (!poorer)
            continue;
        const float own = poorer->resources.Get(GoodWeatherEnergy);
        // The loss is capped at what the player owns, so the stock cannot fall below zero. With a
        // deduction of 500, a player holding 300 loses 300 and one holding 800 keeps 300.
        const float lost = own < rules->energyDeductedFromOtherPlayers ? own : rules->energyDeductedFromOtherPlayers;
        poorer->resources.Set(GoodWeatherEnergy, own - lost);
    }
    if (EScr::CLuaState* L = GetCallbackScriptState()) {
        EScr::CallFunction2Numbers(L, "GameCallback_SetWeather", command->value, 0);
        // Sets the floating point mode again after the script call, so that later float results do
        // not depend on what the script left behind.
        QN::SetFloatingPointMode();
    }
    m_logic.ActivateWeatherMachineEffects();
}

void CCommandHandlers::Bless(EGL::CNetEventIntegerAndPlayerID* command) {
    CPlayerStatus* status = PresentPlayer(command->playerId);
    const CLogicProperties* rules = GetLogicProperties();
    const CLogicProperties::SBlessCategory* category =
        rules ? rules->FindBlessCategory(static_cast<uint32_t>(command->value)) : nullptr;
    if (!status || !category)
        return;
    CResourceRecord cost;
    cost.Set(GoodFaith, category->requiredFaith);
    const float faith = status->resources.GetAmount(GoodFaith, true);
    // Faith above the maximum is cut off before the price is checked. With a maximum of 5000, a
    // player at 5200 first loses 200, and the cost is then measured against 5000.
    if (faith > rules->maximumFaith)
        status->resources.Subtract(GoodFaith, faith - rules->maximumFaith, 0.0f);
    if (!status->HasResources(cost, true))
        return;
    // The matches are gathered as ids before the first event is sent, since handling one blessing
    // may remove another entity on the list.
    std::vector<uint32_t> blessed;
    for (EGL::CGLEEntity* entity : EntitiesOf(command->playerId))
        for (uint32_t type : category->entityTypes)
            if (entity->GetType() == type) {
                blessed.push_back(entity->GetID());
                // Stops at the first matching type, so an entity is listed once even if the
                // category names its type twice.
                break;
            }
    int32_t count = 0;
    for (uint32_t id : blessed)
        if (EGL::CGLEEntity* entity = Usable(id)) {
            SendPlain(*entity, 0x13015);
            ++count;
        }
    // Payment comes last and only if at least one entity was reached, so blessing an empty
    // category costs nothing. The script is told the count in either case, including 0.
    if (count > 0)
        status->resources.Pay(cost);
    if (EScr::CLuaState* L = GetCallbackScriptState()) {
        EScr::CallFunction2Numbers(L, "GUICallBack_BlessedDorvains", command->playerId, count);
        QN::SetFloatingPointMode();
    }
}

void CCommandHandlers::Donate(CNetEventPlayerResourceDonation* command) {
    CPlayerStatus* giver = PresentPlayer(command->playerId1);
    CPlayerStatus* receiver = PresentPlayer(command->playerId2);
    if (!giver || !receiver)
        return;
    const int32_t good = static_cast<int32_t>(command->resourceType);
    const float amount = static_cast<float>(command->resourceAmount);
    const int32_t told = static_cast<int32_t>(amount);
    // The giver is charged first. If that fails, nothing has changed for either player and only
    // the giver is told; the receiver is credited only after a successful charge.
    if (!giver->resources.Subtract(good, amount, 0.0f)) {
        PostGoods(FeedbackEvents::NotEnoughResources, command->playerId1, good, told);
        return;
    }
    receiver->resources.Add(good, amount);
    PostGoods(FeedbackEvents::GoodsSent, command->playerId1, good, told);
    PostGoods(FeedbackEvents::GoodsReceived, command->playerId2, good, told);
}

void CCommandHandlers::BuyHero(EGL::CNetEventEntityIDAndPlayerIDAndEntityType* command) {
    CPlayerStatus* status = PresentPlayer(command->playerId);
    if (!status || status->numberOfBuyableHeros == 0)
        return;
    EGL::CPlayerEntityIterator owned(command->playerId, command->entityType);
    // Type 0 is rejected before the iterator is advanced, since it would match entities of all
    // types. Otherwise one existing entity of this type is enough to refuse a second.
    if (command->entityType == 0 || owned.Next())
        return;
    EGL::C2DVector position{0.0f, 0.0f};
    const EGL::C2DVector origin{0.0f, 0.0f};
    constexpr float Tolerance = 1e-10f;
    ICommandEntityServices* buildings = GetCommandEntityServices();
    if (!buildings)
        return;
    // The origin doubles as the sign that no place was found. It stays in place when the named
    // building is gone, and is put back when the building has no approach position.
    if (Usable(command->entityId) && !buildings->GetApproachPosition(command->entityId, position))
        position = origin;
    if (EGL::IsNear(position, origin, Tolerance)) {
        // Falls back to the approach position of the player's first headquarters; if that fails
        // too, the command ends with nothing created and no purchase used up.
        const std::vector<EGL::CGLEEntity*> keeps = EntitiesInCategory(command->playerId, CategoryHeadquarters.GetID());
        if (keeps.empty() || !buildings->GetApproachPosition(keeps.front()->GetID(), position))
            position = origin;
    }
    if (EGL::IsNear(position, origin, Tolerance))
        return;
    EGL::CGLEEntityCreator creator;
    creator.type = command->entityType;
    creator.position = position;
    creator.orientation = 0.0f;
    creator.scale = 1.0f;
    creator.playerId = command->playerId;
    // The purchase is used up only when creation returns a non-zero id, so a failed creation
    // leaves the player's count as it was.
    if (m_logic.GetEngine().CreateEntity(creator, true) != 0)
        status->UseBuyableHero();
}

}  // namespace GGL
