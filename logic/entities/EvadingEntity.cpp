/*
 * Holds the list of units this unit waits for and counts the waits down tick by tick. When a wait
 * runs out it starts over while the other unit stands still within reach; otherwise the record is
 * dropped, the link kept at the other unit is detached and that unit is told. A RemoveWait event
 * that leaves the list empty sends this unit on its way again.
 */
#include "logic/entities/EvadingEntity.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/entities/EvasionIdSet.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/CommandIds.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>

namespace GGL {

namespace {

using QN::CFieldInfo;

// Saved games are untrusted: a unit waits for a few units at a time.
constexpr size_t MaxWaits = 1024;

void* AddWaitElement(void* container) {
    auto& waits = *static_cast<std::vector<CEvaderWaitRecord>*>(container);
    // With 1024 records stored the answer is null. The returned pointer holds only until the next
    // element is added, as the vector may then move.
    return waits.size() < MaxWaits ? &waits.emplace_back() : nullptr;
}

const QN::CFieldListHandler* WaitListHandler() {
    static const QN::CFieldListHandler handler = [] {
        // A copy of the shared vector handler is changed, so the cap does not reach other users of
        // that handler.
        QN::CFieldListHandler capped = *QN::GetVectorListHandler<CEvaderWaitRecord>();
        capped.AddElement = &AddWaitElement;
        return capped;
    }();
    return &handler;
}

const CFieldInfo* WaitFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Turns", QN_FIELD_OFFSET(CEvaderWaitRecord, turns), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("EvaderID", QN_FIELD_OFFSET(CEvaderWaitRecord, evaderId), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

bool IsWalking(const EGL::CGLEEntity& entity) {
    const EGL::CMovingEntity* moving = entity.AsMovingEntity();
    return moving && moving->GetMovementState() == EGL::CMovingEntity::MovementMoving;
}

// Units are made from person-unit props.
const QN::CPropsRegistration s_evadingEntityProps(CEvadingEntity::ClassId, CGLDorvainProps::ClassId);

}  // namespace

CEvadingEntity::CEvadingEntity() {
    using Self = CEvadingEntity;
    AddEventHandler(MovementEvents::AddWait,
                    new EGL::TEventHandler<MovementEvents::AddWait, EGL::CEvent1Entity, Self>(this, &Self::OnAddWait));
    AddEventHandler(
        MovementEvents::RemoveWait,
        new EGL::TEventHandler<MovementEvents::RemoveWait, EGL::CEvent1Entity, Self>(this, &Self::OnRemoveWait));
    AddEventHandler(
        MovementEvents::ReplaceWaitId,
        new EGL::TEventHandler<MovementEvents::ReplaceWaitId, QN::CEvent, Self>(this, &Self::OnReplaceWaitID));
}

void CEvadingEntity::OnAddWait(EGL::CEvent1Entity* event) {
    if (m_waits.size() < MaxWaits)
        m_waits.push_back({WaitTurns, event->GetEntityID()});
}

void CEvadingEntity::OnRemoveWait(EGL::CEvent1Entity* event) {
    const uint32_t evader = event->GetEntityID();
    const auto found = std::find_if(m_waits.begin(), m_waits.end(),
                                    [evader](const CEvaderWaitRecord& wait) { return wait.evaderId == evader; });
    if (found != m_waits.end())
        m_waits.erase(found);
    // Checked even when no record matched, so an event that comes after EndWait has erased the
    // record still resumes the unit.
    if (m_waits.empty()) {
        QN::CEvent resume(MovementEvents::EvadeResume);
        DispatchEvent(resume);
    }
}

void CEvadingEntity::OnReplaceWaitID(QN::CEvent* event) {
    // The id decides the class: 0x11015 comes as two entities (old, new).
    const auto* ids =
        static_cast<const EGL::IEvent2Entities*>(event->CastToIdentifier(EGL::IEvent2Entities::InterfaceId));
    if (!ids)
        return;
    for (CEvaderWaitRecord& wait : m_waits) {
        if (wait.evaderId == ids->GetEntityID1()) {
            wait.evaderId = ids->GetEntityID2();
            return;
        }
    }
}

void CEvadingEntity::Tick() {
    EGL::CMovingEntity::Tick();
    // The waits are counted only while the unit's id still leads to this very object, so a unit
    // removed or replaced during the base tick sends no evasion events.
    if (!m_waits.empty() && EGL::GetEntityByID(m_id) == this)
        TickWaits();
}

// A wait of 3 turns goes to 2, then 1, and runs out on the third tick; a loaded 0 or negative
// value runs out on the next one. The index moves on only past records that stay, since an erase
// slides the following record into the same place.
void CEvadingEntity::TickWaits() {
    size_t index = 0;
    while (index < m_waits.size()) {
        CEvaderWaitRecord& wait = m_waits[index];
        // Counted down without going below what a saved game may hold.
        if (wait.turns > 1) {
            --wait.turns;
            ++index;
            continue;
        }
        wait.turns = 0;
        // Copied out because the dispatch below may change m_waits and leave the reference
        // dangling; the index is checked again for the same reason.
        const uint32_t evader = wait.evaderId;
        EGL::CGLEEntity* unit = EGL::GetEntityByID(evader);
        if (!unit) {
            m_waits.erase(m_waits.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        // A walking unit ends the wait at any distance, a standing one only beyond the reach of
        // 150: at 120 the wait starts over, at 200 it ends.
        if (!IsWalking(*unit)) {
            EGL::CEventEntityGetBool near(MovementEvents::IsWithinReach, evader);
            DispatchEvent(near);
            if (near.GetValue() && index < m_waits.size()) {
                m_waits[index].turns = WaitTurns;
                ++index;
                continue;
            }
        }
        EndWait(index);
    }
}

void CEvadingEntity::EndWait(size_t index) {
    if (index >= m_waits.size())
        return;
    // The record goes first, so handlers run by the detach find the wait already gone. The other
    // unit is looked up anew afterwards because those handlers may have removed it, and WaiterGone
    // comes last so that its link count leaves this unit out.
    const uint32_t evader = m_waits[index].evaderId;
    m_waits.erase(m_waits.begin() + static_cast<std::ptrdiff_t>(index));
    if (EGL::CGLEEntity* unit = EGL::GetEntityByID(evader))
        unit->GetAttachable().DetachEntity(AttachmentEvasion, m_id, true);
    if (EGL::CGLEEntity* unit = EGL::GetEntityByID(evader)) {
        EGL::CEvent1Entity gone(MovementEvents::WaiterGone, m_id);
        unit->DispatchEvent(gone);
    }
}

void CEvadingEntity::CopyStateFrom(EGL::CGLEEntity& other) {
    EGL::CMovingEntity::CopyStateFrom(other);
    if (auto* evading = dynamic_cast<CEvadingEntity*>(&other))
        m_waits = evading->m_waits;
    // Copied first: the receivers may change the links.
    std::vector<uint32_t> linked;
    const auto [first, last] = GetAttachable().LinksToEntities().equal_range(AttachmentEvasion);
    for (auto it = first; it != last; ++it)
        linked.push_back(it->second.id);
    // Units that wait for the replaced one still have its id in their lists. The links read are
    // this unit's own, so they must already have been moved over to it.
    for (uint32_t id : linked) {
        if (EGL::CGLEEntity* unit = EGL::GetEntityByID(id)) {
            EGL::CEvent2Entities replaced(MovementEvents::ReplaceWaitId, other.GetID(), m_id);
            unit->DispatchEvent(replaced);
        }
    }
}

void CEvadingEntity::CollectAttachedChain(CEvasionIdSet& chain) {
    // Copied first: the walk goes on in the linked units. In place for the usual few.
    boost::container::small_vector<uint32_t, 8> linked;
    const auto [first, last] = GetAttachable().LinksToEntities().equal_range(AttachmentEvasion);
    for (auto it = first; it != last; ++it)
        linked.push_back(it->second.id);
    for (uint32_t id : linked) {
        // An id already in the set is not followed again, which ends the walk on a ring. When A
        // and B link to each other, starting at A adds B, then A, and stops at B the second time.
        if (!chain.Insert(id))
            continue;
        if (auto* next = dynamic_cast<CEvadingEntity*>(EGL::GetEntityByID(id)))
            next->CollectAttachedChain(chain);
    }
}

const QN::CFieldInfo* CEvadingEntity::GetFieldTable() {
    // The wait list is loaded through the capped handler, which refuses new elements once MaxWaits
    // are stored.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CMovingEntity), EGL::CMovingEntity::GetFieldTable()),
        CFieldInfo::Embedded("EvaderWaitObject", QN_FIELD_OFFSET(CEvadingEntity, m_waits), sizeof(CEvaderWaitRecord),
                             WaitFieldTable(), WaitListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CEvadingEntity);
