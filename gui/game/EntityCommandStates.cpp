/*
 * Turns a picked target into a player command. A state's CheckTarget asks the logic interface
 * whether the target suits the command and, where it matters, the actor; the checks here refuse
 * entity 0 and a missing logic interface. Execute typically builds a network event, hands it to
 * Post and calls RequestSelection to return to the selection. Commands that just pair an actor
 * with a target share one macro; the others are written out because they pick a single actor,
 * carry other data or repeat the check. CSerfExtractResourceState also keeps its check's findings
 * in members for Execute.
 */
#include "gui/game/EntityCommandStates.h"

#include "gui/game/Manager.h"
#include "gui/game/StateRegistry.h"

#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/CommandIds.h"

namespace GGUI {
namespace {

constexpr float ExtractRadius = 100.0f;

// The order of the ids matters: callers pass the acting entity first and its target second, and
// GetActingEntity takes the first entity named as the actor.
EGL::CNetEvent2Entities TwoEntities(uint32_t command, uint32_t first, uint32_t second) {
    EGL::CNetEvent2Entities event(command);
    event.entityId1 = first;
    event.entityId2 = second;
    return event;
}

// The player comes before the entity. Both are integers, so swapped arguments would still compile.
EGL::CNetEventEntityIDAndPlayerID EntityAndPlayer(uint32_t command, int32_t player, uint32_t entity) {
    EGL::CNetEventEntityIDAndPlayerID event(command);
    event.playerId = player;
    event.entityId = entity;
    return event;
}

}  // namespace

// A shared shape: check, post one two-entity command, back to the selection.
// A target that fails at execute time sends nothing.
#define GGUI_POST_TWO(State, command, second)                                  \
    bool State::Execute(const SCommandTarget& target, SActorRecord* record) { \
        if (!Logic())                                                          \
            return false;                                                      \
        const uint32_t actor = ActorOf(record);                                \
        const uint32_t aim = (second);                                         \
        if (aim == 0)                                                          \
            return false;                                                      \
        Post(TwoEntities(command, actor, aim));                                \
        RequestSelection();                                                    \
        return true;                                                           \
    }

// The logic turns the picked entity into the one to attack for the controlled player, with 0 for
// none. The actor plays no part in the answer.
bool CAttackCommandState::CheckTarget(const SCommandTarget& target, uint32_t) {
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->GetAttackTarget(target.entity, Controlled()) != 0;
}
// The target is resolved again at execute time, and the result is posted instead of the pick: if
// entity 40 resolves to 52, the command names 52.
GGUI_POST_TWO(CAttackCommandState, GGL::Commands::Attack, Logic()->GetAttackTarget(target.entity, Controlled()))

bool CStealGoodsState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    // Goods that can be stolen are not enough: the target must be hostile too.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsThief(ActorOf(actor)) &&
           logic->CanGoodsBeStolenFrom(target.entity) && IsHostile(target.entity);
}

bool CStealGoodsState::Execute(const SCommandTarget& target, SActorRecord* record) {
    const uint32_t actor = ActorOf(record);
    // One thief is enough: the last one selected goes.
    if (actor != Manager().GetSelection().GetLastUnflaggedId())
        return false;
    // The other thieves have returned above without RequestSelection, so the state is left only
    // along with the command.
    Post(TwoEntities(GGL::Commands::Steal, actor, target.entity));
    RequestSelection();
    return true;
}

bool CSecureStolenGoodsState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    // The counterpart of stealing: the thief must already carry goods, and the place must belong
    // to the controlled player.
    GGL::IGLGUIInterface* logic = Logic();
    const uint32_t thief = ActorOf(actor);
    return logic && target.entity != 0 && logic->IsThief(thief) && logic->DoesThiefCarryGoods(thief) &&
           logic->CanSecureStolenGoodsAt(target.entity) && logic->GetPlayer(target.entity) == Controlled();
}
// The macro guards against entity 0 only and does not repeat the thief and ownership tests, so
// CheckTarget must have passed before.
GGUI_POST_TWO(CSecureStolenGoodsState, GGL::Commands::Secure, target.entity)

bool CDisarmKegCommandState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    // A thief that carries goods is refused even at an armed keg.
    GGL::IGLGUIInterface* logic = Logic();
    const uint32_t thief = ActorOf(actor);
    return logic && target.entity != 0 && logic->IsThief(thief) && !logic->DoesThiefCarryGoods(thief) &&
           logic->IsArmedKeg(target.entity);
}

