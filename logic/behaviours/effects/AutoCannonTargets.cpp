// The automatic cannon's range, its target search and its target.
#include "logic/behaviours/effects/AutoCannonBehavior.h"

#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/effects/AutoCannonBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/HandlerMap.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/EntityProfile.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"

#include <algorithm>
#include <cmath>

namespace GGL {

namespace {

using namespace BattleSupport;

constexpr int32_t MaxPlayer = 8;
constexpr int32_t WeatherRain = 2;
constexpr int32_t WeatherSnow = 3;
// Access categories 1 (person units) and 3 (buildings).
constexpr int32_t SearchedCategories[] = {1, 3};

int32_t RegionCoordOf(float v) {
    const float region = std::floor(v / EGL::CRegionArray::RegionSize);
    if (!(region > -1.0e6f))
        return -1000000;
    return region > 1.0e6f ? 1000000 : static_cast<int32_t>(region);
}

// Calls visit(entity, d^2) for every filed person unit and building within
// the radius, in the order of the engine's nearby search (regions of the
// 5 x 5 neighbourhood row by row, then category, then list order), without
// allocating.
template <class Visit>
void ForEachNear(const EGL::C2DVector& centre, float radius, Visit&& visit) {
    const EGL::CRegionArray* regions = EGL::GetRegionArray();
    if (!regions)
        return;
    const float size = EGL::CRegionArray::RegionSize;
    const int32_t centreColumn = RegionCoordOf(centre.x);
    const int32_t centreRow = RegionCoordOf(centre.y);
    const float reach = std::fabs(radius) + 1.0f;
    const float radiusSquared = radius * radius;
    for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const int32_t column = centreColumn + dx;
            const int32_t row = centreRow + dy;
            const EGL::CRegion* region = regions->GetRegion(column, row);
            if (!region)
                continue;
            const float lowX = static_cast<float>(column) * size;
            const float lowY = static_cast<float>(row) * size;
            const float ex = std::max({lowX - centre.x, 0.0f, centre.x - (lowX + size)});
            const float ey = std::max({lowY - centre.y, 0.0f, centre.y - (lowY + size)});
            if (ex * ex + ey * ey > reach * reach)
                continue;
            for (const int32_t category : SearchedCategories) {
                for (EGL::CGLEEntity* entity : region->GetList(category)) {
                    if (!entity)
                        continue;
                    // C2DVector::DistanceSquared, inline: this loop is the search's hot path.
                    const float dx = entity->GetPosition().x - centre.x;
                    const float dy = entity->GetPosition().y - centre.y;
                    const float d2 = dx * dx + dy * dy;
                    if (d2 <= radiusSquared)
                        visit(*entity, d2);
                }
            }
        }
    }
}

// Whether an entity is a building, a person unit or neither, remembered by
// class id for one search: the casts cost more than the rest of the tests.
class CKindCache {
public:
    enum Kind : uint8_t { Other, Building, Dorvain };

    Kind Of(EGL::CGLEEntity& entity) {
        const uint32_t id = entity.GetClassIdentifier();
        for (int32_t i = 0; i < m_count; ++i)
            if (m_ids[i] == id)
                return m_kinds[i];
        const Kind kind =
            CBuilding::FromEntity(&entity) ? Building : (CDorvain::FromEntity(&entity) ? Dorvain : Other);
        if (m_count < Size) {
            m_ids[m_count] = id;
            m_kinds[m_count] = kind;
            ++m_count;
        }
        return kind;
    }

private:
    static constexpr int32_t Size = 16;
    uint32_t m_ids[Size] = {};
    Kind m_kinds[Size] = {};
    int32_t m_count = 0;
};

// The winner of one target class: the nearest, the first met among equals.
struct CBest {
    EGL::CGLEEntity* entity = nullptr;
    float distanceSquared = 0.0f;

    void Offer(EGL::CGLEEntity& candidate, float d2) {
        if (!entity || d2 < distanceSquared) {
            entity = &candidate;
            distanceSquared = d2;
        }
    }
};

// A unit that is no fighter, or a worker fighting for its village, and no soldier.
bool IsUnitTarget(EGL::CGLEEntity& entity) {
    if (AskBool(entity, KindQueries::HasBattleBehavior) && !AskBool(entity, KindQueries::WorkerOrSerfInBattle))
        return false;
    return !AskBool(entity, KindQueries::IsSoldier);
}

// The unit candidates of one search in the order met, kept on the stack, so
// that only the nearest few are asked; the rest of a crowd is asked at once.
class CDeferredUnits {
public:
    bool Add(EGL::CGLEEntity& entity, float d2) {
        if (m_count == Size)
            return false;
        m_items[m_count] = {&entity, d2, m_count};
        ++m_count;
        return true;
    }
    // The nearest that passes (the first met among equals) beats `best`, which
    // holds only candidates met after these.
    void OfferNearest(CBest& best) {
        // In place: nearest first, then in the order met.
        std::sort(m_items, m_items + m_count,
                  [](const CItem& a, const CItem& b) { return a.d2 < b.d2 || (a.d2 == b.d2 && a.order < b.order); });
        for (int32_t i = 0; i < m_count; ++i) {
            if (best.entity && m_items[i].d2 > best.distanceSquared)
                return;
            if (IsUnitTarget(*m_items[i].entity)) {
                best.entity = m_items[i].entity;
                best.distanceSquared = m_items[i].d2;
                return;
            }
        }
    }

private:
    static constexpr int32_t Size = 256;
    struct CItem {
        EGL::CGLEEntity* entity;
        float d2;
        int32_t order;
    };
    CItem m_items[Size];
    int32_t m_count = 0;
};

}  // namespace

