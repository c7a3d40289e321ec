/*
 * Keeps each player's building progress on a bridge and the builder places taken on its two
 * shores. The public methods pick a shore, find a free place there and link a builder to it; the
 * place then stays taken until the BuilderLinkDropped event comes back and OnBuilderLeft erases
 * it. Progress arrives by a separate event and is added per player until one reaches 1.0 and the
 * entity is killed. Progress and both slot maps are saved through the field tables, where a small
 * list adapter turns map entries into records and back.
 */
#include "logic/entities/buildings/NeutralBridgeBehavior.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/PathFinder.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cfloat>

namespace GGL {

namespace {

constexpr float Pi = 3.1415927f;
// Saved games are untrusted: a bridge has a few builder places per shore.
constexpr size_t MaxSlots = 256;

using CRecord = CShoreSlots::CRecord;

// The map's keys are const, so the loader can't fill an entry in place. It gets the shore's single
// pending record instead, and AfterAddSlot copies that into the map once its fields are read. A
// null result refuses the record when the shore already holds 256.
void* AddSlot(void* container) {
    auto& shore = *static_cast<CShoreSlots*>(container);
    if (shore.slots.size() >= MaxSlots)
        return nullptr;
    // Cleared for each record, so a field absent from the data reads as 0 and not as the previous
    // record's value.
    shore.pending = {};
    return &shore.pending;
}

// Must run after the fields of pending are filled, as the index in it is the map key. A second
// record with the same index overwrites the first.
void AfterAddSlot(void* container) {
    auto& shore = *static_cast<CShoreSlots*>(container);
    shore.slots[shore.pending.index] = shore.pending.builderId;
}

// Walk over one shore's map for saving. It holds a copy of the entry in current, since a map node
// doesn't have the layout of CRecord that the field table describes.
struct CSlotIterator {
    CShoreSlots* shore;
    std::map<int32_t, uint32_t>::iterator position;
    bool started = false;
    CRecord current;
};

// The entries are positional. Loading goes through AddSlot and AfterAddSlot, saving through the
// iterator functions; the iterator is allocated when a walk begins and must be released by the
// delete entry.
const QN::CFieldListHandler SlotListHandler = {
    &AddSlot,
    nullptr,
    [](void* container) -> void* {
        auto* shore = static_cast<CShoreSlots*>(container);
        return new CSlotIterator{shore, shore->slots.begin(), false, {}};
    },
    [](void* iterator) {
        auto& it = *static_cast<CSlotIterator*>(iterator);
        // The first call only marks the start, so entry one isn't skipped. With places 0 and 2
        // taken, the calls yield 0, then 2, then false, and further calls stay at the end.
        if (!it.started)
            it.started = true;
        else if (it.position != it.shore->slots.end())
            ++it.position;
        if (it.position == it.shore->slots.end())
            return false;
        it.current = {it.position->first, it.position->second};
        return true;
    },
    [](void* iterator) -> void* {
        auto& it = *static_cast<CSlotIterator*>(iterator);
        // Null before the first advance and after the last entry, when current holds nothing to
        // read.
        return it.started && it.position != it.shore->slots.end() ? &it.current : nullptr;
    },
    [](void* iterator) { delete static_cast<CSlotIterator*>(iterator); },
    &AfterAddSlot,
    [](const void* container) {
        return static_cast<uint32_t>(static_cast<const CShoreSlots*>(container)->slots.size());
    },
};

// The offsets are relative to a CRecord, which fits both the pending record used in loading and
// the iterator's current one used in saving.
const QN::CFieldInfo* SlotRecordTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Index", QN_FIELD_OFFSET(CRecord, index), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("BuilderID", QN_FIELD_OFFSET(CRecord, builderId), 4, &QN::UIntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Guards each index into progress: ids 1 to 8 map to elements 0 to 7.
bool IsPlayer(int32_t player) { return player >= 1 && player <= CNeutralBridgeBehavior::Players; }

}  // namespace

const QN::CFieldInfo* CNeutralBridgeBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Embedded("ConstructionInfo", QN_FIELD_OFFSET(CNeutralBridgeBehaviorProperties, constructionInfo),
                             sizeof(CGLBuildingConstructionProps), CGLBuildingConstructionProps::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

// The two slot rows combine the offset of the whole CShoreSlots with the size of one CRecord,
// because SlotListHandler receives the container and hands out single records.
const QN::CFieldInfo* CNeutralBridgeBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using B = CNeutralBridgeBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("Progress", QN_FIELD_OFFSET(B, progress), 4, &QN::FloatFieldHandler,
                           decltype(B::progress)::ListHandler()),
        CFieldInfo::Embedded("SlotShoreA", QN_FIELD_OFFSET(B, slotShoreA), sizeof(CRecord), SlotRecordTable(),
                             &SlotListHandler),
        CFieldInfo::Embedded("SlotShoreB", QN_FIELD_OFFSET(B, slotShoreB), sizeof(CRecord), SlotRecordTable(),
                             &SlotListHandler),
        CFieldInfo::End(),
    };
    return table;
}