bool CDisarmKegCommandState::Execute(const SCommandTarget& target, SActorRecord* record) {
    const uint32_t actor = ActorOf(record);
    // Only the last selected thief goes to the keg. The others return true without a command,
    // whereas stealing returns false for them.
    if (actor != Manager().GetSelection().GetLastUnflaggedId())
        return true;
    Post(TwoEntities(GGL::Commands::Disarm, actor, target.entity));
    RequestSelection();
    return true;
}

bool CNPCInteractionState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    // Being a Dorvain is not enough for the target: it needs script information as well, and the
    // actor must be a hero.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsHero(ActorOf(actor)) && logic->IsDorvain(target.entity) &&
           logic->HasScriptInformation(target.entity);
}

bool CNPCInteractionState::Execute(const SCommandTarget& target, SActorRecord* record) {
    // The selection is requested before the command is posted, so `target` and `record` must still
    // be valid after the request.
    RequestSelection();
    Post(TwoEntities(GGL::Commands::TalkToNpc, ActorOf(record), target.entity));
    return true;
}

bool CSerfConstructBuildingState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    GGL::IGLGUIInterface* logic = Logic();
    if (!logic || target.entity == 0 || !logic->IsSerf(ActorOf(actor)))
        return false;
    // The pick may be a construction site, so its building is looked up first and that building's
    // owner counts. A bridge passes whoever owns it.
    const uint32_t building = logic->GetBuildingOfEntity(target.entity);
    return building != 0 && (logic->GetPlayer(building) == Controlled() || logic->IsBridge(building));
}
// Posts the building behind the pick, the same entity that CheckTarget judged, not the picked
// entity itself.
GGUI_POST_TWO(CSerfConstructBuildingState, GGL::Commands::Construct, Logic()->GetBuildingOfEntity(target.entity))

bool CSerfRepairBuildingState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    // Takes the building itself, without a lookup, and only a damaged one: health 599 of 600
    // passes, 600 of 600 does not.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsSerf(ActorOf(actor)) && logic->IsBuilding(target.entity) &&
           logic->GetPlayer(target.entity) == Controlled() &&
           logic->GetHealth(target.entity) < logic->GetMaxHealth(target.entity);
}
GGUI_POST_TWO(CSerfRepairBuildingState, GGL::Commands::Repair, target.entity)

bool CSerfExtractResourceState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    // Besides answering, this check leaves the position and the resource type in members, from
    // which Execute fills its event.
    GGL::IGLGUIInterface* logic = Logic();
    const uint32_t serf = ActorOf(actor);
    if (!logic || !logic->IsSerf(serf))
        return false;
    // An entity pick leaves the position empty: the resource's own position counts then.
    m_position = target.position;
    EGL::IGLEGUIInterface* engine = Manager().GetEngineInterface();
    // Only receives the third result of GetEntityPosition; the extraction does not use it.
    float orientation = 0.0f;
    if (target.entity != 0 && engine)
        engine->GetEntityPosition(target.entity, m_position.x, m_position.y, orientation);
    // Without an entity the type is 0, so bare ground fails in the next line before the logic is
    // asked about the place.
    m_resourceType = target.entity != 0 ? logic->GetResourceTypeOfEntity(target.entity) : 0;
    return m_resourceType != 0 && logic->CanSerfExtractAt(serf, m_resourceType, m_position.x, m_position.y);
}

bool CSerfExtractResourceState::Execute(const SCommandTarget& target, SActorRecord* record) {
    const uint32_t serf = ActorOf(record);
    // Needed for its side effect too: the members hold what the latest check found, perhaps for
    // another target, and this call fills them for the current serf and target.
    if (!CheckTarget(target, serf))
        return false;
    GGL::CNetEventExtractResource event(GGL::Commands::Extract);
    event.serfId = serf;
    event.resourceType = static_cast<uint32_t>(m_resourceType);
    event.position = m_position;
    Post(event);
    RequestSelection();
    return true;
}

bool CShurikenCommandState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    // The answer depends on the actor, so two selected entities may get different results for the
    // same pick.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->GetShurikenTarget(ActorOf(actor), target.entity, Controlled()) != 0;
}
// `actor` is the local variable that the macro declares before it evaluates this argument;
// renaming it there breaks this line and the snipe one.
GGUI_POST_TWO(CShurikenCommandState, GGL::Commands::Shuriken,
              Logic()->GetShurikenTarget(actor, target.entity, Controlled()))

