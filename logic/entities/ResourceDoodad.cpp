/*
 * Implements resource piles that shrink as goods are taken, and the search that finds a provider
 * of a good. SetAmount compares the old amount with the new one and derives from them the pile's
 * removal, its model or the wood event. The pile reserves ground through its type's build block,
 * which CreateBehaviors and ApplyBlocking set and Destroy clears. FindNearestResourceProvider
 * filters nearby entities by good, drops claimed ones and keeps the lowest score, which is a
 * squared distance or a path length.
 */
#include "logic/entities/ResourceDoodad.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/EntityProperties.h"
#include "logic/entities/ResourcePositionFinder.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/ResourceEventIds.h"

#include <limits>
#include <vector>

namespace GGL {

using EGL::C2DVector;
using QN::CFieldInfo;

namespace {

const EGL::CStaticTaskListID TaskListSerfGoToResource("TL_SERF_GO_TO_RESOURCE");

// 48 is 16 + 32, so bits 4 and 5 of the access mask are set.
constexpr uint32_t ResourceAccessMask = 48;
constexpr float SectorSearchRadius = 600.0f;
constexpr uint8_t WalkingBit = 1;

const QN::CPropsRegistration s_resourceDoodadProps(CResourceDoodad::ClassId, CResourceDoodadProperties::ClassId);

CFieldInfo Position(const char* name, uint32_t offset) {
    return CFieldInfo::Embedded(name, offset, sizeof(C2DVector), EGL::GetPositionFieldTable());
}

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

bool IsMineClaimed(EGL::CGLEEntity& entity) {
    return EGL::GetFirst(entity.GetAttachable().LinksFromEntities(), ATTACHMENT_MINE_RESOURCE) != 0;
}

// Scores compare only within one mode: a squared distance without a unit, a path length with one.
// An offset of (3, 4) scores 25, not 5. A search stays in one mode because it passes the same unit
// each time.
float Score(EGL::CGLEEntity& entity, const C2DVector& centre, EGL::CGLEEntity* unit) {
    if (!unit) {
        const C2DVector d = entity.GetPosition() - centre;
        return d.x * d.x + d.y * d.y;
    }
    const std::unique_ptr<CPositionAtResourceFinder> finder = CPositionAtResourceFinder::Create(entity.GetID());
    const EGL::CGLELandscape* landscape = Landscape();
    // The largest float marks an unusable entity: the search starts with that value as its best
    // and demands a strictly smaller score, so such an entity is not chosen.
    if (!finder || !landscape)
        return std::numeric_limits<float>::max();
    const C2DVector work = finder->GetPositionAt(finder->FindFreeParameter(*unit));
    if (!landscape->IsInWorld(work))
        return std::numeric_limits<float>::max();
    return EGL::GetPathLength(work, centre).length;
}

}  // namespace

// Props.

const CFieldInfo* CResourceDoodadProperties::GetFieldTable() {
    using P = CResourceDoodadProperties;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBuildBlockProperties), CBuildBlockProperties::GetFieldTable()),
        Position("Center", QN_FIELD_OFFSET(P, center)),
        CFieldInfo::Member("Radius", QN_FIELD_OFFSET(P, radius), 4, &QN::FloatFieldHandler),
        Position("LineStart", QN_FIELD_OFFSET(P, lineStart)),
        Position("LineEnd", QN_FIELD_OFFSET(P, lineEnd)),
        CFieldInfo::Member("ExtractTaskList", QN_FIELD_OFFSET(P, extractTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("Model1", QN_FIELD_OFFSET(P, model1), 4, &EGL::ModelFieldHandler),
        CFieldInfo::Member("Model2", QN_FIELD_OFFSET(P, model2), 4, &EGL::ModelFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The pile.

const CFieldInfo* CResourceDoodad::GetFieldTable() {
    using D = CResourceDoodad;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEEntity), EGL::CGLEEntity::GetFieldTable()),
        CFieldInfo::Member("Type", QN_FIELD_OFFSET(D, resourceType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("Amount", QN_FIELD_OFFSET(D, amount), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MaxAmount", QN_FIELD_OFFSET(D, maxAmount), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

CResourceDoodad* CResourceDoodad::FromEntity(EGL::CGLEEntity* entity) {
    return dynamic_cast<CResourceDoodad*>(entity);
}

const CResourceDoodadProperties* CResourceDoodad::GetProps() const {
    return dynamic_cast<const CResourceDoodadProperties*>(GetTypeProps());
}

void CResourceDoodad::Destroy(bool keepLinks) {
    // The build block is cleared before the base class tears the entity down, and the m_destroyed
    // test keeps a pile that is already destroyed from clearing the ground again.
    if (!keepLinks && !m_destroyed) {
        if (const CResourceDoodadProperties* props = GetProps())
            props->ClearBuildBlock(*this);
    }
    EGL::CGLEEntity::Destroy(keepLinks);
}

void CResourceDoodad::InitFromCreator(const EGL::CGLEEntityCreator& creator) {
    EGL::CGLEEntity::InitFromCreator(creator);
    if (const auto* record = dynamic_cast<const CResourceDoodadCreator*>(&creator)) {
        const auto n = static_cast<int32_t>(record->resourceAmount);
        // On a new pile maxAmount is still 0 here, which makes every threshold in SetAmount 0; a
        // positive starting amount therefore changes no model and sends no event.
        SetAmount(n);
        maxAmount = n;
    }
}

void CResourceDoodad::CreateBehaviors() {
    EGL::CGLEEntity::CreateBehaviors();
    if (!m_destroyed)
        ApplyBuildBlock();
}

int32_t CResourceDoodad::GetSector() {
    EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return 0;
    // The approach offset is in the pile's own axes, so it is turned by the orientation before the
    // position is added. The sector is then read at a free cell within 600 of that point, as the
    // point itself may be blocked.
    const C2DVector turned = GetApproachPos().Rotated(m_orientation);
    const C2DVector approach{m_position.x + turned.x, m_position.y + turned.y};
    const C2DVector free = landscape->FindFreePositionMasked(approach, SectorSearchRadius, WalkingBit);
    return static_cast<int32_t>(landscape->GetSectorAt(free));
}

void CResourceDoodad::SetAmount(int32_t n) {
    if (n == 0)
        Kill(false);
    const int32_t old = amount;
    amount = n;
    const int32_t m = maxAmount;
    // Integer division comes before the doubling: a maximum of 300 gives 100 and 200, a maximum of
    // 5 gives 1 and 2.
    const int32_t third = m / 3;
    const int32_t twoThirds = (m / 3) * 2;
    if (resourceType != GoodWoodRaw) {
        const CResourceDoodadProperties* props = GetProps();
        if (!props)
            return;
        // Only a downward crossing counts: with a maximum of 300, 200 to 199 sets model1 and 100
        // to 99 sets model2, while refilling changes nothing. The lower threshold is tested first,
        // so a drop from 250 to 50 goes straight to model2.
        if (old >= third && n < third) {
            if (props->model2 != 0)
                SetModel(props->model2);
        } else if (old >= twoThirds && n < twoThirds) {
            if (props->model1 != 0)
                SetModel(props->model1);
        }
        return;
    }
    const int32_t half = m / 2;
    // With a maximum of 75, half is 37, and the event goes out on the step from 37 to 36 but not
    // from 36 to 35.
    if (old >= half && n < half) {
        QN::CEvent low(ResourceEvents::WoodLow);
        DispatchEvent(low);
    }
}

uint32_t CResourceDoodad::GetExtractTaskList() const {
    const CResourceDoodadProperties* props = GetProps();
    return props && props->extractTaskList != 0 ? props->extractTaskList : TaskListSerfGoToResource.GetID();
}

void CResourceDoodad::NotifySerfs() {
    // The ids are copied first because a serf's handler may change its attachment, which would
    // alter the link container during the loop.
    std::vector<uint32_t> serfs;
    for (const auto& [key, link] : GetAttachable().LinksFromEntities()) {
        if (key == ATTACHMENT_SERF_RESOURCE)
            serfs.push_back(link.id);
    }
    for (uint32_t id : serfs) {
        // Looked up afresh, since an earlier serf's handler may have removed this one.
        if (EGL::CGLEEntity* serf = EGL::GetEntityByID(id)) {
            EGL::CEvent1Entity gone(ResourceEvents::PileGone, m_id);
            serf->DispatchEvent(gone);
        }
    }
}

void CResourceDoodad::ApplyBlocking() {
    // A pile on its way out blocks nothing again.
    if (m_blockingOff || m_destroyed)
        return;
    EGL::CEventGetValueBool ownBlocking(ResourceEvents::ApplyOwnBlocking);
    DispatchEvent(ownBlocking);
    if (!ownBlocking.GetValue())
        ApplyBuildBlock();
}

void CResourceDoodad::ApplyBuildBlock() {
    if (const CResourceDoodadProperties* props = GetProps()) {
        props->SetBuildBlock(*this);
        UpdateBlocking();
    }
}

// Searches.

bool CResourceProviderPredicate::Test(const EGL::CGLEEntity& entity) const {
    // Good 0 is also the answer for an entity that provides nothing, so a search for good 0
    // accepts those entities.
    return GetResourceTypeOfEntity(entity) == m_good;
}

bool CResourceDoodadPredicate::Test(const EGL::CGLEEntity& entity) const {
    return dynamic_cast<const CResourceDoodad*>(&entity) != nullptr;
}

int32_t GetResourceTypeOfEntity(const EGL::CGLEEntity& entity) {
    if (const auto* pile = dynamic_cast<const CResourceDoodad*>(&entity))
        return pile->GetResourceType();
    const CEntityProperties* props = dynamic_cast<const CEntityProperties*>(entity.GetTypeProps());
    return props && props->resourceEntity != 0 ? GoodWoodRaw : 0;
}

int32_t GetResourceTypeOfEntity(uint32_t entityId) {
    const EGL::CGLEEntity* entity = EGL::GetEntityByID(entityId);
    return entity ? GetResourceTypeOfEntity(*entity) : 0;
}

uint32_t FindNearestResourceProvider(const C2DVector& centre, float radius, int32_t good, uint32_t unitId) {
    const CResourceProviderPredicate provides(good);
    EGL::CGLEEntity* unit = unitId != 0 ? EGL::GetEntityByID(unitId) : nullptr;
    // An id that resolves to no entity ends the search instead of falling back to straight
    // distance.
    if (unitId != 0 && !unit)
        return 0;
    EGL::CNearbyEntityIterator nearby(centre, radius, ResourceAccessMask, &provides, 0);
    float best = std::numeric_limits<float>::max();
    uint32_t bestId = 0;
    while (nearby.Next()) {
        EGL::CGLEEntity* entity = nearby.Current();
        if (!entity || IsMineClaimed(*entity))
            continue;
        const float score = Score(*entity, centre, unit);
        if (score < best) {
            best = score;
            bestId = entity->GetID();
        }
    }
    return bestId;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CResourceDoodadProperties);
QN_REGISTER_CLASS(GGL::CResourceDoodad);
QN_REGISTER_CLASS(GGL::CResourceDoodadCreator);
