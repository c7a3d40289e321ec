/*
 * Swaps a placeholder for the building that suits the resource pile nearest to it. SetProps stores
 * the props and runs Place, which goes from the pile to its type, to the matching record and to a
 * new entity, and links that entity to the placeholder. The state 0 handler later follows the
 * link, kills the placeholder and has the real building apply its blocking again.
 * SetPropsAfterLoad stores the props without Place, so that path creates no second building.
 */
#include "logic/entities/ResourceDependentBuildingBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/ResourcePiles.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace GGL {

namespace {

using QN::CFieldInfo;
using Props = CResourceDependentBuildingBehaviorProperties;

const QN::CPropsRegistration s_resourceDependentBuildingBehaviorProps(CResourceDependentBuildingBehavior::ClassId,
                                                                      Props::ClassId);

// The construction site of the type when it has one, else the finished
// building. A type without a site goes straight to the engine: the building
// helper would answer 0 for it, and the creator would lose the building.
uint32_t MakeBuilding(const EGL::CGLEEntity& placeholder, uint32_t type) {
    const CGLBuildingProps* props = GetBuildingPropsOfType(type);
    if (props && props->constructionInfo.constructionSite != 0)
        return CreateBuildingEntity(placeholder.GetPosition(), placeholder.GetOrientation(), type,
                                    placeholder.GetPlayer());
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.position = placeholder.GetPosition();
    creator.orientation = placeholder.GetOrientation();
    creator.playerId = placeholder.GetPlayer();
    return world->CreateEntity(creator, true);
}

}  // namespace

const CFieldInfo* Props::CBuildingRecord::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Resource", QN_FIELD_OFFSET(CBuildingRecord, resource), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Type", QN_FIELD_OFFSET(CBuildingRecord, type), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* Props::GetFieldTable() {
    // The list handler lets "Building" occur several times, with each record stored in the
    // buildings vector.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Embedded("Building", QN_FIELD_OFFSET(Props, buildings), sizeof(CBuildingRecord),
                             CBuildingRecord::GetFieldTable(), QN::GetVectorListHandler<CBuildingRecord>()),
        CFieldInfo::End(),
    };
    return table;
}

uint32_t Props::GetBuildingType(uint32_t resourceType) const {
    // The first match wins, so a later record for the same pile type has no effect. With records
    // (A, X), (B, Y), (A, Z), pile type A gives X. A matching record whose type is 0 reads the
    // same to Place as no match.
    for (const CBuildingRecord& record : buildings)
        if (record.resource == resourceType)
            return record.type;
    return 0;
}

void CResourceDependentBuildingBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->AddStateHandler(0, new EGL::TStateHandler<CResourceDependentBuildingBehavior>(
                                       this, &CResourceDependentBuildingBehavior::OnStateZero));
}

void CResourceDependentBuildingBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // The props have to be stored first, because Place returns at once while m_props is null.
    SetPropsAfterLoad(props);
    Place();
}

void CResourceDependentBuildingBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    // Props of another class become null, which Place checks for.
    m_props = dynamic_cast<const Props*>(props);
}

void CResourceDependentBuildingBehavior::Place() {
    EGL::CGLEEntity* placeholder = GetEntity();
    if (!placeholder || !m_props)
        return;
    // Each step falls back to 0: no pile, an id that resolves to no entity, and a pile type
    // without a record all end in buildingType 0, so the one test below covers them.
    const uint32_t pile = GetResourcePiles().FindNearestPile(placeholder->GetPosition());
    const EGL::CGLEEntity* pileEntity = pile != 0 ? EGL::GetEntityByID(pile) : nullptr;
    const uint32_t pileType = pileEntity ? pileEntity->GetType() : 0;
    const uint32_t buildingType = pileType != 0 ? m_props->GetBuildingType(pileType) : 0;
    if (buildingType == 0) {
        QN::Log("Placeholder %u of type %u: no building for the nearest pile (type %u).\n",
                static_cast<unsigned>(placeholder->GetID()), static_cast<unsigned>(placeholder->GetType()),
                static_cast<unsigned>(pileType));
        return;
    }
    const uint32_t building = MakeBuilding(*placeholder, buildingType);
    EGL::AttachEntity(&placeholder->GetAttachable(), ATTACHMENT_PLACEHOLDER_BUILDING_CONSTRUCTION_SITE.GetFixedID(),
                      building, 0, 0);
    QN::Log("Placeholder %u of player %d on a pile of type %u: building %u of type %u.\n",
            static_cast<unsigned>(placeholder->GetID()), placeholder->GetPlayer(), static_cast<unsigned>(pileType),
            static_cast<unsigned>(building), static_cast<unsigned>(buildingType));
    // The placeholder lives on until its state handler runs, so it leaves the region lists now;
    // searches over those lists then no longer meet it on the spot of the new building.
    placeholder->UnregisterFromRegions();
    // State 0 is the one AddHandlers registered, so OnStateZero does the removal.
    placeholder->SetTaskState(0);
}

int CResourceDependentBuildingBehavior::OnStateZero(int /*thousandths*/) {
    EGL::CGLEEntity* placeholder = GetEntity();
    if (!placeholder)
        return -1;
    // The id is fetched before Kill, while the placeholder's links can still be read; afterwards
    // only the saved id leads to the building.
    const uint32_t building = EGL::GetFirst(placeholder->GetAttachable().LinksToEntities(),
                                            ATTACHMENT_PLACEHOLDER_BUILDING_CONSTRUCTION_SITE.GetFixedID());
    placeholder->Kill(false);
    // The placeholder stood on the same cells: its removal cleared them under the real building.
    if (EGL::CGLEEntity* made = building != 0 ? EGL::GetEntityByID(building) : nullptr)
        made->ReapplyBlocking();
    return -1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CResourceDependentBuildingBehaviorProperties);
QN_REGISTER_CLASS(GGL::CResourceDependentBuildingBehavior);