bool CSnipeCommandState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    // Like the shuriken check, this asks for the acting entity and the controlled player together;
    // a result of 0 refuses the pick.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->GetSnipeTarget(ActorOf(actor), target.entity, Controlled()) != 0;
}
GGUI_POST_TWO(CSnipeCommandState, GGL::Commands::Snipe, Logic()->GetSnipeTarget(actor, target.entity, Controlled()))

bool CPlaceKegCommandState::CheckTarget(const SCommandTarget& target, uint32_t actor) {
    GGL::IGLGUIInterface* logic = Logic();
    const uint32_t thief = ActorOf(actor);
    if (!logic || target.entity == 0 || !logic->IsThief(thief) || logic->DoesThiefCarryGoods(thief))
        return false;
    // Bridges are tested separately, so one is accepted here even where IsBuilding says no.
    const bool bridge = logic->IsBridge(target.entity);
    if (!logic->IsBuilding(target.entity) && !bridge)
        return false;
    // A hostile building or bridge passes at once. A bridge that is not hostile passes only while
    // it is free of kegs.
    return IsHostile(target.entity) || (bridge && logic->IsBridgeFreeOfKegs(target.entity));
}

bool CPlaceKegCommandState::Execute(const SCommandTarget& target, SActorRecord* record) {
    GGL::IGLGUIInterface* logic = Logic();
    const uint32_t actor = ActorOf(record);
    // A thief with goods is passed over: it returns before RequestSelection, so the state stays
    // for the others.
    if (!logic || logic->DoesThiefCarryGoods(actor))
        return true;
    // Separates two cases: at a bridge free of kegs a single thief acts, while at other targets
    // each thief that gets here places a keg.
    const bool intactBridge = logic->IsBridge(target.entity) && logic->IsBridgeFreeOfKegs(target.entity);
    // One keg brings a bridge down: only the last selected thief places it.
    if (intactBridge && actor != Manager().GetSelection().GetLastUnflaggedId())
        return true;
    uint32_t aim = target.entity;
    // A construction site only stands in for its building, so the command must name the building's
    // id.
    if (logic->IsConstructionSite(aim))
        aim = logic->GetBuildingOfEntity(aim);
    Post(TwoEntities(GGL::Commands::PlaceKeg, actor, aim));
    RequestSelection();
    return true;
}

bool CConvertDorvainCommandState::CheckTarget(const SCommandTarget& target, uint32_t) {
    // Convertibility is asked for the controlled player, not for the acting entity, so the choice
    // of actor does not change the answer.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsDorvain(target.entity) && IsHostile(target.entity) &&
           logic->IsConvertibleBy(target.entity, Controlled());
}

bool CConvertDorvainCommandState::Execute(const SCommandTarget& target, SActorRecord* record) {
    const uint32_t actor = ActorOf(record);
    // The target may have changed since it was picked. If it no longer qualifies, nothing is sent
    // and the selection is not requested, yet the result is still true.
    if (!CheckTarget(target, actor))
        return true;
    Post(TwoEntities(GGL::Commands::ConvertUnit, actor, target.entity));
    RequestSelection();
    return true;
}

bool CConvertBuildingCommandState::CheckTarget(const SCommandTarget& target, uint32_t) {
    // Differs from the Dorvain check only in the kind of target; the two stay separate because
    // each posts its own command.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsBuilding(target.entity) && IsHostile(target.entity) &&
           logic->IsConvertibleBy(target.entity, Controlled());
}

bool CConvertBuildingCommandState::Execute(const SCommandTarget& target, SActorRecord* record) {
    const uint32_t actor = ActorOf(record);
    if (!CheckTarget(target, actor))
        return true;
    Post(TwoEntities(GGL::Commands::ConvertBuilding, actor, target.entity));
    RequestSelection();
    return true;
}

bool CGuardCommandState::CheckTarget(const SCommandTarget& target, uint32_t) {
    GGL::IGLGUIInterface* logic = Logic();
    // A target with health 0 cannot be guarded.
    if (!logic || target.entity == 0 || logic->GetHealth(target.entity) < 1)
        return false;
    // Entities of player 0 are refused even if they are not hostile. Otherwise own entities pass,
    // and so do those of others that are not hostile.
    const int32_t player = logic->GetPlayer(target.entity);
    return player != 0 && (player == Controlled() || !IsHostile(target.entity));
}
GGUI_POST_TWO(CGuardCommandState, GGL::Commands::Guard, target.entity)

