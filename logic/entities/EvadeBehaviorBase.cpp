#include "logic/entities/EvadeBehaviorBase.h"

#include "logic/engine/EngineEvents.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EventValue.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/entities/EvasionIdSet.h"

#include <boost/container/small_vector.hpp>

#include <vector>

namespace GGL {

namespace {

// The candidates of a request: one list for all requests, emptied at the start of each.
std::vector<uint32_t>& Candidates() {
    static std::vector<uint32_t> candidates;
    return candidates;
}

// Ids held in place for the usual crowd around a unit; more go to the heap.
using CIdList = boost::container::small_vector<uint32_t, 32>;

CEventGetEvadeStateAndPriority AskStateAndPriority(EGL::CGLEEntity& entity) {
    CEventGetEvadeStateAndPriority query;
    entity.DispatchEvent(query);
    return query;
}

}  // namespace

void CEvadeBehaviorBase::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CEvadeBehaviorBase;
    using namespace EvasionEvent;
    entity->AddEventHandler(StartRequest,
                            new EGL::TEventHandler<StartRequest, QN::CEvent, Self>(this, &Self::OnStartRequest));
    entity->AddEventHandler(IsWithinReach, new EGL::TEventHandler<IsWithinReach, EGL::CEventEntityGetBool, Self>(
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
    std::vector<uint32_t>& candidates = Candidates();
    candidates.clear();
    bool first = true;
    // The units are gathered first: stepping aside may move entities between the lists searched.
    CIdList around;
    {
        EGL::CNearbyEntityIterator search(self->GetPosition(), SearchRadius, SearchCategoryMask, nullptr, 0);
        while (search.Next()) {
            if (EGL::CGLEEntity* found = search.Current())
                around.push_back(found->GetID());
        }
    }
    for (uint32_t id : around) {
        if (id == selfId || excluded.Contains(id))
            continue;
        EGL::CGLEEntity* other = EGL::GetEntityByID(id);
        if (!other)
            continue;
        const CEventGetEvadeStateAndPriority theirs = AskStateAndPriority(*other);
        if (theirs.priority < mine.priority || (theirs.priority == mine.priority && theirs.state != 1)) {
            if (!first)
                continue;
            EGL::CEventGetValueBool takesPart(EvasionEvent::CanEvade);
            other->DispatchEvent(takesPart);
            if (takesPart.GetValue())
                candidates.push_back(id);
            continue;
        }
        EGL::CEvent1Entity stepAside(EvasionEvent::StepAsideFor, id);
        self->DispatchEvent(stepAside);
        QN::CEvent madeWay(EvasionEvent::MadeWayFor);
        other->DispatchEvent(madeWay);
        first = false;
    }
    if (!first || candidates.empty())
        return;
    // Copied: a candidate's handlers may start another request.
    const CIdList chosen(candidates.begin(), candidates.end());
    for (uint32_t id : chosen) {
        if (EGL::CGLEEntity* other = EGL::GetEntityByID(id)) {
            EGL::CEvent1Entity stepAside(EvasionEvent::StepAsideFor, selfId);
            other->DispatchEvent(stepAside);
        }
    }
    QN::CEvent madeWay(EvasionEvent::MadeWayFor);
    self->DispatchEvent(madeWay);
}

}  // namespace GGL
