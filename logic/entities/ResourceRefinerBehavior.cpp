/*
 * Lets a building turn raw goods into refined ones and answer questions about that work. The
 * entity's events reach the small On... handlers, which pass on to RefineStep and
 * FindNearestSupplier or answer from the props. Those props have to be set through SetProps first;
 * until then a refining step does nothing and the good and the supplier both read 0. The stock
 * lives in the player's status, so the behaviour itself keeps no amounts.
 */
#include "logic/entities/ResourceRefinerBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/entities/Building.h"
#include "logic/entities/ResourceGain.h"
#include "logic/entities/ServiceBuildingBehaviorProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/Goods.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/Technology.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {

const QN::CPropsRegistration s_resourceRefinerBehaviorProps(CResourceRefinerBehavior::ClassId,
                                                            CResourceRefinerBehaviorProperties::ClassId);

// Null without a running game and for player 0, which counts as nobody here.
CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

}  // namespace

float CResourceRefinerBehaviorProperties::GetRefineFactor(int32_t player) const {
    // The factors are not added or multiplied. With an initial factor of 1 and records of 3 and 2,
    // a player who has researched only the second gets 2; with both, 3.
    return GetRefineFactorWith([player](uint32_t technology) { return HasResearched(player, technology); });
}

const QN::CFieldInfo* CResourceRefinerBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CResourceRefinerBehaviorProperties;
    // Describes one element of the efficiency vector; the outer table hands it to the vector list
    // handler.
    static const CFieldInfo efficiencyRecord[] = {
        CFieldInfo::Member("Technology", QN_FIELD_OFFSET(SEfficiency, technology), 4, &GetTechnologyIdFieldHandler()),
        CFieldInfo::Member("Factor", QN_FIELD_OFFSET(SEfficiency, factor), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    // Built on the first call and kept for the rest of the run, so the returned pointer stays
    // valid.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("ResourceType", QN_FIELD_OFFSET(P, resourceType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("InitialFactor", QN_FIELD_OFFSET(P, initialFactor), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Efficiency", QN_FIELD_OFFSET(P, efficiency), sizeof(SEfficiency), efficiencyRecord,
                             QN::GetVectorListHandler<SEfficiency>()),
        CFieldInfo::Member("SupplierCategory", QN_FIELD_OFFSET(P, supplierCategory), 4,
                           &EGL::EntityCategoryFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CResourceRefinerBehavior::GetFieldTable() {
    // Lists nothing beyond the base class: m_props is not a stored field and has to come through
    // SetProps.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

void CResourceRefinerBehavior::AddHandlers(uint32_t id) {
    // The base class registers first; the entity is asked for only afterwards and may still be
    // null.
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CResourceRefinerBehavior;
    entity->AddEventHandler(
        ResourceEvents::RefineStep,
        new EGL::TEventHandler<ResourceEvents::RefineStep, QN::CEvent, Self>(this, &Self::OnRefineStep));
    entity->AddEventHandler(
        WorkerEvents::ResourceToRefine,
        new EGL::TEventHandler<WorkerEvents::ResourceToRefine, QN::CEvent, Self>(this, &Self::OnGetResourceType));
    entity->AddEventHandler(
        BuildingEvents::Supplier,
        new EGL::TEventHandler<BuildingEvents::Supplier, QN::CEvent, Self>(this, &Self::OnGetSupplier));
    entity->AddEventHandler(KindQueries::IsRefiner,
                            new EGL::TEventHandler<KindQueries::IsRefiner, QN::CEvent, Self>(this, &Self::OnIsRefiner));
}

void CResourceRefinerBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // Props of another class give null, which the methods below treat as having no props.
    m_props = dynamic_cast<const CResourceRefinerBehaviorProperties*>(props);
}

// One refining step by a worker. The result is credited to the building's owner, and stock,
// script, statistics and feedback are told in turn.
void CResourceRefinerBehavior::RefineStep() {
    const EGL::CGLEEntity* building = GetEntity();
    if (!building || !m_props)
        return;
    const int32_t player = building->GetPlayer();
    CPlayerStatus* status = PresentPlayer(player);
    const int32_t good = m_props->resourceType;
    const int32_t raw = GetRawResourceType(good);
    // Written as a negated comparison so that a NaN stock is refused as well. A good without a raw
    // good also ends the step here.
    if (!status || raw == 0 || !(status->resources.Get(raw) >= 1.0f))
        return;
    const float factor = m_props->GetRefineFactor(player);
    status->resources.Add(good, factor);
    // Only the script gets a whole number: a factor of 1.5 is reported as 1, while stock,
    // statistics and feedback receive 1.5.
    CallGainedResources(player, good, TruncateAmount(factor));
    status->statistics.resourceStatistics.AddRefined(good, factor);
    PostResourceMined(player, building->GetID(), good, factor);
}

// Walks through the owner's entities of the supplier category's types and keeps the closest one
// that is fit to deliver.
uint32_t CResourceRefinerBehavior::FindNearestSupplier() const {
    auto* refinery = dynamic_cast<CBuilding*>(GetEntity());
    if (!refinery || !m_props || m_props->supplierCategory == 0)
        return 0;
    std::vector<uint32_t> types;
    EGL::GetEntityTypesOfCategory(m_props->supplierCategory, types);
    if (types.empty())
        return 0;
    const int32_t sector = refinery->GetSector();
    const EGL::C2DVector& here = refinery->GetPosition();
    uint32_t nearest = 0;
    float best = 0.0f;
    EGL::CPlayerEntityIterator suppliers(refinery->GetPlayer(), types);
    while (suppliers.Next()) {
        auto* supplier = dynamic_cast<CBuilding*>(suppliers.Current());
        // Suppliers have to be idle, standing and in the refinery's own sector.
        if (!supplier || !supplier->IsIdle() || supplier->IsDestroyedBuilding() || supplier->GetSector() != sector)
            continue;
        const float dx = supplier->GetPosition().x - here.x;
        const float dy = supplier->GetPosition().y - here.y;
        // Squared distances order the same way as real ones and save the root: an offset of (300,
        // 400) gives 250000 and beats (600, 0) with 360000.
        const float distance = dx * dx + dy * dy;
        // An id of 0 means nothing has been found yet, so the starting value of best is never
        // compared. On a tie the earlier one stays.
        if (nearest == 0 || distance < best) {
            nearest = supplier->GetID();
            best = distance;
        }
    }
    return nearest;
}

void CResourceRefinerBehavior::OnRefineStep(QN::CEvent*) {
    RefineStep();
}

void CResourceRefinerBehavior::OnGetResourceType(QN::CEvent* event) {
    // The cast is unchecked: whoever sends this event has to send a CEventGetValueInt. The two
    // handlers below depend on their event types in the same way.
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(m_props ? m_props->resourceType : 0);
}

void CResourceRefinerBehavior::OnGetSupplier(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(static_cast<int>(FindNearestSupplier()));
}

void CResourceRefinerBehavior::OnIsRefiner(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueBool*>(event)->SetValue(true);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CResourceRefinerBehaviorProperties);
QN_REGISTER_CLASS(GGL::CResourceRefinerBehavior);
