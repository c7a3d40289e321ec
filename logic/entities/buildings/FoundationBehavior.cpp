/*
 * Keeps a second entity standing on a building and ties the fate of the two together. Building
 * events create or remove the top entity, and a pair of attachments, one in each direction,
 * records the connection. The behaviour stores no id of the top entity: each method that needs it
 * looks it up through the foundation's link. The events that report a dropped link lead to the
 * collapse, so a wanted removal must cut the links before it kills.
 */
#include "logic/entities/buildings/FoundationBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

namespace GGL {

namespace {

// Pairs the behaviour's class id with that of its props class, the type SetProps expects.
const QN::CPropsRegistration s_foundationBehaviorProps(CFoundationBehavior::ClassId, CFoundationBehaviorProps::ClassId);

// Link types as seen from the foundation; the top entity's link back has its own type,
// ATTACHMENT_TOP_ENTITY_FOUNDATION.
uint32_t TopLink() { return ATTACHMENT_FOUNDATION_TOP_ENTITY.GetFixedID(); }
uint32_t BuilderLink() { return ATTACHMENT_FOUNDATION_BUILDER.GetFixedID(); }

template <uint32_t Id>
using TFoundationHandler = EGL::TEventHandler<Id, QN::CEvent, CFoundationBehavior>;

}  // namespace

const QN::CFieldInfo* CFoundationBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CFoundationBehaviorProps;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("TopEntityType", QN_FIELD_OFFSET(Self, topEntityType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("XOffset", QN_FIELD_OFFSET(Self, xOffset), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("YOffset", QN_FIELD_OFFSET(Self, yOffset), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CFoundationBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CFoundationBehavior;
    // Losing the top entity and losing the builder share one handler, since the foundation falls
    // in both cases.
    entity->AddEventHandler(HeroEvents::TopEntityLinkDropped,
                            new TFoundationHandler<HeroEvents::TopEntityLinkDropped>(this, &Self::Collapse));
    entity->AddEventHandler(HeroEvents::BuilderLinkDropped,
                            new TFoundationHandler<HeroEvents::BuilderLinkDropped>(this, &Self::Collapse));
    entity->AddEventHandler(BattleEvents::Attack,
                            new TFoundationHandler<BattleEvents::Attack>(this, &Self::OnAttackOrder));
    // Completion, restoring and a cancelled upgrade all end in the same creation step; only the
    // start of an upgrade removes the top entity.
    entity->AddEventHandler(BuildingEvents::ConstructionComplete,
                            new TFoundationHandler<BuildingEvents::ConstructionComplete>(this, &Self::CreateTopEntity));
    entity->AddEventHandler(BuildingEvents::RestoreTopEntity,
                            new TFoundationHandler<BuildingEvents::RestoreTopEntity>(this, &Self::CreateTopEntity));
    entity->AddEventHandler(BuildingEvents::UpgradeStarted,
                            new TFoundationHandler<BuildingEvents::UpgradeStarted>(this, &Self::RemoveTopEntity));
    entity->AddEventHandler(BuildingEvents::UpgradeCancelled,
                            new TFoundationHandler<BuildingEvents::UpgradeCancelled>(this, &Self::CreateTopEntity));
}

void CFoundationBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // Props of another class give null here, and CreateTopEntity then does nothing.
    m_props = dynamic_cast<const CFoundationBehaviorProps*>(props);
}

void CFoundationBehavior::CreateTopEntity(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* foundation = GetEntity();
    EGL::CGLEGameLogic* world = foundation ? foundation->GetWorld() : nullptr;
    if (!foundation || !world || !m_props || m_props->topEntityType == 0)
        return;
    EGL::CGLEEntityCreator creator;
    creator.type = m_props->topEntityType;
    // The offset is added along the world axes, without regard to the foundation's orientation: a
    // foundation at (1000, 2000) with offsets 50 and -20 puts the top entity at (1050, 1980).
    creator.position = {foundation->GetPosition().x + m_props->xOffset, foundation->GetPosition().y + m_props->yOffset};
    creator.orientation = 0.0f;
    creator.playerId = foundation->GetPlayer();
    const uint32_t topId = world->CreateEntity(creator, true);
    // Creation counts as done only when the id is not 0 and also resolves to an entity; otherwise
    // the failure is logged and no link is made.
    EGL::CGLEEntity* top = topId != 0 ? EGL::GetEntityByID(topId) : nullptr;
    if (!top) {
        QN::Log("Foundation %u: its top entity of type %u cannot be made.\n", static_cast<unsigned>(foundation->GetID()),
                static_cast<unsigned>(m_props->topEntityType));
        return;
    }
    // The top entity's link to the foundation carries TopEntityLinkDropped, the event the
    // foundation answers with Collapse.
    EGL::AttachEntity(&top->GetAttachable(), ATTACHMENT_TOP_ENTITY_FOUNDATION.GetFixedID(), foundation->GetID(),
                      HeroEvents::TopEntityLinkDropped, 0);
    // The opposite link is the one RemoveTopEntity, Collapse and OnAttackOrder search to find the
    // top entity, so without it they would act as if there were none.
    EGL::AttachEntity(&foundation->GetAttachable(), TopLink(), topId, HeroEvents::FoundationLinkDropped, 0);
}

void CFoundationBehavior::RemoveTopEntity(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* foundation = GetEntity();
    if (!foundation)
        return;
    // GetFirst gives 0 when there is no such link; a foundation without a top entity therefore
    // leaves the method below unchanged.
    const uint32_t topId = EGL::GetFirst(foundation->GetAttachable().LinksToEntities(), TopLink());
    EGL::CGLEEntity* top = topId != 0 ? EGL::GetEntityByID(topId) : nullptr;
    if (!top)
        return;
    // Both links go first, so that the kill does not bring the foundation down.
    foundation->GetAttachable().DetachEntity(TopLink(), topId, false);
    top->GetAttachable().DetachEntity(ATTACHMENT_TOP_ENTITY_FOUNDATION.GetFixedID(), foundation->GetID(), false);
    top->Kill(false);
}

// Runs for either dropped link, so one of the two may be gone already; each is looked up on its
// own and skipped when its id is 0.
void CFoundationBehavior::Collapse(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* foundation = GetEntity();
    if (!foundation)
        return;
    EGL::CGLEAttachableBase& links = foundation->GetAttachable();
    if (const uint32_t top = EGL::GetFirst(links.LinksToEntities(), TopLink()))
        links.DetachEntity(TopLink(), top, false);
    if (const uint32_t builder = EGL::GetFirst(links.LinksToEntities(), BuilderLink()))
        links.DetachEntity(BuilderLink(), builder, false);
    QN::Log("Foundation %u of player %d collapses.\n", static_cast<unsigned>(foundation->GetID()),
            foundation->GetPlayer());
    // The damage equals the health left, so a foundation with 350 points is hurt by 350, whatever
    // its maximum is. The links are cut before this, so the foundation no longer holds them when
    // it falls.
    foundation->Hurt(foundation->GetHealth());
}

// Hands the same event object to the top entity, so the order arrives with its type and data
// unchanged. Without a top entity the order has no effect here.
void CFoundationBehavior::OnAttackOrder(QN::CEvent* event) {
    EGL::CGLEEntity* foundation = GetEntity();
    if (!foundation || !event)
        return;
    const uint32_t topId = EGL::GetFirst(foundation->GetAttachable().LinksToEntities(), TopLink());
    if (EGL::CGLEEntity* top = topId != 0 ? EGL::GetEntityByID(topId) : nullptr)
        top->DispatchEvent(*event);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CFoundationBehaviorProps);
QN_REGISTER_CLASS(GGL::CFoundationBehavior);
