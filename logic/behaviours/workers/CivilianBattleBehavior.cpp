/*
 * Holds what fighting civilians share: a territory centre that an event can move, a distance test
 * against it, and answers to two queries from other code. A derived behaviour has to call
 * AddCivilianHandlers from its own AddHandlers, since nothing here does so by itself. From then on
 * events write the centre and IsOutsideTerritory reads it. The command target is not stored in a
 * field but looked up among the entity's links at each query.
 */
#include "logic/behaviours/workers/CivilianBattleBehavior.h"

#include "core/TypeHandler.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

namespace GGL {

namespace {

template <uint32_t Id>
using TCivilianBattleHandler = EGL::TEventHandler<Id, QN::CEvent, CCivilianBattleBehavior>;

// Left squared, so callers compare it with a squared radius and no root is needed.
float DistanceSquared(const EGL::C2DVector& a, const EGL::C2DVector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

const QN::CFieldInfo* CCivilianBattleBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CCivilianBattleBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBattleBehavior), CBattleBehavior::GetFieldTable()),
        CFieldInfo::Embedded("TerritoryCenter", QN_FIELD_OFFSET(Self, territoryCenter), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

void CCivilianBattleBehavior::AddCivilianHandlers(EGL::CGLEEntity& unit) {
    using Self = CCivilianBattleBehavior;
    using MovementEvents::SetTerritoryCenter;
    using BattleEvents::CommandTarget;
    using KindQueries::WorkerOrSerfInBattle;
    unit.AddEventHandler(SetTerritoryCenter,
                         new TCivilianBattleHandler<SetTerritoryCenter>(this, &Self::OnSetTerritoryCenter));
    unit.AddEventHandler(CommandTarget, new TCivilianBattleHandler<CommandTarget>(this, &Self::OnGetCommandTarget));
    unit.AddEventHandler(WorkerOrSerfInBattle,
                         new TCivilianBattleHandler<WorkerOrSerfInBattle>(this, &Self::OnIsInBattle));
}

bool CCivilianBattleBehavior::IsOutsideTerritory(const EGL::C2DVector& position) const {
    const float r = BattleSupport::Rules().civilianDefenseRadius;
    // With a radius of 500 and the centre at (0, 0), the point (300, 400) gives 90000 + 160000 =
    // 250000, which is not greater than 500 * 500: the edge itself still counts as inside.
    return DistanceSquared(position, territoryCenter) > r * r;
}

EGL::CGLEEntity& CCivilianBattleBehavior::AttackedInsteadOf(EGL::CGLEEntity& named) {
    if (!BattleSupport::AskBool(named, KindQueries::IsSoldier))
        return named;
    const uint32_t leader = BattleSupport::HeldBy(named, ATTACHMENT_LEADER_SOLDIER.GetID());
    // The link may name a leader that no longer exists; the soldier itself is then the one to
    // strike.
    EGL::CGLEEntity* leaderEntity = leader != 0 ? EGL::GetEntityByID(leader) : nullptr;
    return leaderEntity ? *leaderEntity : named;
}

void CCivilianBattleBehavior::OnSetTerritoryCenter(QN::CEvent* event) {
    // An event of another type leaves the old centre in place.
    if (const auto* position = EGL::EventCast<const EGL::CEventPosition>(event))
        territoryCenter = position->GetPosition();
}

void CCivilianBattleBehavior::OnGetCommandTarget(QN::CEvent* event) {
    auto* query = EGL::EventCast<EGL::CEventGetValueInt>(event);
    if (!query)
        return;
    const EGL::CGLEEntity* target =
        EGL::GetEntityByID(HeldUnder(ATTACHMENT_ATTACKER_COMMAND_TARGET.GetID()));
    // A link can outlast its target's health, so both existence and health are tested before the
    // id is given out.
    query->SetValue(target && target->GetHealth() > 0 ? static_cast<int>(target->GetID()) : 0);
}

void CCivilianBattleBehavior::OnIsInBattle(QN::CEvent* event) {
    if (auto* query = EGL::EventCast<EGL::CEventGetValueBool>(event))
        query->SetValue(true);
}

}  // namespace GGL
