/*
 * Keeps two records of the campers at a fire: the slots table, which names the holder of each
 * place, and the attachment links, which tell whether anyone is still there. Queries read the
 * table through IsSlotFree and GetSlotPosition, OnOccupy writes both records, and OnCamperLeft
 * clears the table entry. The tick looks at the links and the ground, not at the table, to decide
 * when the camp is killed. A camper asks for FirstFreeSlot, sends Occupy with that index, then
 * asks for SlotPosition. Occupy has to arrive before the camp's first tick, because the countdown
 * starts at 0.
 */
#include "logic/entities/nature/CampBehavior.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/movement/GridPosition.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cstdint>

namespace GGL {

namespace {

constexpr uint8_t WalkingBlocked = 1;
constexpr int TickState = 0;
// A saved slot table of a camp holds no more places than this.
constexpr uint32_t MaxSlots = 256;

const EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? world->GetLandscape() : nullptr;
}

const QN::CFieldInfo* PositionTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("X", QN_FIELD_OFFSET(EGL::C2DVector, x), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Y", QN_FIELD_OFFSET(EGL::C2DVector, y), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The saved slot table: entity ids, bounded since saves are untrusted.
const QN::CFieldListHandler* SlotIdListHandler() {
    // The shared handler is copied by value and only the copy gets the limit, so other fields that
    // use the shared one keep their own behaviour. With 256 ids held, AddElement returns null
    // instead of a new element.
    static const QN::CFieldListHandler handler = [] {
        QN::CFieldListHandler bounded = *QN::GetVectorListHandler<uint32_t>();
        bounded.AddElement = [](void* container) -> void* {
            auto& ids = *static_cast<std::vector<uint32_t>*>(container);
            return ids.size() < MaxSlots ? &ids.emplace_back() : nullptr;
        };
        return bounded;
    }();
    return &handler;
}

}  // namespace

// Looks the type up by name on each call. The 0 it returns without an entity type table must be
// treated by callers as "no camps", not as a type.
uint32_t GetCampEntityType() {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    return types ? types->GetIDByName(CampEntityTypeName) : 0;
}

const QN::CFieldInfo* CCampBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CCampBehaviorProperties;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Embedded("Slot", QN_FIELD_OFFSET(P, slot), sizeof(EGL::C2DVector), PositionTable(),
                             QN::GetVectorListHandler<EGL::C2DVector>()),
        CFieldInfo::Member("RemoveDelay", QN_FIELD_OFFSET(P, removeDelay), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Only the countdown and the holders are saved here. The props pointer is not in the table and is
// set again by SetPropsAfterLoad.
const QN::CFieldInfo* CCampBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("NumTurnsToDeletion", QN_FIELD_OFFSET(CCampBehavior, numTurnsToDeletion), 4,
                           &QN::UIntFieldHandler),
        CFieldInfo::Member("Slot", QN_FIELD_OFFSET(CCampBehavior, slots), 4, &QN::UIntFieldHandler,
                           SlotIdListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

void CCampBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CCampBehavior;
    entity->AddEventHandler(CampEvents::HasFreeSlot, new EGL::TEventHandler<CampEvents::HasFreeSlot, QN::CEvent, Self>(
                                                         this, &Self::OnHasFreeSlot));
    entity->AddEventHandler(
        CampEvents::FirstFreeSlot,
        new EGL::TEventHandler<CampEvents::FirstFreeSlot, QN::CEvent, Self>(this, &Self::OnFirstFreeSlot));
    entity->AddEventHandler(
        CampEvents::SlotPosition,
        new EGL::TEventHandler<CampEvents::SlotPosition, QN::CEvent, Self>(this, &Self::OnSlotPosition));
    entity->AddEventHandler(CampEvents::Occupy,
                            new EGL::TEventHandler<CampEvents::Occupy, QN::CEvent, Self>(this, &Self::OnOccupy));
    entity->AddEventHandler(
        UnitEvents::CamperLeft,
        new EGL::TEventHandler<UnitEvents::CamperLeft, EGL::CEvent1Entity, Self>(this, &Self::OnCamperLeft));
    entity->AddStateHandler(TickState, new EGL::TStateHandler<Self>(this, &Self::OnTick));
}

// One zero entry is made for each "Slot" offset, so an index means the same place in slots and in
// the props. Props of another class leave m_props null and the table empty, and such a camp never
// has a free slot.
void CCampBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CCampBehaviorProperties*>(props);
    slots.resize(m_props ? m_props->slot.size() : 0, 0);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->SetTaskState(TickState);
}

void CCampBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CCampBehaviorProperties*>(props);
}

// The offset is turned by the camp's orientation and then added to its position: for a camp at
// (1000, 2000) with orientation 0, the offset (200, 0) gives (1200, 2000). Without a camp entity
// the result is the zero vector.
EGL::C2DVector CCampBehavior::GetSlotPosition(size_t index) const {
    const EGL::CGLEEntity* camp = GetEntity();
    if (!camp || !m_props || index >= m_props->slot.size())
        return camp ? camp->GetPosition() : EGL::C2DVector{};
    const EGL::C2DVector offset = m_props->slot[index].Rotated(camp->GetOrientation());
    return {camp->GetPosition().x + offset.x, camp->GetPosition().y + offset.y};
}

