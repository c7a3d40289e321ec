#include "logic/entities/EvadeBehaviorBase.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/NearbyPersonUnits.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/entities/EvasionIdSet.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/CommandIds.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>

namespace GGL {

namespace {

// Ids held in place for the usual crowd around a unit; more go to the heap.
using CIdList = boost::container::small_vector<uint32_t, 32>;

// The units a request asks: all but the requester and those left out.
class CAskedUnits : public EGL::IGLEEntityPredicate {
public:
    CAskedUnits(uint32_t selfId, const CEvasionIdSet& excluded) : m_selfId(selfId), m_excluded(excluded) {}
    bool Test(const EGL::CGLEEntity& entity) const override {
        const uint32_t id = entity.GetID();
        return id != m_selfId && !m_excluded.Contains(id);
    }

private:
    uint32_t m_selfId;
    const CEvasionIdSet& m_excluded;
};

// The ids of units found around `centre` in the nearby search's order.
CIdList InSearchOrder(EGL::CNearbyEntityList& units, const EGL::C2DVector& centre, const CAskedUnits& asked) {
    if (!EGL::PutInNearbySearchOrder(units)) {
        // A unit not where its position says: the ordered search decides.
        EGL::CNearbyEntityList all;
        EGL::FindNearbyPersonUnits(centre, CEvadeBehaviorBase::SearchRadius, &asked, all);
        const EGL::CNearbyEntityList found = units;
        units.clear();
        for (EGL::CGLEEntity* unit : all) {
            if (std::find(found.begin(), found.end(), unit) != found.end())
                units.push_back(unit);
        }
    }
    CIdList ids;
    for (EGL::CGLEEntity* unit : units)
        ids.push_back(unit->GetID());
    return ids;
}

CEventGetEvadeStateAndPriority AskStateAndPriority(EGL::CGLEEntity& entity) {
    CEventGetEvadeStateAndPriority query;
    entity.DispatchEvent(query);
    return query;
}

bool TakesPart(EGL::CGLEEntity& entity) {
    EGL::CEventGetValueBool query(MovementEvents::CanEvade);
    entity.DispatchEvent(query);
    return query.GetValue();
}

}  // namespace

void CEvadeBehaviorBase::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CEvadeBehaviorBase;
    entity->AddEventHandler(
        MovementEvents::EvadeStartRequest,
        new EGL::TEventHandler<MovementEvents::EvadeStartRequest, QN::CEvent, Self>(this, &Self::OnStartRequest));
    entity->AddEventHandler(MovementEvents::IsWithinReach,
                            new EGL::TEventHandler<MovementEvents::IsWithinReach, EGL::CEventEntityGetBool, Self>(
                                this, &Self::OnIsWithinReach));
}

void CEvadeBehaviorBase::OnStartRequest(QN::CEvent*) {
    RequestEvasionOfUnit();
}

void CEvadeBehaviorBase::RequestEvasionOfUnit() {
    CEvasionIdSet chain;
    if (auto* unit = dynamic_cast<CEvadingEntity*>(GetEntity()))
        unit->CollectAttachedChain(chain);
    RequestEvasion(chain);
}

void CEvadeBehaviorBase::OnIsWithinReach(EGL::CEventEntityGetBool* event) {
    EGL::CGLEEntity* entity = GetEntity();
    EGL::CGLEEntity* other = EGL::GetEntityByID(event->GetEntityID());
    if (entity && other)
        event->SetValue(other->GetPosition().Distance(entity->GetPosition()) <= SearchRadius);
}

void CEvadeBehaviorBase::RequestEvasion(const CEvasionIdSet& excluded) {
    EGL::CGLEEntity* self = GetEntity();
    if (!self)
        return;
    const uint32_t selfId = self->GetID();
    const CEventGetEvadeStateAndPriority mine = AskStateAndPriority(*self);
    // All are asked before anyone steps aside: an answer depends on its unit
    // alone, and stepping aside changes only the requester and the other unit.
    // Only the units that act need the nearby search's order, and only when
    // there are two or more of them.
    const CAskedUnits asked(selfId, excluded);
    EGL::CNearbyEntityList outranking;
    EGL::CNearbyEntityList candidates;
    {
        EGL::CNearbyEntityList around;
        EGL::FindNearbyPersonUnitsInAnyOrder(self->GetPosition(), SearchRadius, &asked, around);
        for (EGL::CGLEEntity* other : around) {
            const CEventGetEvadeStateAndPriority theirs = AskStateAndPriority(*other);
            if (theirs.priority > mine.priority || (theirs.priority == mine.priority && theirs.state == 1))
                outranking.push_back(other);
            else if (outranking.empty() && TakesPart(*other))
                candidates.push_back(other);
        }
    }
    if (!outranking.empty()) {
        // Gathered first: stepping aside may move entities between the lists searched.
        const CIdList ids = InSearchOrder(outranking, self->GetPosition(), asked);
        for (uint32_t id : ids) {
            EGL::CGLEEntity* other = EGL::GetEntityByID(id);
            if (!other)
                continue;
            EGL::CEvent1Entity stepAside(MovementEvents::StepAsideFor, id);
            self->DispatchEvent(stepAside);
            QN::CEvent madeWay(MovementEvents::MadeWayFor);
            other->DispatchEvent(madeWay);
        }
        return;
    }
    if (candidates.empty())
        return;
    const CIdList chosen = InSearchOrder(candidates, self->GetPosition(), asked);
    for (uint32_t id : chosen) {
        if (EGL::CGLEEntity* other = EGL::GetEntityByID(id)) {
            EGL::CEvent1Entity stepAside(MovementEvents::StepAsideFor, selfId);
            other->DispatchEvent(stepAside);
        }
    }
    QN::CEvent madeWay(MovementEvents::MadeWayFor);
    self->DispatchEvent(madeWay);
}

}  // namespace GGL