float CAutoCannonBehavior::GetRange() const {
    const EGL::CGLEEntity* e = GetEntity();
    if (!e || !m_props)
        return 0.0f;
    float r = EGL::CHandlerMap::Call(e->GetID(), CEntityProfile::MaxRange, m_props->maxAttackRange);
    if (!e->IsInCategory(CategoryMelee.GetID())) {
        switch (WeatherState()) {
        case WeatherRain: r *= Rules().weatherExplorationBuildingRainFactor; break;
        case WeatherSnow: r *= Rules().weatherExplorationBuildingSnowFactor; break;
        default: break;
        }
    }
    return r;
}

uint32_t CAutoCannonBehavior::SearchTarget() {
    lastTargetCheckTurn = CurrentTurn();
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !m_props)
        return 0;
    const EGL::C2DVector own = e->GetPosition();
    const int32_t player = e->GetPlayer();
    const float range = GetRange();
    const float rangeSquared = range * range;
    const float minSquared = m_props->minRange * m_props->minRange;
    const uint32_t wall = CategoryWall.GetID();
    // Hostility by player, asked once a search.
    bool hostile[MaxPlayer + 1] = {};
    for (int32_t other = 1; other <= MaxPlayer; ++other)
        hostile[other] = other != player && ArePlayersHostile(player, other);
    CKindCache kinds;
    CDeferredUnits deferred;
    CBest leader;
    CBest building;
    CBest militaryBuilding;
    CBest unit;
    // The cheap tests first, the queries last: the skips are independent, and a
    // candidate that cannot beat the best of its class is dropped before it is asked.
    ForEachNear(own, range, [&](EGL::CGLEEntity& found, float d2) {
        // Once a leader is known, only a nearer leader can change the answer.
        if (leader.entity && !(d2 < leader.distanceSquared))
            return;
        const int32_t owner = found.GetPlayer();
        if (owner < 1 || owner > MaxPlayer || !hostile[owner] || found.GetHealth() <= 0 || d2 < minSquared ||
            d2 > rangeSquared || found.IsInCategory(wall))
            return;
        if (Holding(found, ATTACHMENT_DORVAIN_ENTERED_BUILDING.GetID()) != 0 ||
            Holding(found, ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE.GetID()) != 0)
            return;
        if (AskBool(found, KindQueries::IsLeader)) {
            if (!AskBool(found, KindQueries::IsSoldier) && !AskBool(found, HeroEvents::IsCamouflaged))
                leader.Offer(found, d2);
            return;
        }
        if (leader.entity)
            return;
        const CKindCache::Kind kind = kinds.Of(found);
        if (kind == CKindCache::Building) {
            if (static_cast<CBuilding&>(found).IsConstructionSite() || AskBool(found, KindQueries::IsSoldier))
                return;
            CBest& best = AskBool(found, KindQueries::IsMilitaryBuilding) ? militaryBuilding : building;
            if (!best.entity || d2 < best.distanceSquared)
                best.Offer(found, d2);
            return;
        }
        if (building.entity || militaryBuilding.entity || kind != CKindCache::Dorvain)
            return;
        // Units count only without leaders and buildings: they are asked later, nearest first.
        if (deferred.Add(found, d2))
            return;
        if ((!unit.entity || d2 < unit.distanceSquared) && IsUnitTarget(found))
            unit.Offer(found, d2);
    });
    if (!leader.entity && !building.entity && !militaryBuilding.entity)
        deferred.OfferNearest(unit);
    for (const CBest* best : {&leader, &militaryBuilding, &building, &unit})
        if (best->entity)
            return best->entity->GetID();
    return 0;
}

void CAutoCannonBehavior::SetTarget(uint32_t entityId) {
    EGL::CGLEEntity* e = GetEntity();
    EGL::CGLEEntity* named = entityId != 0 ? EGL::GetEntityByID(entityId) : nullptr;
    if (!e || !named)
        return;
    const uint32_t foundation = Holding(*named, ATTACHMENT_TOP_ENTITY_FOUNDATION.GetID());
    const uint32_t target = foundation != 0 ? foundation : entityId;
    const uint32_t link = ATTACHMENT_ATTACKER_TARGET.GetID();
    EGL::CGLEAttachableBase& links = e->GetAttachable();
    const uint32_t current = Holding(*e, link);
    if (current == target)
        return;
    if (current != 0)
        links.DetachEntity(link, current);
    EGL::AttachEntity(&links, link, target, 0, 0x1500D);
}

EGL::CGLEEntity* CAutoCannonBehavior::GetTarget() const {
    EGL::CGLEEntity* e = GetEntity();
    const uint32_t target = e ? Holding(*e, ATTACHMENT_ATTACKER_TARGET.GetID()) : 0;
    return target != 0 ? EGL::GetEntityByID(target) : nullptr;
}

bool CAutoCannonBehavior::IsTargetValid(EGL::CGLEEntity* target) const {
    EGL::CGLEEntity* e = GetEntity();
    if (!e || !target || !m_props)
        return false;
    const float d2 = e->GetPosition().DistanceSquared(target->GetPosition());
    if (d2 < m_props->minRange * m_props->minRange)
        return false;
    if (CDorvain::FromEntity(target)) {
        const float range = GetRange();
        return d2 < range * range;
    }
    if (CBuilding* building = CBuilding::FromEntity(target))
        return std::sqrt(d2) <= m_props->maxAttackRange || building->IsPositionInArea(e->GetPosition());
    return false;
}

}  // namespace GGL
