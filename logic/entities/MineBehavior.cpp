/*
 * Ties a mine to one resource pile and turns workers' steps into goods for its player. The claim
 * is kept as an attachment link rather than a field, and GetClaimedPile reads it afresh for steps,
 * queries and the release. The PileGone event is used in two directions: ClaimPile sends it to the
 * serfs working on the pile, and the mine receives it when its own pile disappears. Lowering the
 * pile can therefore destroy the mine in the middle of a step, which dictates the order inside
 * MineStep.
 */
#include "logic/entities/MineBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/PlayerFeedback.h"
#include "logic/engine/Players.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/ResourceGain.h"
#include "logic/entities/ResourcePiles.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/Goods.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <vector>

namespace GGL {

namespace {

// Pairs the behaviour with the props class that SetProps casts to.
const QN::CPropsRegistration s_mineBehaviorProps(CMineBehavior::ClassId, CMineBehaviorProperties::ClassId);

CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

bool IsDestroyedMine(EGL::CGLEEntity* entity) {
    // An entity that is not a CBuilding counts as not destroyed.
    const auto* building = dynamic_cast<const CBuilding*>(entity);
    return building && building->IsDestroyedBuilding();
}

}  // namespace

const QN::CFieldInfo* CMineBehaviorProperties::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        QN::CFieldInfo::Member("AmountToMine", QN_FIELD_OFFSET(CMineBehaviorProperties, amountToMine), 4,
                               &QN::IntFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CMineBehavior::GetFieldTable() {
    // No entries of its own: the props are bound again after loading, and the claim is a link of
    // the entity, not a member here.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

void CMineBehavior::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CMineBehavior;
    entity->AddEventHandler(
        ResourceEvents::MineStep,
        new EGL::TEventHandler<ResourceEvents::MineStep, QN::CEvent, Self>(this, &Self::OnMineStep));
    entity->AddEventHandler(
        ResourceEvents::PileGone,
        new EGL::TEventHandler<ResourceEvents::PileGone, QN::CEvent, Self>(this, &Self::OnPileGone));
    entity->AddEventHandler(
        ResourceEvents::MineAmount,
        new EGL::TEventHandler<ResourceEvents::MineAmount, QN::CEvent, Self>(this, &Self::OnGetAmount));
    entity->AddEventHandler(
        BuildingEvents::BaseReleased,
        new EGL::TEventHandler<BuildingEvents::BaseReleased, QN::CEvent, Self>(this, &Self::OnReleaseBase));
}

void CMineBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CMineBehaviorProperties*>(props);
    // Works on the mine's position and does not read the props, so the claim is also made when the
    // cast above gave null.
    ClaimPile();
}

void CMineBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    // Makes no claim, unlike SetProps: ClaimPile would search for a pile again and send its serfs
    // away.
    m_props = dynamic_cast<const CMineBehaviorProperties*>(props);
}

void CMineBehavior::CopyStateFrom(EGL::CGLEEntity*) {
    ClaimPile();
}

uint32_t CMineBehavior::GetClaimedPile() const {
    EGL::CGLEEntity* mine = GetEntity();
    // Takes the first link under the mine's attachment type. The 0 for a missing mine or link is
    // what callers test as "no pile".
    return mine ? EGL::GetFirst(mine->GetAttachable().LinksToEntities(), ATTACHMENT_MINE_RESOURCE.GetID()) : 0;
}

void CMineBehavior::ClaimPile() {
    EGL::CGLEEntity* mine = GetEntity();
    if (!mine)
        return;
    const uint32_t pile = GetResourcePiles().FindNearestPile(mine->GetPosition());
    EGL::CGLEEntity* pileEntity = pile ? EGL::GetEntityByID(pile) : nullptr;
    // With no pile near, or one whose entity is gone, the mine stays without a claim; its steps
    // then do nothing and amount queries get no answer.
    if (!pileEntity)
        return;
    // The pile's serfs lose it as if it were used up; ids first, as they may let go meanwhile.
    std::vector<uint32_t> serfs;
    const uint32_t serfType = ATTACHMENT_SERF_RESOURCE.GetID();
    const EGL::CAttachmentMap& links = pileEntity->GetAttachable().LinksFromEntities();
    // Walks the links filed under the serf type alone; those of other attachment types stay
    // untouched.
    for (auto it = links.lower_bound(serfType); it != links.upper_bound(serfType); ++it)
        serfs.push_back(it->second.id);
    // Each id is looked up again because handling one serf's event may already have removed
    // another.
    for (uint32_t serf : serfs)
        if (EGL::CGLEEntity* entity = EGL::GetEntityByID(serf)) {
            EGL::CEvent1Entity lost(ResourceEvents::PileGone, pile);
            entity->DispatchEvent(lost);
        }
    // PileGone is passed along with the link as the event that leads to OnPileGone when the pile
    // disappears.
    EGL::AttachEntity(&mine->GetAttachable(), ATTACHMENT_MINE_RESOURCE.GetID(), pile, 0, ResourceEvents::PileGone);
}