// The handlers keep a raw pointer to this behaviour. Without an entity only the base class's part
// is done.
void CNeutralBridgeBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CNeutralBridgeBehavior;
    entity->AddEventHandler(
        WorkerEvents::IncreaseProgress,
        new EGL::TEventHandler<WorkerEvents::IncreaseProgress, QN::CEvent, Self>(this, &Self::OnIncreaseProgress));
    entity->AddEventHandler(
        HeroEvents::BuilderLinkDropped,
        new EGL::TEventHandler<HeroEvents::BuilderLinkDropped, EGL::CEvent1Entity, Self>(this, &Self::OnBuilderLeft));
    entity->AddEventHandler(
        WorkerEvents::GetBridgeBehavior,
        new EGL::TEventHandler<WorkerEvents::GetBridgeBehavior, QN::CEvent, Self>(this, &Self::OnGetBehavior));
    entity->AddEventHandler(
        WorkerEvents::BridgeProgress,
        new EGL::TEventHandler<WorkerEvents::BridgeProgress, QN::CEvent, Self>(this, &Self::OnGetProgress));
}

void CNeutralBridgeBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    // Props of another class give null. GetPlaceCount then returns 0, so FindFreeSlot finds
    // nothing and AttachBuilder refuses every index.
    m_props = dynamic_cast<const CNeutralBridgeBehaviorProperties*>(props);
}

float CNeutralBridgeBehavior::GetProgress(int32_t player) const {
    return IsPlayer(player) ? progress[static_cast<size_t>(player - 1)] : 0.0f;
}

// Any value other than ShoreA selects shore B. The caller gets the live map, so a change made
// through it skips the checks in AttachBuilder.
std::map<int32_t, uint32_t>& CNeutralBridgeBehavior::GetShoreSlots(int shore) {
    return shore == ShoreA ? slotShoreA.slots : slotShoreB.slots;
}

int32_t CNeutralBridgeBehavior::GetPlaceCount() const {
    return m_props ? static_cast<int32_t>(m_props->constructionInfo.builderSlots.size()) : 0;
}

// The offset is in the bridge's own frame, before its orientation is applied. A place at (300, 50)
// on shore A lies at about (-300, -50) on shore B; an index out of range gives a zero offset.
EGL::C2DVector CNeutralBridgeBehavior::GetPlaceOffset(int32_t index, int shore) const {
    if (index < 0 || index >= GetPlaceCount())
        return {};
    const EGL::C2DVector offset = m_props->constructionInfo.builderSlots[static_cast<size_t>(index)].position;
    return shore == ShoreA ? offset : offset.Rotated(Pi);
}

EGL::C2DVector CNeutralBridgeBehavior::GetShoreSlotPosition(int32_t index, int shore) const {
    const EGL::CGLEEntity* bridge = GetEntity();
    if (!bridge)
        return {};
    // Two turns add up here: the half turn for shore B, then the bridge's orientation. For a
    // bridge at (1000, 1000) with orientation pi, shore A's offset (300, 50) ends at about (700,
    // 950).
    const EGL::C2DVector offset = GetPlaceOffset(index, shore).Rotated(bridge->GetOrientation());
    return {bridge->GetPosition().x + offset.x, bridge->GetPosition().y + offset.y};
}

// Place 0 stands for its whole shore, whether taken or free. A shore without a path keeps FLT_MAX,
// so if neither is reachable the result is shore B with length FLT_MAX, and the caller has to look
// at the length to tell.
int CNeutralBridgeBehavior::GetNearestShore(const EGL::C2DVector& position, float& length) const {
    float lengths[2] = {FLT_MAX, FLT_MAX};
    for (int shore : {ShoreA, ShoreB}) {
        const EGL::CPathLength path = EGL::GetPathLength(position, GetShoreSlotPosition(0, shore));
        if (path.found)
            lengths[shore] = path.length;
    }
    const int nearest = lengths[ShoreA] < lengths[ShoreB] ? ShoreA : ShoreB;
    length = lengths[nearest];
    return nearest;
}