bool CWorkerCommandState::CheckTarget(const SCommandTarget& target, uint32_t) {
    // Here the target itself receives the order, so it must be an own worker, and the actor is
    // ignored.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsWorker(target.entity) &&
           logic->GetPlayer(target.entity) == Controlled();
}

bool CWorkerCommandState::Execute(const SCommandTarget& target, SActorRecord*) {
    // The command number comes from CommandId() instead of a constant, so this Execute is not tied
    // to one worker command.
    EGL::CNetEventEntityID event(CommandId());
    event.entityId = target.entity;
    Post(event);
    RequestSelection();
    return true;
}

bool CBuySoldierState::CheckTarget(const SCommandTarget& target, uint32_t) {
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsBarracksOfPlayer(target.entity, Controlled());
}

bool CBuySoldierState::Execute(const SCommandTarget&, SActorRecord*) {
    RequestSelection();
    return false;
}

bool CUpgradeSingleBuildingState::CheckTarget(const SCommandTarget& target, uint32_t) {
    // Ownership is not tested here; the controlled player is passed along so that the logic can
    // judge the upgrade for that player.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsBuilding(target.entity) &&
           logic->CanBuildingBeUpgraded(target.entity, Controlled());
}

bool CUpgradeSingleBuildingState::Execute(const SCommandTarget& target, SActorRecord*) {
    // This event names only the building, while the upgrade and sell commands below carry the
    // player as well.
    EGL::CNetEventEntityID event(GGL::Commands::UpgradeSingle);
    event.entityId = target.entity;
    Post(event);
    RequestSelection();
    return true;
}

bool CUpgradeBuildingState::Execute(const SCommandTarget& target, SActorRecord*) {
    // Nothing is checked at this point, so the target must have been accepted before Execute runs.
    Post(EntityAndPlayer(GGL::Commands::Upgrade, Controlled(), target.entity));
    RequestSelection();
    return true;
}

bool CSellBuildingState::CheckTarget(const SCommandTarget& target, uint32_t) {
    // Unlike the single upgrade, a sale tests ownership explicitly before it asks the logic for
    // permission.
    GGL::IGLGUIInterface* logic = Logic();
    return logic && target.entity != 0 && logic->IsBuilding(target.entity) &&
           logic->GetPlayer(target.entity) == Controlled() && logic->CanBuildingBeSold(target.entity, Controlled());
}

bool CSellBuildingState::Execute(const SCommandTarget& target, SActorRecord*) {
    Post(EntityAndPlayer(GGL::Commands::Sell, Controlled(), target.entity));
    RequestSelection();
    return true;
}

// A new state needs its own line here to enter the registry.
GGUI_REGISTER_STATE(GGUI::CAttackCommandState);
GGUI_REGISTER_STATE(GGUI::CStealGoodsState);
GGUI_REGISTER_STATE(GGUI::CSecureStolenGoodsState);
GGUI_REGISTER_STATE(GGUI::CDisarmKegCommandState);
GGUI_REGISTER_STATE(GGUI::CNPCInteractionState);
GGUI_REGISTER_STATE(GGUI::CSerfConstructBuildingState);
GGUI_REGISTER_STATE(GGUI::CSerfRepairBuildingState);
GGUI_REGISTER_STATE(GGUI::CSerfExtractResourceState);
GGUI_REGISTER_STATE(GGUI::CShurikenCommandState);
GGUI_REGISTER_STATE(GGUI::CSnipeCommandState);
GGUI_REGISTER_STATE(GGUI::CPlaceKegCommandState);
GGUI_REGISTER_STATE(GGUI::CConvertDorvainCommandState);
GGUI_REGISTER_STATE(GGUI::CConvertBuildingCommandState);
GGUI_REGISTER_STATE(GGUI::CGuardCommandState);
GGUI_REGISTER_STATE(GGUI::CBlessDorvainState);
GGUI_REGISTER_STATE(GGUI::CForceWorkerToWorkState);
GGUI_REGISTER_STATE(GGUI::CExpelDorvainState);
GGUI_REGISTER_STATE(GGUI::CBuySoldierState);
GGUI_REGISTER_STATE(GGUI::CBuyLeaderState);
GGUI_REGISTER_STATE(GGUI::CUpgradeSingleBuildingState);
GGUI_REGISTER_STATE(GGUI::CUpgradeBuildingState);
GGUI_REGISTER_STATE(GGUI::CSellBuildingState);

}  // namespace GGUI
