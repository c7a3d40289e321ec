/*
 * Holds an entity's on/off flags and opens them to two readers: the display slot copies them out
 * when asked, and the field tables describe them to the serializer. AddHandlers ties the behaviour
 * to its entity; from then on events switch the flags one at a time. The slot has no state of its
 * own but reads m_state through its owner, so a changed flag shows at the next GetArgs.
 */
#include "logic/engine/UVAnimBehavior.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/EngineEvents.h"

namespace EGL {

void CUVAnimBehavior::CSlotUVAnims::GetArgs(SSlotArgsUVAnims* args) {
    if (args)
        *args = m_owner.m_state;
}

CUVAnimBehavior::CUVAnimBehavior() : m_slot(std::make_unique<CSlotUVAnims>(*this)) {}

CUVAnimBehavior::~CUVAnimBehavior() = default;

void CUVAnimBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    entity->AddEventHandler(EventId::UVAnim, new TEventHandler<EventId::UVAnim, QN::CEvent, CUVAnimBehavior>(
                                                 this, &CUVAnimBehavior::OnUVAnim));
    // The entity gets a plain pointer; m_slot keeps ownership, so the slot is gone once this
    // behaviour is destroyed.
    entity->SetBehaviorSlot(m_slot.get(), slotIndex);
}

bool CUVAnimBehavior::IsActive(int32_t index) const {
    return index >= 0 && index < SSlotArgsUVAnims::Count && m_state.active[index];
}

void CUVAnimBehavior::OnUVAnim(QN::CEvent* event) {
    // An event of another class gives index -1, which fails the range check, so uvAnim is not null
    // where it is used.
    const auto* uvAnim = dynamic_cast<const CEventUVAnim*>(event);
    const int32_t index = uvAnim ? uvAnim->GetSlotIndex() : -1;
    if (index >= 0 && index < SSlotArgsUVAnims::Count)
        m_state.active[index] = uvAnim->GetActivate();
}

const QN::CFieldInfo* CUVAnimBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo flags[] = {
        CFieldInfo::Member("Active0", QN_FIELD_OFFSET(SSlotArgsUVAnims, active[0]), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("Active1", QN_FIELD_OFFSET(SSlotArgsUVAnims, active[1]), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("Active2", QN_FIELD_OFFSET(SSlotArgsUVAnims, active[2]), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("Active3", QN_FIELD_OFFSET(SSlotArgsUVAnims, active[3]), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    // Offset 0, because this level adds just a name around the same struct.
    static const CFieldInfo slot[] = {
        CFieldInfo::Embedded("SlotArgsUVAnims", 0, sizeof(SSlotArgsUVAnims), flags),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEBehavior), CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("m_SlotUVAnims", QN_FIELD_OFFSET(CUVAnimBehavior, m_state), sizeof(SSlotArgsUVAnims),
                             slot),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CUVAnimBehavior);