int32_t CNeutralBridgeBehavior::FindFreeSlot(const EGL::C2DVector& position, int shore) const {
    const EGL::CGLEEntity* bridge = GetEntity();
    if (!bridge)
        return -1;
    const std::map<int32_t, uint32_t>& taken = shore == ShoreA ? slotShoreA.slots : slotShoreB.slots;
    const EGL::C2DVector relative = position - bridge->GetPosition();
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t index = 0; index < GetPlaceCount(); ++index) {
        if (taken.count(index) != 0)
            continue;
        const float distance = GetPlaceOffset(index, shore).DistanceSquared(relative);
        // The strict comparison keeps the lower index on a tie: squared distances 400, 100, 100
        // give place 1.
        if (best < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

// Checks the place again even if FindFreeSlot just chose it, so a taken place is never overwritten
// and a missing builder never occupies one. A refusal is silent.
void CNeutralBridgeBehavior::AttachBuilder(uint32_t builderId, int32_t index, int shore) {
    std::map<int32_t, uint32_t>& taken = GetShoreSlots(shore);
    EGL::CGLEEntity* builder = EGL::GetEntityByID(builderId);
    if (builderId == 0 || index < 0 || index >= GetPlaceCount() || taken.count(index) != 0 || !builder)
        return;
    // Recorded before the link is made, so the place is already in the map whenever the link
    // reports its end to OnBuilderLeft.
    taken[index] = builderId;
    EGL::AttachEntity(&builder->GetAttachable(), ATTACHMENT_APPROACHING_BUILDER_BRIDGE.GetID(), GetEntityID(),
                      HeroEvents::BuilderLinkDropped, WorkerEvents::BuilderReleased);
}

// The negated comparison turns away zero, negative and NaN steps alike; a NaN added once would
// stay in the sum for good.
void CNeutralBridgeBehavior::OnIncreaseProgress(QN::CEvent* event) {
    const auto* step = static_cast<CEventBridgeProgress*>(event);
    const auto player = static_cast<int32_t>(step->GetPlayerID());
    // Only a real player builds: other ids must not add to player 1's progress.
    if (!(step->progress > 0.0f) || !IsPlayer(player))
        return;
    float& reached = progress[static_cast<size_t>(player - 1)];
    reached += step->progress;
    // Steps of 0.6 and 0.3 leave the bridge at 0.9; another 0.3 makes 1.2 and completes it. The
    // sum isn't capped, and nothing here touches the behaviour after Kill.
    if (reached >= 1.0f)
        if (EGL::CGLEEntity* bridge = GetEntity())
            bridge->Kill(false);
}

// Detaches the builder only if its first link of this type still points at this bridge. The place
// is freed even when the builder entity no longer exists.
void CNeutralBridgeBehavior::OnBuilderLeft(EGL::CEvent1Entity* event) {
    const uint32_t builderId = event->GetEntityID();
    if (EGL::CGLEEntity* builder = EGL::GetEntityByID(builderId)) {
        const uint32_t type = ATTACHMENT_APPROACHING_BUILDER_BRIDGE.GetID();
        if (EGL::GetFirst(builder->GetAttachable().LinksToEntities(), type) == GetEntityID())
            builder->GetAttachable().DetachEntity(type, GetEntityID(), false);
    }
    for (std::map<int32_t, uint32_t>* shore : {&slotShoreA.slots, &slotShoreB.slots}) {
        for (auto it = shore->begin(); it != shore->end(); ++it) {
            if (it->second == builderId) {
                // Erasing invalidates the iterator, so the search must end here. Only the first
                // match is freed, with shore A searched first.
                shore->erase(it);
                return;
            }
        }
    }
}

void CNeutralBridgeBehavior::OnGetBehavior(QN::CEvent* event) {
    static_cast<EGL::CEventGetValue<CNeutralBridgeBehavior*, 1150290935>*>(event)->SetValue(this);
}

// Uses the same event class as the progress step, but here progress is the answer: what the sender
// put in is overwritten, with 0 for ids outside the range.
void CNeutralBridgeBehavior::OnGetProgress(QN::CEvent* event) {
    auto* query = static_cast<CEventBridgeProgress*>(event);
    query->progress = GetProgress(static_cast<int32_t>(query->GetPlayerID()));
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CNeutralBridgeBehaviorProperties);
QN_REGISTER_CLASS(GGL::CNeutralBridgeBehavior);