void CMineBehavior::MineStep() {
    EGL::CGLEEntity* mine = GetEntity();
    // A destroyed mine may still get steps, but they take nothing from the pile.
    if (!mine || IsDestroyedMine(mine))
        return;
    const int32_t player = mine->GetPlayer();
    CPlayerStatus* status = PresentPlayer(player);
    const uint32_t pile = GetClaimedPile();
    // All three must hold before anything changes: a present player, a claim, and a pile entity
    // that still exists.
    if (!status || pile == 0 || !EGL::GetEntityByID(pile))
        return;
    IResourcePiles& piles = GetResourcePiles();
    // Without props a step takes 1, the same as the props' own default.
    const int32_t amount = m_props ? m_props->amountToMine : 1;
    const int32_t good = piles.GetResourceType(pile);
    // Held in 64 bits so that the subtractions below cannot overflow.
    const int64_t remaining = piles.GetAmount(pile);
    const CLogicProperties* rules = GetLogicProperties();
    // A threshold of 0, also used when the rules are missing, turns the warning off.
    const int64_t warnAmount = rules ? rules->resourceDoodadWarnAmount : 0;
    const EGL::C2DVector position = mine->GetPosition();
    // True just for the step that crosses the threshold: with a threshold of 100 and 5 per step,
    // going from 102 to 97 warns, and the next step from 97 does not.
    if (warnAmount != 0 && remaining >= warnAmount && remaining - amount < warnAmount) {
        if (EGL::CGLEGameLogic* world = mine->GetWorld())
            if (EGL::CPlayerFeedbackHandler* feedback = world->GetPlayers()->GetFeedbackHandler(player))
                feedback->ReportResourceRunningOut(static_cast<uint32_t>(good), position);
        EGL::CGlobalEventPoster::GetInstance().Post(
            CFeedbackEventResourceRunningOut(FeedbackEvents::ResourceRunningOut, player, good, position));
    }
    int64_t left = remaining - amount;
    // Separate from the warning, so one step can send both: 4 left, 5 per step and a threshold of
    // 4 give the warning and this notice together.
    if (left <= 0) {
        left = 0;
        EGL::CGlobalEventPoster::GetInstance().Post(
            CFeedbackEventResourceRunningOut(FeedbackEvents::MineResourceGone, player, good, position));
    }
    // PostResourceMined needs the id after the pile has been lowered, so it is read while the mine
    // surely exists.
    const uint32_t mineId = mine->GetID();
    // At 0 the pile goes, and the mine with it: nothing below touches the mine.
    piles.SetAmount(pile, static_cast<int32_t>(left < INT32_MAX ? left : INT32_MAX));
    const float gained = static_cast<float>(amount);
    // Uses the copied good and amount and the player's status, none of which depend on the mine or
    // pile still being there.
    status->resources.Add(good, gained);
    // The statistics count the gain under the refined type, while the player's stock receives the
    // good as mined.
    status->statistics.resourceStatistics.AddMined(GetRefinedResourceType(good), gained);
    CallGainedResources(player, good, amount);
    PostResourceMined(player, mineId, good, gained);
}

void CMineBehavior::OnMineStep(QN::CEvent*) {
    MineStep();
}

void CMineBehavior::OnPileGone(QN::CEvent*) {
    if (EGL::CGLEEntity* mine = GetEntity()) {
        // The mine is not removed directly but sent the event for exhausted health, so it falls by
        // the same path as a building shot down.
        QN::CEvent fall(EGL::EventId::HealthReachedZero);
        mine->DispatchEvent(fall);
    }
}

void CMineBehavior::OnGetAmount(QN::CEvent* event) {
    EGL::CGLEEntity* mine = GetEntity();
    const uint32_t pile = GetClaimedPile();
    // Returns without setting a value, so the sender sees whatever the event held before.
    if (!mine || IsDestroyedMine(mine) || pile == 0)
        return;
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(GetResourcePiles().GetAmount(pile));
}

void CMineBehavior::OnReleaseBase(QN::CEvent*) {
    EGL::CGLEEntity* mine = GetEntity();
    const uint32_t pile = GetClaimedPile();
    // Once the link is gone GetClaimedPile gives 0, and later steps and queries stop at their
    // checks.
    if (mine && pile != 0)
        mine->GetAttachable().DetachEntity(ATTACHMENT_MINE_RESOURCE.GetID(), pile, false);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CMineBehaviorProperties);
QN_REGISTER_CLASS(GGL::CMineBehavior);
