/*
 * Raises buildings through a separate site entity that serfs work at. CreateBuildingEntity makes
 * either such a site or a placeholder, depending on the props of the building type. A new site
 * takes the building type from its creator record, then makes the unfinished building in
 * CreateBehaviors and links itself to it, so the record must be read first. After that the link is
 * the only tie between the two: progress is kept in the building, and questions about slot places
 * and attack position are passed on through GetBuilding.
 */
#include "logic/entities/ConstructionSite.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BuildingEventIds.h"

namespace GGL {

namespace {

constexpr uint32_t FlagUnderConstruction = 2;

const QN::CPropsRegistration s_constructionSiteProps(CConstructionSite::ClassId, CGLBuildingProps::ClassId);

}  // namespace

const QN::CFieldInfo* CGLConstructionSiteCreator::GetFieldTable() {
    using QN::CFieldInfo;
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // pointer.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEEntityCreator), EGL::CGLEEntityCreator::GetFieldTable()),
        CFieldInfo::Member("Building", QN_FIELD_OFFSET(CGLConstructionSiteCreator, building), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CConstructionSite::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBuilding), CBuilding::GetFieldTable()),
        CFieldInfo::Member("BuildingType", QN_FIELD_OFFSET(CConstructionSite, buildingType), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CConstructionSite::InitFromCreator(const EGL::CGLEEntityCreator& creator) {
    // Any other creator class leaves buildingType as it was, 0 by default, and CreateBuilding then
    // makes nothing.
    if (const auto* site = dynamic_cast<const CGLConstructionSiteCreator*>(&creator))
        buildingType = site->building;
    // The site itself stands finished where it was put.
    EGL::CGLEEntity::InitFromCreator(creator);
}

void CConstructionSite::CreateBehaviors() {
    EGL::CGLEEntity::CreateBehaviors();
    CreateBuilding();
    SetTaskState(0);
}

void CConstructionSite::CreateBuilding() {
    EGL::CGLEGameLogic* world = GetWorld();
    if (!world || buildingType == 0)
        return;
    EGL::CGLEEntityCreator creator;
    creator.type = buildingType;
    creator.position = m_position;
    creator.orientation = m_orientation;
    creator.playerId = m_player;
    creator.flags = FlagUnderConstruction;
    // An id of 0 means that nothing was made. The site then stays without a link, GetBuilding
    // answers null and ConstructionStep does nothing.
    const uint32_t building = world->CreateEntity(creator, true);
    // The site hears when its building goes (0x1700D); the building hears nothing of the site.
    if (building != 0)
        EGL::AttachEntity(&GetAttachable(), ATTACHMENT_CONSTRUCTION_SITE_BUILDING, building, 0,
                          BuildingEvents::BuildingLinkEnded);
}

CConstructionSite* CConstructionSite::FromEntity(EGL::CGLEEntity* entity) {
    return dynamic_cast<CConstructionSite*>(entity);
}

CBuilding* CConstructionSite::GetBuilding() const {
    // The building is looked up by id at each call and no pointer is kept, so every caller has to
    // handle null.
    auto* building =
        dynamic_cast<CBuilding*>(EGL::GetEntityByID(GetAttachedTo(ATTACHMENT_CONSTRUCTION_SITE_BUILDING)));
    // A saved game may link a site to itself or to another site: the slot
    // operations passed on would never end.
    return building && !building->IsConstructionSite() ? building : nullptr;
}

const CGLBuildingProps* CConstructionSite::GetBuildingProps() const {
    return GetBuildingPropsOfType(buildingType);
}

EGL::C2DVector CConstructionSite::GetBuilderSlotOffset(int32_t index) const {
    // Without a building the offset is zero, in line with GetBuilderSlotPosition, which falls back
    // to the site's own position.
    const CBuilding* building = GetBuilding();
    return building ? building->GetBuilderSlotOffset(index) : EGL::C2DVector{};
}

EGL::C2DVector CConstructionSite::GetBuilderSlotPosition(int32_t index) {
    CBuilding* building = GetBuilding();
    return building ? building->GetBuilderSlotPosition(index) : m_position;
}

float CConstructionSite::GetBuilderSlotOrientation(int32_t index) const {
    const CBuilding* building = GetBuilding();
    return building ? building->GetBuilderSlotOrientation(index) : 0.0f;
}

EGL::C2DVector CConstructionSite::GetAttackPosition(bool twoSidesOnly) {
    CBuilding* building = GetBuilding();
    return building ? building->GetAttackPosition(twoSidesOnly) : m_position;
}

int32_t CConstructionSite::GetNumberOfBuilderSlots() const {
    // Counted from the props of the type, not from the building, so slots are reported even while
    // no building is linked.
    const CGLBuildingProps* props = GetBuildingProps();
    return props ? static_cast<int32_t>(props->constructionInfo.builderSlots.size()) : 0;
}

float CConstructionSite::GetConstructionRate() const {
    const CGLBuildingProps* props = GetBuildingProps();
    const CGLDorvainProps* serf = GetDorvainPropsOfType(EntityTypeSerf);
    if (!props || !serf)
        return 0.0f;
    // With a time of 20 and a factor of 0.5 the product is 100 and the rate 0.01: one serf needs
    // about 100 steps, four serfs about 25.
    const float product = static_cast<float>(props->constructionInfo.time) * serf->buildFactor * 10.0f;
    // A product of 0 would divide by zero and a negative one would undo progress, so both give a
    // rate of 0.
    return product > 0.0f ? 1.0f / product : 0.0f;
}

void CConstructionSite::ConstructionStep() {
    CBuilding* building = GetBuilding();
    if (!building)
        return;
    // Serfs are counted afresh at each step, so one who joins or leaves changes the pace from the
    // next step on. At a rate of 0.01 three serfs take the progress from 0.50 to 0.53.
    const float serfs =
        static_cast<float>(EGL::Count(GetAttachable().LinksFromEntities(), ATTACHMENT_SERF_CONSTRUCTION_SITE));
    building->SetConstructionProgress(building->GetConstructionProgress() + GetConstructionRate() * serfs);
}

bool CConstructionSite::IsBuildingFinished() const {
    const CBuilding* building = GetBuilding();
    // The last step may overshoot, for example from 0.99 to 1.02, so this must not test for
    // exactly 1. A site without a building is not finished.
    return building && building->GetConstructionProgress() >= 1.0f;
}

uint32_t CreateBuildingEntity(const EGL::C2DVector& position, float orientation, uint32_t buildingType,
                              int32_t player) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!world)
        return 0;
    const CGLBuildingProps* props = GetBuildingPropsOfType(buildingType);
    if (props && props->constructionInfo.constructionSite != 0) {
        CGLConstructionSiteCreator site;
        // The type is what gets created now, the site; the wanted building travels in the extra
        // field until CreateBehaviors uses it. The id answered is the site's.
        site.type = props->constructionInfo.constructionSite;
        site.position = position;
        site.orientation = orientation;
        site.playerId = player;
        site.building = buildingType;
        return world->CreateEntity(site, true);
    }
    EGL::CGLEEntityCreator creator;
    creator.type = buildingType;
    creator.position = position;
    creator.orientation = orientation;
    creator.playerId = player;
    const uint32_t placeholder = world->CreateEntity(creator, true);
    // The placeholder's own id is not the answer. Its link is read right after creation, so the
    // placeholder must have made and linked its entity by the time CreateEntity returns.
    EGL::CGLEEntity* entity = EGL::GetEntityByID(placeholder);
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(),
                                  ATTACHMENT_PLACEHOLDER_BUILDING_CONSTRUCTION_SITE)
                  : 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLConstructionSiteCreator);
QN_REGISTER_CLASS(GGL::CConstructionSite);