// Tests the table first and the ground second. An index past the table, or a world without a
// landscape, counts as not free.
bool CCampBehavior::IsSlotFree(size_t index) const {
    if (index >= slots.size() || slots[index] != 0)
        return false;
    const EGL::CGLELandscape* landscape = Landscape();
    return landscape && !landscape->IsPositionBlocked(GetSlotPosition(index), WalkingBlocked);
}

// Searches in index order, so the lowest free place wins. The ground is tested anew on each call,
// and the answer can change between two calls even if nobody came or went.
int32_t CCampBehavior::GetFirstFreeSlot() const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (IsSlotFree(i))
            return static_cast<int32_t>(i);
    return -1;
}

// The query handlers downcast without a check, so a sender must pass the event class that belongs
// to the event id.
void CCampBehavior::OnHasFreeSlot(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueBool*>(event)->SetValue(GetFirstFreeSlot() >= 0);
}

void CCampBehavior::OnFirstFreeSlot(QN::CEvent* event) {
    static_cast<EGL::CEventGetValueInt*>(event)->SetValue(GetFirstFreeSlot());
}

void CCampBehavior::OnSlotPosition(QN::CEvent* event) {
    auto* query = static_cast<CEventGetPositionFromID*>(event);
    // An index that names no slot answers the camp's own position.
    const size_t index = query->index >= 0 ? static_cast<size_t>(query->index) : SIZE_MAX;
    const EGL::C2DVector position = GetSlotPosition(index);
    query->x = position.x;
    query->y = position.y;
}

// Expects an index just obtained from FirstFreeSlot: whoever is already entered at that place is
// overwritten without a test.
void CCampBehavior::OnOccupy(QN::CEvent* event) {
    const auto* order = static_cast<CEventEntityIndex*>(event);
    const int32_t index = order->GetIndex();
    // Without a slot the camper is not linked either: it would hold a camp it never goes to.
    if (index < 0 || static_cast<size_t>(index) >= slots.size())
        return;
    slots[static_cast<size_t>(index)] = order->GetEntityID();
    // The link carries an event id for each side: CampLost is handled by the camper's behaviour,
    // CamperLeft by OnCamperLeft here. The link also keeps the camp alive, since OnTick counts
    // links of this attachment type.
    if (EGL::CGLEEntity* camp = GetEntity())
        EGL::AttachEntity(&camp->GetAttachable(), ATTACHMENT_CAMP_DORVAIN.GetID(), order->GetEntityID(),
                          CampEvents::CampLost, UnitEvents::CamperLeft);
}

// Clears the first place held by that entity and stops. An id that holds no place changes nothing,
// so a repeated report does no harm.
void CCampBehavior::OnCamperLeft(EGL::CEvent1Entity* event) {
    for (uint32_t& holder : slots) {
        if (holder == event->GetEntityID()) {
            holder = 0;
            return;
        }
    }
}

// While at least one camper is linked, the countdown is set afresh on every tick; once none is
// linked it drops by one per tick. Without a camp or landscape the tick ends early and the count
// stands still.
int CCampBehavior::OnTick(int) {
    EGL::CGLEEntity* camp = GetEntity();
    const EGL::CGLELandscape* landscape = Landscape();
    if (!camp || !landscape)
        return -1;
    int32_t x = 0;
    int32_t y = 0;
    WorldToGridPosition(camp->GetPosition(), x, y, 0);
    const bool blocked = landscape->GetGrid().IsSquareBlocked(x, y, HalfSize, WalkingBlocked);
    // The field is unsigned but the arithmetic is signed, so that a count of 0 becomes -1 and
    // meets the test below instead of turning into a huge number.
    int32_t turns = static_cast<int32_t>(numTurnsToDeletion);
    if (EGL::Count(camp->GetAttachable().LinksToEntities(), ATTACHMENT_CAMP_DORVAIN.GetID()) > 0) {
        // Seconds become turns of 100 ms: a delay of 5 gives 5 * 1000 * 0.01 = 50, so the camp is
        // killed on the 50th tick without a camper.
        const float delay = (m_props ? m_props->removeDelay : 0.0f) * 1000.0f * 0.01f;
        // Type data may hold anything: a delay that is no count of turns removes the camp.
        turns = delay > 0.0f && delay < 1.0e9f ? static_cast<int32_t>(delay) : 0;
    } else {
        --turns;
    }
    numTurnsToDeletion = static_cast<uint32_t>(turns);
    // Blocked ground kills the camp even while campers are linked. The new count is stored before
    // this, and the camp is not touched after the kill.
    if (blocked || turns <= 0)
        camp->Kill(false);
    return -1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CCampBehaviorProperties);
QN_REGISTER_CLASS(GGL::CCampBehavior);
