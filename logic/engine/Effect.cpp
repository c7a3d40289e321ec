/*
 * Carries an effect from construction to deletion: its place in the store and block lists, its
 * start values, its sound, its events and its saved fields. The constructor registers the effect
 * before its type and position are known; InitFromCreator then fills these in and ends with
 * OnCreated, which reads the type's props. A nonzero m_id means the store took the effect, and
 * both moving and deregistering depend on it.
 */
#include "logic/engine/Effect.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/TypeHandler.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/SoundEventIds.h"

#include <vector>

namespace EGL {

uint32_t CEffectAttachmentProxy::GetOwnerID() const {
    return m_owner.GetID();
}

CEffect::CEffect() : m_attachable(*this) {
    if (const CGLEGameLogic* world = CGLEGameLogic::GetCurrent())
        m_startTurn = world->GetCurrentTurn();
    if (CGLEEffectManager* store = GetEffectManager()) {
        m_id = store->Add(this);
        // This enters the effect at its default position; InitFromCreator moves it to the real one
        // later.
        if (m_id != 0)
            store->GetBlockLists().Add(*this);
    }
}

CEffect::~CEffect() {
    // Links are cut first, while the id is still registered in the store.
    m_attachable.DetachAll();
    if (CGLEEffectManager* store = GetEffectManager(); store && m_id != 0) {
        store->GetBlockLists().Remove(*this);
        store->Remove(m_id);
    }
}

const CGLEEffectProps* CEffect::GetTypeProps() const {
    return GetEffectTypeProps(m_type);
}

void CEffect::InitFromCreator(const CGLEEffectCreator& creator) {
    m_type = creator.effectType;
    // The type is set before OnCreated looks up its props. The position goes through SetPosition,
    // as a plain assignment would leave the effect in the block list of its old place.
    SetPosition(creator.position);
    m_player = creator.playerId;
    OnCreated();
}

void CEffect::OnCreated() {
    const CGLEEffectProps* props = GetTypeProps();
    if (!props)
        return;
    // Set before the sound checks, whose early returns would otherwise leave silent effects
    // without the flag. A duration of 0 or less does not set it.
    if (props->duration > 0.0f)
        m_flags |= HasLifetimeFlag;
    if (props->soundId == 0)
        return;
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    QN::IPostEvent* listener = world ? world->GetParams().soundSink : nullptr;
    if (!listener)
        return;
    CSoundAtPosition sound;
    sound.soundId = props->soundId;
    sound.position = m_position;
    // The effect has only a plane position, so the sound takes its height from the terrain cell
    // beneath.
    sound.height = GetEntityLandscape().GetTerrainHeight(TerrainCellOf(m_position.x), TerrainCellOf(m_position.y));
    sound.volume = static_cast<float>(props->soundVolume);
    sound.looped = props->soundLooped;
    listener->PostEvent(CEventSoundPositionAndID(SoundEvents::PlaySound, sound));
}

void CEffect::DispatchEvent(QN::CEvent& event) {
    // Handlers added meanwhile wait for the next dispatch.
    std::vector<IEventHandler*> handlers;
    // Handlers of one id come out in the order they were added. Nothing removes a handler while
    // the effect lives, so the collected pointers hold even if a handler adds more.
    const auto [first, last] = m_handlers.equal_range(event.GetEventType());
    for (auto it = first; it != last; ++it)
        handlers.push_back(it->second.get());
    for (IEventHandler* handler : handlers)
        handler->Handle(&event);
}

void CEffect::AddEventHandler(uint32_t eventId, IEventHandler* handler) {
    // A null handler is ignored; several handlers may share one id.
    if (handler)
        m_handlers.emplace(eventId, std::unique_ptr<IEventHandler>(handler));
}

void CEffect::SetPosition(const C2DVector& position) {
    // Saved first because the block lists need the old place, and m_position is already
    // overwritten when Move runs.
    const C2DVector old = m_position;
    m_position = position;
    if (CGLEEffectManager* store = GetEffectManager(); store && m_id != 0)
        store->GetBlockLists().Move(*this, old);
}

void CEffect::GetDisplayTypeAndID(uint32_t& type, uint32_t& id) const {
    type = m_type;
    id = m_id;
}

void CEffect::GetDisplayTimeAndPosition(uint32_t& startTurn, int32_t& extra, C2DVector& position) const {
    startTurn = m_startTurn;
    extra = m_displayExtra;
    position = m_position;
}

// Named as a friend by CEffect, so the table can take the offsets of private members.
struct CEffectFields {
    static const QN::CFieldInfo* Table();
};

const QN::CFieldInfo* CEffectFields::Table() {
    using QN::CFieldInfo;
    // The saved names need not match the members: "Duration" is m_displayExtra. The id and the
    // handlers are not in the table.
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("TGLEAttachable", QN_FIELD_OFFSET(CEffect, m_attachable), sizeof(CEffectAttachmentProxy),
                             CGLEAttachableBase::GetFieldTable()),
        CFieldInfo::Embedded("Position", QN_FIELD_OFFSET(CEffect, m_position), sizeof(C2DVector),
                             GetPositionFieldTable()),
        CFieldInfo::Member("StartTurn", QN_FIELD_OFFSET(CEffect, m_startTurn), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(CEffect, m_displayExtra), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("EffectType", QN_FIELD_OFFSET(CEffect, m_type), 4, &EffectTypeFieldHandler),
        CFieldInfo::Member("EffectFlags", QN_FIELD_OFFSET(CEffect, m_flags), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CEffect, m_player), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CEffect::GetFieldTable() {
    return CEffectFields::Table();
}

CEffect* GetEffectByIDChecked(uint32_t id) {
    const CGLEEffectManager* store = GetEffectManager();
    // 0 is what an effect keeps when no store took it, so it is turned away before the lookup.
    return store && id != 0 ? store->Get(id) : nullptr;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CEffect);
QN_REGISTER_CLASS(EGL::CGLEEffectCreator);
QN_REGISTER_CLASS(EGL::CFlyingEffectCreator);
